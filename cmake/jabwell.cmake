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

# The sanitizer build's debug information is the line tables (-g1): what
# the sanitizers' reports and a backtrace print, file, line and function.
# Full debug information (the variables' locations, -g) costs a third of
# the libraries' compile at -Og and a sixth of the test files'; configure
# with -DJABWELL_FULL_DEBUG_INFO=ON to have it for a debugger.
option(JABWELL_FULL_DEBUG_INFO "Full debug information in the sanitizer build (it has line tables only)" OFF)

function(jabwell_target_settings target)
  target_compile_options(${target} PRIVATE ${JABWELL_WARNINGS} ${JABWELL_SAN_FLAGS})
  target_link_options(${target} PRIVATE ${JABWELL_SAN_FLAGS})
  if(JABWELL_SANITIZE)
    target_compile_definitions(${target} PRIVATE JABWELL_SANITIZE=1)
    if(NOT JABWELL_FUZZ AND NOT JABWELL_FULL_DEBUG_INFO AND CMAKE_BUILD_TYPE STREQUAL "Debug")
      target_compile_options(${target} PRIVATE -g1)
    endif()
  endif()
endfunction()

# Test code is built to check, not to run fast: in an optimised build the
# libraries it links keep their optimisation (the code players run), and
# the test programs' own files take -O0, which compiles them in about a
# third of the time -O3 takes (-O1 took half).
# Under the sanitizers the test programs' own files leave out the
# UndefinedBehaviorSanitizer's pointer checks (null, alignment, pointer
# overflow, dynamic type, non-null attributes): at -O0 they put a check and
# its data on nearly every access a test body makes, a third of the test
# programs' compile time, while what they would find there ASan finds too
# or x86 does not mind. They also leave out AddressSanitizer's poisoning of
# each local's scope (use after scope): a test body's many short-lived
# temporaries (every EXPECT's result and message) each get it, which made
# two fifths of a typed test group's compile and of its object code. The
# code under test, every library, keeps every check, and the test files
# keep the rest of AddressSanitizer (the heap, the stack frames and globals,
# use after free) and of UBSan (shifts, overflow, division, bounds, bool
# and enum values, ...).
function(jabwell_test_code_settings target)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(JABWELL_SANITIZE AND NOT JABWELL_FUZZ)
    target_compile_options(${target} PRIVATE
      -fno-sanitize=null,alignment,pointer-overflow,vptr,nonnull-attribute,returns-nonnull-attribute
      -fno-sanitize-address-use-after-scope)
  endif()
endfunction()

