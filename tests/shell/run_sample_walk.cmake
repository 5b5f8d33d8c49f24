# Writes the sample data with the generator and runs the program headless on
# one of its new-game inputs: by default "walk.input" for 900 frames (a new
# game, the leader walking into the first map's exit, then standing on the
# second map); INPUT and FRAMES name another, such as the fight with the
# first map's monster. It must end with 0 at the frame limit, having reached
# the game scene, and give the frame rates of both the title and the game
# scene before it quits; a sanitized build fails the run on any leak.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion> -DWORK=<folder>
#         [-DINPUT=<file of the sample data> -DFRAMES=<n>] -P run_sample_walk.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
if(NOT DEFINED INPUT)
  set(INPUT walk.input)
endif()
if(NOT DEFINED FRAMES)
  set(FRAMES 900)
endif()
run_sample_input("${GENERATOR}" "${PROGRAM}" "${WORK}" "${INPUT}" ${FRAMES} errors KESTROVA_MOVIE=ffmpeg)
if(NOT errors MATCHES "quilmarion: frame ${FRAMES}: quit after --frames ${FRAMES}")
  message(FATAL_ERROR "the run did not end at the frame limit: ${errors}")
endif()
if(NOT errors MATCHES "frame rates: title [0-9.]+ frames/s \\([1-9][0-9]* frames\\), game [0-9.]+ frames/s \\([1-9][0-9]* frames\\)\n")
  message(FATAL_ERROR "no frame rates of the title and the game scene: ${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
