# Shared build settings for every target of the project.
set(JABWELL_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)
set(JABWELL_SAN_FLAGS "")
if(JABWELL_FUZZ)
  # The harnesses need clang's libFuzzer; every library they link is built
  # with its coverage hooks and the same sanitizers as the test suite.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "JABWELL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(JABWELL_SANITIZE ON)
  set(JABWELL_SAN_FLAGS -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(JABWELL_SANITIZE)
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

# jabwell_test(NAME SOURCES ... [DEPS ...] [SERIAL]): one GoogleTest
# executable, its tests registered with CTest when the suite runs. SERIAL
# tests measure time and run alone, with nothing else loading the machine.
function(jabwell_test name)
  if(NOT JABWELL_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "SERIAL" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
  jabwell_target_settings(${name})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/test_main.cpp TARGET_DIRECTORY ${name} PROPERTIES
    COMPILE_DEFINITIONS "JABWELL_SOURCE_DIR=\"${PROJECT_SOURCE_DIR}\";JABWELL_BUILD_DIR=\"${PROJECT_BINARY_DIR}\"")
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  set(serial)
  if(A_SERIAL)
    set(serial PROPERTIES RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${serial})
endfunction()

# jabwell_program(TARGET FOLDER folder TYPE type [DEPS ...]): the library of
# one game program, made from the module column of <folder>/routines.def.
# Each module the table names gets one unit that includes <module>_impl.h
# (the program's folder first, then game/common) and instantiates the rows
# naming that module; one more unit defines the program's routine table,
# dispatcher and entries (game/kit/routine_table.h) for `type`, and
# includes every module's header <module>.h, found the same way, through the
# made header <folder>/modules.h. A module with a header and no _impl.h
# defines its routines in the header (the null sound driver's slots), and
# the table's unit instantiates them. A row naming a module that has
# neither stops the configuration. So a new module is its files and its
# table rows, nothing else.
function(jabwell_program target)
  cmake_parse_arguments(A "" "FOLDER;TYPE" "DEPS" ${ARGN})
  set(def ${PROJECT_SOURCE_DIR}/${A_FOLDER}/routines.def)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  file(STRINGS ${def} rows REGEX "^[ \t]*ROUTINE[ \t]*\\(")
  set(modules "")
  foreach(row IN LISTS rows)
    if(NOT row MATCHES "^[ \t]*ROUTINE[ \t]*\\([^,]*,[^,]*,[^,]*,[^,]*,[ \t]*([A-Za-z0-9_]+)[ \t]*,")
      message(FATAL_ERROR "${A_FOLDER}/routines.def: no module column in: ${row}")
    endif()
    if(NOT CMAKE_MATCH_1 STREQUAL "NONE")
      list(APPEND modules ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES modules)
  set(gen ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(headers "// Made by CMake from routines.def: the header of each module.\n#pragma once\n")
  set(units "")
  foreach(module IN LISTS modules)
    set(header "")
    set(impl "")
    foreach(dir IN ITEMS ${A_FOLDER} game/common)
      if(NOT header AND EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${module}.h)
        set(header "${dir}/${module}.h")
      endif()
      if(NOT impl AND EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${module}_impl.h)
        set(impl "${dir}/${module}_impl.h")
      endif()
    endforeach()
    if(NOT header)
      message(FATAL_ERROR "${A_FOLDER}/routines.def names the module ${module}, "
                          "but neither ${A_FOLDER} nor game/common has ${module}.h")
    endif()
    string(APPEND headers "#include \"${header}\"\n")
    if(impl)
      set(unit ${gen}/${A_FOLDER}/modules/${module}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT
"// Made by CMake from routines.def: the routines of the module ${module} in the program ${A_TYPE}.
#include \"${impl}\"
#include \"${A_FOLDER}/program.h\"
#define KIT_MODULE_${module} KIT_THIS_MODULE
#define KIT_ROUTINES \"${A_FOLDER}/routines.def\"
#include \"game/kit/instantiate.h\"
#undef KIT_MODULE_${module}
" @ONLY)
      list(APPEND units ${unit})
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${gen}/${A_FOLDER}/modules.h CONTENT "${headers}" @ONLY)
  set(table ${gen}/${A_FOLDER}/routines.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT
"// Made by CMake: the routine table, dispatcher and entries of the program ${A_TYPE}.
#include \"${A_FOLDER}/program.h\"
#include \"${A_FOLDER}/modules.h\"
#define KIT_PROGRAM ${A_TYPE}
#define KIT_ROUTINES \"${A_FOLDER}/routines.def\"
#include \"game/kit/routine_table.h\"
" @ONLY)
  jabwell_library(${target} SOURCES ${table} ${units} DEPS ${A_DEPS})
  target_include_directories(${target} PRIVATE ${gen})
endfunction()
