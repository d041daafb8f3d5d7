/*
 * Uploads patches and timbres as paced DT1 messages, resumable between them.
 */
#pragma once

template <class D> void las_upload();
template <class D> void las_upload_at_330();
template <class D> void las_upload_at_380();
/* The record's group word must still be on the stack. */
template <class D> void las_upload_at_386();
template <class D> void las_upload_at_3cb();
template <class D> void las_upload_at_3d1();
