add_library(devices_sound INTERFACE)  # replaced when it arrives
