# Cross build for 64-bit Windows with Debian's mingw-w64 (the posix threads
# flavour, for std::thread and friends). Test programs run under wine64:
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(JABWELL_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${JABWELL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JABWELL_MINGW_PREFIX}-g++-posix)
set(CMAKE_ASM_COMPILER ${JABWELL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_RC_COMPILER ${JABWELL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${JABWELL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static run-time libraries: the programs and the test DLLs need no DLLs
# beside them, under wine or on a player's Windows.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Links with LLVM's lld where it is installed (scripts/deps-windows.sh
# installs it): GNU ld took 13 minutes over the shared modules' test program
# on two cores, lld takes a second or two. Debian's cross compiler ignores
# -fuse-ld=lld, so a specs file names the linker the driver runs in place
# of collect2; the arguments are the ones GNU ld would have had.
find_program(JABWELL_MINGW_LLD ld.lld)
if(JABWELL_MINGW_LLD)
  set(JABWELL_MINGW_LLD_SPECS ${CMAKE_BINARY_DIR}/mingw-lld.specs)
  file(WRITE ${JABWELL_MINGW_LLD_SPECS} "*linker:\n${JABWELL_MINGW_LLD}\n\n")
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -specs=${JABWELL_MINGW_LLD_SPECS}")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -specs=${JABWELL_MINGW_LLD_SPECS}")
endif()

# CTest starts every test program through wine64 (Debian keeps it off PATH),
# by way of wine-run, which starts again a program wine failed to start.
find_program(JABWELL_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(JABWELL_WINE64 NAMES wine64)
if(JABWELL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${JABWELL_WINE64})
endif()
