# Shared build settings for every target of the project.
set(JABWELL_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
set(JABWELL_SAN_FLAGS "")
if(JABWELL_SANITIZE)
  set(JABWELL_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()

function(jabwell_target_settings target)
  target_compile_options(${target} PRIVATE ${JABWELL_WARNINGS} ${JABWELL_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${JABWELL_SAN_FLAGS})
  if(JABWELL_SANITIZE)
    target_compile_definitions(${target} PRIVATE JABWELL_SANITIZE=1)
  endif()
endfunction()

# jabwell_library(NAME SOURCES ... [DEPS ...])
function(jabwell_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  jabwell_target_settings(${name})
  if(JABWELL_SANITIZE)
    target_compile_options(${name} INTERFACE ${JABWELL_SAN_FLAGS})
    target_link_options(${name} INTERFACE ${JABWELL_SAN_FLAGS})
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# jabwell_test(NAME SOURCES ... [DEPS ...]): one GoogleTest executable, its
# tests registered with CTest when the suite runs.
function(jabwell_test name)
  if(NOT JABWELL_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  jabwell_target_settings(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "JABWELL_SOURCE_DIR=${CMAKE_SOURCE_DIR}\\;JABWELL_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
