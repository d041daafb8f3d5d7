# Read by CTest, not by the build: registers one test program as a few
# shards, each one process that runs every Nth case (GoogleTest's own
# sharding), instead of one process per case. The scripts in scripts/ ask for
# it by setting JABWELL_TEST_SHARDS in CTest's environment (see
# jabwell_test in jabwell.cmake); a failing case is named in its shard's
# output.
#
# jabwell_test_shards(NAME n EXE path EMULATOR cmd... WORKING_DIR dir
#                     SHARD_SIZE cases COUNT_FILE path [SERIAL])
function(jabwell_test_shards)
  cmake_parse_arguments(A "SERIAL" "NAME;EXE;WORKING_DIR;SHARD_SIZE;COUNT_FILE" "EMULATOR" ${ARGN})
  # The number of cases, listed again only when the program is newer.
  if(NOT EXISTS "${A_COUNT_FILE}" OR NOT "${A_COUNT_FILE}" IS_NEWER_THAN "${A_EXE}")
    execute_process(COMMAND ${A_EMULATOR} "${A_EXE}" --gtest_list_tests
      WORKING_DIRECTORY "${A_WORKING_DIR}" OUTPUT_VARIABLE listing RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      # Run whole, so that the failure to start shows as the test's own.
      add_test("${A_NAME}" ${A_EMULATOR} "${A_EXE}")
      set_tests_properties("${A_NAME}" PROPERTIES WORKING_DIRECTORY "${A_WORKING_DIR}")
      return()
    endif()
    string(REGEX MATCHALL "\n  [^\n]+" cases "\n${listing}")
    list(LENGTH cases count)
    file(WRITE "${A_COUNT_FILE}" "${count}")
  endif()
  file(READ "${A_COUNT_FILE}" count)
  math(EXPR shards "(${count} + ${A_SHARD_SIZE} - 1) / ${A_SHARD_SIZE}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    set(test "${A_NAME}[${number}/${shards}]")
    # Brief: only the failing cases' output, then the summary that names them.
    add_test("${test}" ${A_EMULATOR} "${A_EXE}" --gtest_brief=1)
    set_tests_properties("${test}" PROPERTIES
      WORKING_DIRECTORY "${A_WORKING_DIR}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    if(A_SERIAL)
      set_tests_properties("${test}" PROPERTIES RUN_SERIAL TRUE)
    endif()
  endforeach()
endfunction()
