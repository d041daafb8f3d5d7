# OPL2 FM chip: its sources join the sound models' library, devices_sound
# (defined by the including file; link targets resolve at generation).
list(APPEND DEVICES_SOUND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/opl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/opl_tables.cpp)

jabwell_test(sound_opl_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/sound_opl_chip_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/sound_opl_sound_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/sound_opl_reference_test.cpp
  DEPS devices_sound machine)

jabwell_test(sound_opl_pin_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/opl_pin_test.cpp
  DEPS devices_sound machine)

# Needs every sound model, the OPL2 among them.
jabwell_test(sound_ports_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sound_ports_test.cpp
  DEPS devices_sound machine)
