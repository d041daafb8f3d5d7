# Jabwell.ini and Jabwell.cfg: the settings record, its defaults and the reader.
jabwell_library(frontend_settings SOURCES settings.cpp DEPS platform_files)

# The settings files' tests; the Jabwell.cfg writer comes with the menu's items.
jabwell_test(frontend_settings_tests
  SOURCES tests/settings_test.cpp
  DEPS frontend_settings frontend_menu)
