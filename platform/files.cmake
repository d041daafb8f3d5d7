# Host file services: folder listing, case-insensitive look-up, folders, file
# times, and the folder type whose calls work relative to a folder opened once.
if(WIN32)
  set(PLATFORM_FILES_HOST files_windows.cpp folder_windows.cpp)
else()
  set(PLATFORM_FILES_HOST files_posix.cpp folder_posix.cpp)
endif()
jabwell_library(platform_files SOURCES folder.cpp ${PLATFORM_FILES_HOST})

jabwell_test(platform_folder_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/folder_test.cpp
  DEPS platform_files)
