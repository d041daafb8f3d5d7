# Program files (MZ, EXEPACK, PKLITE), floppy images and the game folder.
jabwell_library(dos_loader
  SOURCES exe_load.cpp exe_exepack.cpp exe_pklite.cpp disk_image.cpp
  DEPS machine platform_files)

jabwell_test(loader_tests
  SOURCES
    tests/loader_exe_test.cpp
    tests/loader_pack_test.cpp
    tests/loader_disk_test.cpp
    tests/loader_files_test.cpp
    tests/fixtures/loader_tools.cpp
    tests/fixtures/loader_packers.cpp
    tests/fixtures/loader_program.cpp
    tests/fixtures/loader_fat12.cpp
  DEPS dos_loader)
