// The commit the program was built from, for --version: its first 12 hex
// digits (", with changes not committed" after them for a tree that differed
// from it), or "unknown" for a build from a tree without git.
#pragma once

const char* jabwell_commit();
