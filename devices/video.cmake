add_library(devices_video INTERFACE)  # replaced when it arrives
