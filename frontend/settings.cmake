# Jabwell.ini and Jabwell.cfg: the settings record, its defaults and the reader;
# with them the system's reasons as the host's lines give them and the pieces
# the writers of the host's own files share.
jabwell_library(frontend_settings SOURCES settings.cpp error_text.cpp host_files.cpp DEPS platform_files)

# The settings files' tests; the Jabwell.cfg writer comes with the menu's items.
jabwell_test(frontend_settings_tests
  SOURCES tests/settings_test.cpp
  DEPS frontend_settings frontend_menu)
