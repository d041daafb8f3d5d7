# SDL2 for the Windows cross build, which has no SDL2 package: built once per
# build folder from the source archive kept beside the repository (shared/
# third_party), with the same mingw-w64 toolchain, as a static library, so
# that jabwell.exe needs no other file. That archive is trimmed and pinned by
# its checksum: SDL's own release archive is another file and is refused. A
# maintainer without the trimmed archive names an SDL2 mingw development kit
# instead (its x86_64-w64-mingw32 folder) in JABWELL_SDL2_KIT.
#
# Sets JABWELL_SDL2_LIBS to SDL2::SDL2-static (the static library with the
# system libraries it needs); SDL2::SDL2main is the entry that hands main its
# arguments in UTF-8, taken from the wide command line.

set(JABWELL_SDL2_SOURCE "${CMAKE_SOURCE_DIR}/../shared/third_party/SDL2-2.26.5-src.tar.xz"
  CACHE FILEPATH "SDL2's source archive for the Windows build")
set(JABWELL_SDL2_SHA256 776eaf6c48b740f5dd4de244f9e4c119985d6181a58ad3e0e71b3e388e4e7013
  CACHE STRING "SHA-256 that JABWELL_SDL2_SOURCE must have")
set(JABWELL_SDL2_KIT "" CACHE PATH
  "An SDL2 mingw development kit's x86_64-w64-mingw32 folder, used instead of JABWELL_SDL2_SOURCE")

if(JABWELL_SDL2_KIT)
  set(sdl2_prefix "${JABWELL_SDL2_KIT}")
