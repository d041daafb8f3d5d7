add_library(dos_loader INTERFACE)    # replaced when it arrives
