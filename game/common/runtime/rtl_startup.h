// The run-time library's start-up, shared by the four programs.
#pragma once

template <class P>
void rtl_startup();
