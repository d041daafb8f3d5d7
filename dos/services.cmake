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

jabwell_test(dos_services_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_start_memory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_memory_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_video_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/services_bios_test.cpp
  DEPS dos_services)
