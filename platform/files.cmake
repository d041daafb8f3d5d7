# Host file services: folder listing, case-insensitive look-up, folders, file times.
if(WIN32)
  set(PLATFORM_FILES_HOST files_windows.cpp)
else()
  set(PLATFORM_FILES_HOST files_posix.cpp)
endif()
jabwell_library(platform_files SOURCES ${PLATFORM_FILES_HOST})
