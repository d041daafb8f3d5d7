# The coroutine: resume and yield, the stack area and the context switch.
if(WIN32)
  set(JABWELL_CORO_PLATFORM coro_windows.cpp coro_switch_win64.S)
else()
  set(JABWELL_CORO_PLATFORM coro_posix.cpp coro_switch_sysv.S)
endif()
jabwell_library(platform_coro SOURCES coro.cpp ${JABWELL_CORO_PLATFORM})
