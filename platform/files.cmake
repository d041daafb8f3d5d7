add_library(platform_files INTERFACE)  # replaced by the real library when it arrives
