# The DOS file layer: its sources join the services' library (defined by the
# including file; link targets resolve at generation).
list(APPEND DOS_SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dos_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_file_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_save_pair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dos_fills.cpp)

jabwell_test(dos_files_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/files_services_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/files_names_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/files_links_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/files_save_note_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/fixtures/loader_tools.cpp
  DEPS dos_services)