# jabwell_library(NAME SOURCES ... [DEPS ...])
function(jabwell_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  jabwell_target_settings(${name})
  # Under the sanitizers the libraries take -Og: the whole-game runs, most
  # of the sanitizer suite's time, then take about a quarter of the time
  # they take at -O0 (-O1 is 15-25 % quicker still), and a translated
  # module's unit compiles in a third of the time -O1 takes (9 s against
  # 26 s). -O2 for the game's, drivers' and kit's libraries runs the whole
  # game 30 % quicker than -Og under the sanitizers, but a group of modules
  # takes three and a half times as long to compile (20 s against 6 s): on
  # CI's two cores the build grew by more than the suite saved. Test code
  # keeps -O0.
  if(JABWELL_SANITIZE AND NOT JABWELL_FUZZ AND CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT name MATCHES "^(test_|kit_fixture$)")
    target_compile_options(${name} PRIVATE -Og)
  endif()
  if(JABWELL_SANITIZE)
    target_compile_options(${name} INTERFACE ${JABWELL_SAN_FLAGS})
    target_link_options(${name} INTERFACE ${JABWELL_SAN_FLAGS})
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# JABWELL_TEST_FOLDERS: the top folders (platform, machine, dos, game, ...)
# whose test programs a build makes; empty, every folder's. The Windows suite
# takes the folders whose code differs on Windows or calls what does
# (scripts/test-windows says which).
set(JABWELL_TEST_FOLDERS "" CACHE STRING "The top folders whose test programs are built (empty: all)")

# jabwell_test(NAME SOURCES ... [DEPS ...] [SERIAL] [SHARD_SIZE n] [COST n]): one
# GoogleTest executable, its tests registered with CTest when the suite runs:
# each case a test of its own (so `ctest -R Suite.Case` runs one), or, when
# CTest runs with JABWELL_TEST_SHARDS set in its environment (as the scripts
# in scripts/ do), the program in shards of about SHARD_SIZE cases (default
# 25) that each start the program once; SHARD_SIZE 1 keeps one test per case
# there too, for programs whose cases are long. SERIAL tests run alone, with
# nothing else loading the machine. COST gives each case of a SHARD_SIZE 1
# program CTest's COST, the order in which a parallel run starts it: for
# cases whose names CTest's record of times cannot hold (a parameterised
# case's name has its parameter after a blank), which scripts/test-costs
# therefore cannot put in order.
function(jabwell_test name)
  if(NOT JABWELL_TESTS)
    return()
  endif()
  if(JABWELL_TEST_FOLDERS)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REGEX REPLACE "/.*" "" folder "${folder}")
    if(NOT folder IN_LIST JABWELL_TEST_FOLDERS)
      return()
    endif()
  endif()
  cmake_parse_arguments(A "SERIAL" "SHARD_SIZE;COST" "SOURCES;DEPS" ${ARGN})
  # One main for every test program, compiled once per build.
  if(NOT TARGET jabwell_test_main)
    add_library(jabwell_test_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
    jabwell_target_settings(jabwell_test_main)
    jabwell_test_code_settings(jabwell_test_main)
    target_compile_definitions(jabwell_test_main PRIVATE
      JABWELL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" JABWELL_BUILD_DIR="${PROJECT_BINARY_DIR}")
    target_link_libraries(jabwell_test_main PRIVATE GTest::gtest)
  endif()
  add_executable(${name} ${A_SOURCES} $<TARGET_OBJECTS:jabwell_test_main>)
  jabwell_target_settings(${name})
  jabwell_test_code_settings(${name})
  jabwell_grouped_tests(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  # GoogleTest's headers and the standard library's they bring, parsed once
  # per test program: worth it for a program's many test files (a game
  # program's), not for a few, since the header costs about two files.
  list(LENGTH A_SOURCES source_count)
  if(source_count GREATER_EQUAL 20)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  set(serial)
  if(A_SERIAL)
    list(APPEND serial RUN_SERIAL TRUE)
  endif()
  if(A_COST)
    list(APPEND serial COST ${A_COST})
  endif()
  if(serial)
    list(PREPEND serial PROPERTIES)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} ${serial})
  if(NOT A_SHARD_SIZE)
    set(A_SHARD_SIZE 25)
  endif()
  if(A_SHARD_SIZE GREATER 1)
    # CTest reads this file in place of the one per case that
    # gtest_discover_tests has just added, and chooses between the two.
    get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
    list(POP_BACK includes cases)
    get_property(emulator TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR)
    set(choice ${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake)
    set(serial_word "")
    if(A_SERIAL)
      set(serial_word SERIAL)
    endif()
    file(GENERATE OUTPUT ${choice} CONTENT
"if(DEFINED ENV{JABWELL_TEST_SHARDS} AND EXISTS [==[$<TARGET_FILE:${name}>]==])
  include([==[${PROJECT_SOURCE_DIR}/cmake/test_shards.cmake]==])
  jabwell_test_shards(NAME ${name} EXE [==[$<TARGET_FILE:${name}>]==] EMULATOR [==[${emulator}]==]
    WORKING_DIR [==[${CMAKE_CURRENT_BINARY_DIR}]==] SHARD_SIZE ${A_SHARD_SIZE}
    COUNT_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_cases.txt]==] ${serial_word})
else()
  include([==[${cases}]==])
endif()
")
    set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes} ${choice})
  endif()
endfunction()

