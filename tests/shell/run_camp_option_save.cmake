# Writes the sample data with the generator and runs the program headless on
# its "camp_option_save.input": a new game, the camp's system menu lowering
# the music from 4 to 2 and stepping the window to the next display mode
# (1920 x 1080 after the first run's 1600 x 900), a save into the first slot,
# the title and the quit from its menu. It must end with 0 before the frame
# limit, with byte 5 of the settings file at 2, its size words those of the
# mode, and one slot holding an 819,200-byte save whose card names the
# leader "Leader" with his level; a sanitized build fails
# the run on any leak or bad access.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion> -DWORK=<folder> -P run_camp_option_save.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
run_sample_input("${GENERATOR}" "${PROGRAM}" "${WORK}" camp_option_save.input 1200 errors)
if(NOT errors MATCHES "quilmarion: frame [0-9]+: quit from the menu, poll [0-9]+\n")
  message(FATAL_ERROR "the run did not quit from the title's menu: ${errors}")
endif()
if(errors MATCHES "quit after --frames")
  message(FATAL_ERROR "the run reached the frame limit: ${errors}")
endif()

set(settings "${WORK}/OSTREL/Quilmarion/systemdata.dat")
file(SIZE "${settings}" settings_size)
if(NOT settings_size EQUAL 972)
  message(FATAL_ERROR "systemdata.dat holds ${settings_size} bytes")
endif()
# Byte 5, then the window width and height words at 356 and 360.
file(READ "${settings}" music OFFSET 5 LIMIT 1 HEX)
file(READ "${settings}" size_words OFFSET 356 LIMIT 8 HEX)
if(NOT music STREQUAL "02" OR NOT size_words STREQUAL "8007000038040000")
  message(FATAL_ERROR "systemdata.dat: music byte ${music}, size words ${size_words}")
endif()

file(GLOB saves "${WORK}/OSTREL/Quilmarion/game/*/SAVEDATA.DAT")
list(LENGTH saves save_count)
if(NOT save_count EQUAL 1)
  message(FATAL_ERROR "expected one saved slot, found: ${saves}")
endif()
file(SIZE "${saves}" save_size)
if(NOT save_size EQUAL 819200)
  message(FATAL_ERROR "${saves} holds ${save_size} bytes")
endif()
# The slot's card names the leader as play does, with its level.
get_filename_component(slot "${saves}" DIRECTORY)
file(STRINGS "${slot}/info.txt" info)
if(NOT info MATCHES "Leader +LV 1")
  message(FATAL_ERROR "${slot}/info.txt does not name the leader: ${info}")
endif()
file(REMOVE_RECURSE "${WORK}")
