add_library(frontend_settings INTERFACE)  # replaced when it arrives
