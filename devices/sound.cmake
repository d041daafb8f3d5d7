# Sound models: PIT and speaker, Sound Blaster and DMA, Tandy sound chip,
# MPU-401; opl.cmake (when present) appends the OPL2's sources to
# DEVICES_SOUND_SOURCES and defines its own tests against devices_sound.
set(DEVICES_SOUND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/psg.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mpu.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/opl.cmake OPTIONAL)
jabwell_library(devices_sound SOURCES ${DEVICES_SOUND_SOURCES} DEPS machine)

foreach(model pit sb psg mpu)
  jabwell_test(sound_${model}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/sound_${model}_test.cpp
    DEPS devices_sound)
endforeach()
