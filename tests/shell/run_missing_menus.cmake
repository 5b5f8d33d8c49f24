# Writes the sample data with the generator and runs the program headless on
# its "missing_menus.input": a new game presses "ItemMenu", whose menu the
# sample's layout table once lacked and now holds: the item menu opens and
# the presses meant for the camp's key-config button work it until "Back"
# closes it; then the walk north into smp02 and a save from the camp's system
# menu. Play must go on: the run ends with 0 at the frame limit, the item menu
# opened once and play came back from it, and the one slot holds a save made
# on smp02.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion> -DWORK=<folder> -P run_missing_menus.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
set(frames 1100)
run_sample_input("${GENERATOR}" "${PROGRAM}" "${WORK}" missing_menus.input ${frames} errors)
if(NOT errors MATCHES "quilmarion: frame ${frames}: quit after --frames ${frames}")
  message(FATAL_ERROR "the run did not end at the frame limit: ${errors}")
endif()
string(REGEX MATCHALL "menu ITEMMENUTOP\n[^\n]*frame [0-9]+: back to play\n" opened "${errors}")
list(LENGTH opened count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the item menu opened and closed ${count} times: ${errors}")
endif()
if(errors_output MATCHES "is not in the layout table")
  message(FATAL_ERROR "a menu block is missing: ${errors_output}")
endif()

file(GLOB saves "${WORK}/OSTREL/Quilmarion/game/*/SAVEDATA.DAT")
list(LENGTH saves save_count)
if(NOT save_count EQUAL 1)
  message(FATAL_ERROR "expected one saved slot, found: ${saves}")
endif()
# The map path of the save's first image, at offset 28,484.
file(READ "${saves}" map_path OFFSET 28484 LIMIT 19)
# A limited text read may end with a line break the bytes do not hold.
string(SUBSTRING "${map_path}" 0 19 map_path)
if(NOT map_path STREQUAL "map/smp02/smp02.arg")
  message(FATAL_ERROR "the save was made on '${map_path}', not on smp02")
endif()
file(REMOVE_RECURSE "${WORK}")
