add_library(dos_services INTERFACE)  # replaced when it arrives
