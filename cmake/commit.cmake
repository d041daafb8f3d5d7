# Writes the commit the tree is at, for `jabwell --version`, as one line
# `#define JABWELL_COMMIT "..."` in the file OUT:
#   cmake -DSOURCE=TREE -DOUT=FILE -P cmake/commit.cmake
# The commit's first 12 hex digits, with ", with changes not committed" when
# the tracked files differ from it; "unknown" in a tree that is no git
# checkout or on a machine without git. The build runs this every time and
# the file is written only when its text changes, so that only the one small
# unit that includes it (frontend/build_commit.cpp) is compiled again, and
# only when the commit changes.
find_program(JABWELL_GIT git)
set(commit "unknown")
if(JABWELL_GIT)
  # GIT_OPTIONAL_LOCKS=0: the status does not take the index's lock, which
  # a git command running beside the build may hold.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0 ${JABWELL_GIT} -C ${SOURCE} rev-parse --short=12 HEAD
    RESULT_VARIABLE failed OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed AND head MATCHES "^[0-9a-f]+$")
    set(commit ${head})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env GIT_OPTIONAL_LOCKS=0 ${JABWELL_GIT} -C ${SOURCE} status --porcelain --untracked-files=no
      RESULT_VARIABLE failed OUTPUT_VARIABLE changes ERROR_QUIET)
    if(NOT failed AND NOT changes STREQUAL "")
      string(APPEND commit ", with changes not committed")
    endif()
  endif()
endif()
set(text "#define JABWELL_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