else()
  set(sdl2_root "${CMAKE_BINARY_DIR}/sdl2")
  set(sdl2_prefix "${sdl2_root}/install")
  # Only what the front end calls: window, renderer (Direct3D and software),
  # audio (with the dummy driver the headless runs use), events, joysticks
  # and game controllers (HIDAPI's too, and the virtual joystick the tests
  # use), timers, threads, the base path and the loader.
  set(sdl2_options
    -DCMAKE_BUILD_TYPE=Release
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
    -DSDL_HAPTIC=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF
    -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_VULKAN=OFF -DSDL_DISKAUDIO=OFF -DSDL_OFFSCREEN=OFF)
  # The stamp names the archive's checksum and the options: a change of
  # either builds again, anything else keeps the library already built.
  string(SHA256 sdl2_stamp_text "${JABWELL_SDL2_SHA256};${sdl2_options};${CMAKE_TOOLCHAIN_FILE}")
  # SDL2's configure spends most of its time (a minute and a half of one
  # core) on feature checks whose answers depend only on the archive, the
  # options, the compiler and the mingw-w64 headers. cmake/sdl2-mingw-checks
  # .cmake keeps those answers for the toolchain named by its key; with
  # another toolchain the checks run in full and a fresh file of answers is
  # left in the build folder's sdl2/ to replace it.
  execute_process(COMMAND ${CMAKE_C_COMPILER} --version OUTPUT_VARIABLE sdl2_cc_version ERROR_QUIET)
  string(REGEX REPLACE "\n.*" "" sdl2_cc_version "${sdl2_cc_version}")
  set(sdl2_mingw_header "")
  foreach(root ${CMAKE_FIND_ROOT_PATH})
    if(EXISTS "${root}/include/_mingw_mac.h")
      file(STRINGS "${root}/include/_mingw_mac.h" sdl2_mingw_header
        REGEX "define __MINGW64_VERSION_(MAJOR|MINOR|BUGFIX) ")
      break()
    endif()
  endforeach()
  string(SHA256 sdl2_checks_key "${JABWELL_SDL2_SHA256};${sdl2_options};${sdl2_cc_version};${sdl2_mingw_header}")
  set(sdl2_checks "${CMAKE_CURRENT_LIST_DIR}/sdl2-mingw-checks.cmake")
  set(sdl2_seed "")
  if(EXISTS "${sdl2_checks}")
    file(STRINGS "${sdl2_checks}" sdl2_checks_line REGEX "^# key ")
    if(sdl2_checks_line STREQUAL "# key ${sdl2_checks_key}")
      set(sdl2_seed "-C;${sdl2_checks}")
    endif()
  endif()
  set(sdl2_stamp "${sdl2_root}/built-${sdl2_stamp_text}")
  if(NOT EXISTS "${sdl2_stamp}")
    if(NOT EXISTS "${JABWELL_SDL2_SOURCE}")
      message(FATAL_ERROR "No SDL2 source archive at ${JABWELL_SDL2_SOURCE}: set JABWELL_SDL2_SOURCE to a copy of "
        "the trimmed SDL2-2.26.5-src.tar.xz (SHA-256 ${JABWELL_SDL2_SHA256}), or JABWELL_SDL2_KIT to an SDL2 mingw "
        "development kit's x86_64-w64-mingw32 folder")
    endif()
    file(SHA256 "${JABWELL_SDL2_SOURCE}" sdl2_sha)
    if(NOT sdl2_sha STREQUAL JABWELL_SDL2_SHA256)
      message(FATAL_ERROR "${JABWELL_SDL2_SOURCE} has SHA-256 ${sdl2_sha}, not ${JABWELL_SDL2_SHA256}: the build "
        "takes only the trimmed archive of ../shared/third_party (SDL's own release archive is another file); "
        "without it, set JABWELL_SDL2_KIT to an SDL2 mingw development kit's x86_64-w64-mingw32 folder")
    endif()
    message(STATUS "Building SDL2 from ${JABWELL_SDL2_SOURCE}")
    file(REMOVE_RECURSE "${sdl2_root}")
    file(MAKE_DIRECTORY "${sdl2_root}")
    file(ARCHIVE_EXTRACT INPUT "${JABWELL_SDL2_SOURCE}" DESTINATION "${sdl2_root}")
    file(GLOB sdl2_source LIST_DIRECTORIES true "${sdl2_root}/SDL2-*")
    cmake_host_system_information(RESULT sdl2_jobs QUERY NUMBER_OF_LOGICAL_CORES)
    set(sdl2_step 0)
    foreach(step
        "${sdl2_seed};-S;${sdl2_source};-B;${sdl2_root}/build;-G;Ninja;--toolchain;${CMAKE_TOOLCHAIN_FILE};-DCMAKE_INSTALL_PREFIX=${sdl2_prefix};${sdl2_options}"
        "--build;${sdl2_root}/build;-j;${sdl2_jobs}"
        "--install;${sdl2_root}/build")
      math(EXPR sdl2_step "${sdl2_step} + 1")
      set(sdl2_log "${sdl2_root}/step-${sdl2_step}.log")
      # Paths below the build folder's sdl2/ count as relative for ccache,
      # so a fresh clone or another build folder on this machine finds the
      # objects already compiled.
      execute_process(COMMAND ${CMAKE_COMMAND} -E env "CCACHE_BASEDIR=${sdl2_root}" ${CMAKE_COMMAND} ${step}
        OUTPUT_FILE "${sdl2_log}" ERROR_FILE "${sdl2_log}" RESULT_VARIABLE sdl2_result)
      if(NOT sdl2_result EQUAL 0)
        message(FATAL_ERROR "Building SDL2 failed (cmake ${step}); see ${sdl2_log}")
      endif()
    endforeach()
    if(NOT sdl2_seed)
      file(STRINGS "${sdl2_root}/build/CMakeCache.txt" sdl2_answers
        REGEX "^(HAVE_[A-Za-z0-9_]*|STDC_HEADERS|LIBC_IS_GLIBC):INTERNAL=")
      string(CONCAT sdl2_text "# SDL2's feature checks for the mingw-w64 toolchain with this key (see\n"
        "# cmake/sdl2-windows.cmake), read by SDL2's configure with -C.\n# key ${sdl2_checks_key}\n")
      foreach(answer ${sdl2_answers})
        string(REGEX REPLACE "^([^:]*):INTERNAL=(.*)$" "set(\\1 \"\\2\" CACHE INTERNAL \"\")" answer "${answer}")
        string(APPEND sdl2_text "${answer}\n")
      endforeach()
      file(WRITE "${sdl2_root}/sdl2-mingw-checks.cmake" "${sdl2_text}")
      message(STATUS "SDL2's feature checks ran in full; ${sdl2_root}/sdl2-mingw-checks.cmake "
        "holds their answers for this toolchain (copy it to ${sdl2_checks} to keep them)")
    endif()
    # The sources and objects are not needed once the library is installed.
    file(REMOVE_RECURSE "${sdl2_source}" "${sdl2_root}/build")
    file(TOUCH "${sdl2_stamp}")
  endif()
endif()

find_package(SDL2 CONFIG REQUIRED PATHS "${sdl2_prefix}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TARGET SDL2::SDL2-static OR NOT TARGET SDL2::SDL2main)
  message(FATAL_ERROR "${sdl2_prefix} has no static SDL2 (SDL2::SDL2-static and SDL2::SDL2main)")
endif()
set(JABWELL_SDL2_LIBS SDL2::SDL2-static)
