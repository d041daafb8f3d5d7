# DOS and BIOS services and the start memory. The file layer adds its sources
# and dependencies to these lists in files.cmake.
set(DOS_SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/start_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bios_video.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bios_services.cpp)
set(DOS_SERVICES_DEPS machine dos_loader)
include(${CMAKE_CURRENT_LIST_DIR}/files.cmake OPTIONAL)
jabwell_library(dos_services SOURCES ${DOS_SERVICES_SOURCES} DEPS ${DOS_SERVICES_DEPS})

# Until the file layer is there, the tests answer int 21h file calls with a
# stand-in that serves nothing.
set(DOS_SERVICES_TEST_STUBS)
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/dos_files.cpp)
  list(APPEND DOS_SERVICES_TEST_STUBS ${CMAKE_CURRENT_LIST_DIR}/tests/services_files_stub.cpp)
endif()
jabwell_test(dos_services_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_start_memory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_memory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_video_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_bios_test.cpp
    ${DOS_SERVICES_TEST_STUBS}
  DEPS dos_services)
