# Writes the sample data with the generator and runs the program headless on
# its "walk.input" for 900 frames: a new game, the leader walking into the
# first map's exit, then standing on the second map. It must end with 0 at
# the frame limit, having reached the game scene; a sanitized build fails
# the run on any leak.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion> -DWORK=<folder> -P run_sample_walk.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_MOVIE=ffmpeg
          "${PROGRAM}" --headless --data "${WORK}/data" --input "${WORK}/data/walk.input" --frames 900 nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
endif()
foreach(line "quilmarion: frame [0-9]+: scene game\n" "quilmarion: frame 900: quit after --frames 900")
  if(NOT errors MATCHES "${line}")
    message(FATAL_ERROR "the run did not say '${line}': ${errors}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
