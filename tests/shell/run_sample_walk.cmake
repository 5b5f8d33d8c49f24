# Writes the sample data with the generator and runs the program headless on
# one of its new-game inputs: by default "walk.input" for 900 frames (a new
# game, the leader walking into the first map's exit, then standing on the
# second map); INPUT and FRAMES name another, such as the fight with the
# first map's monster. It must end with 0 at the frame limit, having reached
# the game scene; a sanitized build fails the run on any leak.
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
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_MOVIE=ffmpeg
          "${PROGRAM}" --headless --data "${WORK}/data" --input "${WORK}/data/${INPUT}" --frames ${FRAMES} nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
endif()
foreach(line "quilmarion: frame [0-9]+: scene game\n" "quilmarion: frame ${FRAMES}: quit after --frames ${FRAMES}")
  if(NOT errors MATCHES "${line}")
    message(FATAL_ERROR "the run did not say '${line}': ${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
