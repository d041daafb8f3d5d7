# Planar video model, frame builders and palette.
jabwell_library(devices_video SOURCES vga_planar.cpp frame.cpp DEPS machine)

jabwell_test(devices_video_tests
  SOURCES tests/video_planar_test.cpp tests/video_frame_test.cpp
  DEPS devices_video test_png)

jabwell_test(devices_video_pin_test
  SOURCES tests/video_pin_test.cpp
  DEPS devices_video)
