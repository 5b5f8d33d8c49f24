# Writes the sample data with the generator and runs the program headless on
# its "missing_menus.input": a new game presses "ItemMenu" and the system
# menu's key-config button, whose blocks the sample menu table lacks, then
# walks north into smp02 and saves from the camp's system menu. Play must go
# on: the run ends with 0 at the frame limit, each missing block named once
# on the standard output, and the one slot holds a save made on smp02.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion> -DWORK=<folder> -P run_missing_menus.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
set(frames 1100)
run_sample_input("${GENERATOR}" "${PROGRAM}" "${WORK}" missing_menus.input ${frames} errors)
if(NOT errors MATCHES "quilmarion: frame ${frames}: quit after --frames ${frames}")
  message(FATAL_ERROR "the run did not end at the frame limit: ${errors}")
endif()
foreach(block ITEMMENUTOP KEYCONFIGMENU)
  string(REGEX MATCHALL "menu block ${block} is not in the layout table" named "${errors_output}")
  list(LENGTH named count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${block} was named ${count} times: ${errors_output}")
  endif()
endforeach()

file(GLOB saves "${WORK}/OSTREL/Quilmarion/game/*/SAVEDATA.DAT")
list(LENGTH saves save_count)
if(NOT save_count EQUAL 1)
  message(FATAL_ERROR "expected one saved slot, found: ${saves}")
endif()
# The map path of the save's first image, at offset 28,484.
file(READ "${saves}" map_path OFFSET 28484 LIMIT 19)
if(NOT map_path STREQUAL "map/smp02/smp02.arg")
  message(FATAL_ERROR "the save was made on '${map_path}', not on smp02")
endif()
file(REMOVE_RECURSE "${WORK}")