# jabwell_program(TARGET FOLDER folder TYPE type [DEPS ...]): the library of
# one game program, made from the module column of <folder>/routines.def.
# Each module the table names gets one unit that includes <module>_impl.h
# (the program's folder first, then game/common and its area folders, of
# which one at most may hold the module) and instantiates the rows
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
  file(GLOB areas LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/game/common/*)
  list(FILTER areas EXCLUDE REGEX "/tests$")
  set(shared game/common)
  foreach(area IN LISTS areas)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${area})
      list(APPEND shared ${area})
    endif()
  endforeach()
  set(headers "// Made by CMake from routines.def: the header of each module.\n#pragma once\n")
  set(units "")
  foreach(module IN LISTS modules)
    set(header "")
    set(impl "")
    set(homes "")
    foreach(dir IN ITEMS ${A_FOLDER} ${shared})
      if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${module}.h)
        if(NOT header)
          set(header "${dir}/${module}.h")
        endif()
        if(NOT dir STREQUAL A_FOLDER)
          list(APPEND homes ${dir})
        endif()
      endif()
      if(NOT impl AND EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${module}_impl.h)
        set(impl "${dir}/${module}_impl.h")
      endif()
    endforeach()
    list(LENGTH homes count)
    if(count GREATER 1)
      list(JOIN homes ", " where)
      message(FATAL_ERROR "the module ${module} is in more than one folder of game/common: ${where}")
    endif()
    if(NOT header)
      message(FATAL_ERROR "${A_FOLDER}/routines.def names the module ${module}, "
                          "but neither ${A_FOLDER} nor a folder of game/common has ${module}.h")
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
  # Compiled in groups (see jabwell_grouped_modules): each unit ends by
  # undefining its own module mark, so units can share a group.
  if(JABWELL_GROUP_SIZE GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${JABWELL_GROUP_SIZE})
  endif()
endfunction()

# jabwell_grouped_modules(TARGET ROUTINES routines.def PREFIX VGA_MODULE_ FIELD n):
# builds a program's module files in groups (CMake's unity build, a property
# of the target, so new module files join a group by themselves): a group
# parses the kit's headers once and emits the kit's inline functions once,
# which is most of a module file's compile time. Each module file marks
# itself with PREFIX<module> (see game/kit/module.h); the header put after
# each file of a group takes every module's mark away again, so that the
# next file instantiates only its own rows. The module names come from the
# table's FIELD-th column. Names at file scope (anonymous namespaces, static
# functions, macros) are therefore shared by a group's files and must not
# clash. JABWELL_GROUP_SIZE module files make a group; 0 or 1 builds each
# file alone.
set(JABWELL_GROUP_SIZE 16 CACHE STRING "Module or test files compiled together in one group (0: each alone)")
function(jabwell_grouped_modules target)
  cmake_parse_arguments(A "" "ROUTINES;PREFIX;FIELD" "" ${ARGN})
  if(JABWELL_GROUP_SIZE LESS 2)
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${A_ROUTINES})
  file(STRINGS ${A_ROUTINES} rows REGEX "^ROUTINE\\(")
  math(EXPR column "${A_FIELD} - 1")
  set(modules "")
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^ROUTINE\\(([^)]*)\\).*" "\\1" row "${row}")
    string(REPLACE "," ";" fields "${row}")
    list(GET fields ${column} module)
    string(STRIP "${module}" module)
    if(NOT module STREQUAL "NONE")
      list(APPEND modules ${module})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES modules)
  set(lines "// Made by CMake from the routine table: ends a module file within a group.\n")
  foreach(module IN LISTS modules)
    string(APPEND lines "#undef ${A_PREFIX}${module}\n")
  endforeach()
  set(header ${target}_module_end.h)
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/${header} CONTENT "${lines}" @ONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${JABWELL_GROUP_SIZE}
    UNITY_BUILD_CODE_AFTER_INCLUDE "#include \"${header}\"")
endfunction()

# jabwell_grouped_tests(TARGET): builds a test program's files in groups, as
# the module files are grouped, since a test file's compile is mostly its
# headers (jabwell_test does it for every test program). Each test file
# keeps its helpers in `namespace JABWELL_TEST_ID {` rather than
# `namespace {`: a namespace of its own within a group, the anonymous
# namespace when built alone.
function(jabwell_grouped_tests target)
  if(NOT TARGET ${target})
    return()
  endif()
  if(JABWELL_GROUP_SIZE LESS 2)
    target_compile_definitions(${target} PRIVATE JABWELL_TEST_ID=)
    return()
  endif()
  # A Windows object names each section of an inline function after the
  # function, and its assembler can place such names only in the first ten
  # million bytes of the object's string table: a group of sixteen test files
  # full of typed tests and their lambdas passes that, so the Windows build
  # groups half as many.
  set(size ${JABWELL_GROUP_SIZE})
  if(WIN32)
    math(EXPR size "(${size} + 1) / 2")
  endif()
  set_target_properties(${target} PROPERTIES
    UNITY_BUILD ON
    UNITY_BUILD_BATCH_SIZE ${size}
    UNITY_BUILD_UNIQUE_ID JABWELL_TEST_ID)
  # GCC 12 at -O2 and above, with a group's many test bodies in one unit,
  # inlines std::string's copies far enough to warn of bounds and lengths it
  # cannot see (memcpy within a string's own buffer); the test code is not
  # the game's, which keeps every warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overread -Wno-stringop-overflow -Wno-restrict)
  endif()
endfunction()
