add_library(platform_coro INTERFACE)   # replaced by the real library when it arrives
