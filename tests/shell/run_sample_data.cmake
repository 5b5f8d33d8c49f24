# Writes the sample data with the generator, then runs the program headless
# on it with the data's own scripted input, decoding its logo movie as
# tools/run does: it reaches the title, quits from
# the menu and must end with 0 by itself (no frame limit is given; the test's
# time-out catches a run that never quits). A sanitized build fails the run
# on any leak. The lines the run prints about itself must tell that: the
# input with its last poll, the boot scene, the logo movie, the title, and
# the quit from the menu at a poll the input reaches.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion>
#         -DWORK=<folder> [-DINPUT=<input file of the data>] -P run_sample_data.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
if(NOT INPUT)
  set(INPUT title_quit.input)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_MOVIE=ffmpeg
          "${PROGRAM}" --headless --data "${WORK}/data" --input "${WORK}/data/${INPUT}" nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
endif()

set(input_line "quilmarion: frame 0: input ${WORK}/data/${INPUT}, last poll ([0-9]+)\n")
if(NOT errors MATCHES "${input_line}")
  message(FATAL_ERROR "no line names the input and its last poll: ${errors}")
endif()
set(last_poll ${CMAKE_MATCH_1})
set(order
    "quilmarion: frame 0: scene boot\n"
    "quilmarion: frame 0: movie ${WORK}/data/movie/logo.wmv\n"
    "quilmarion: frame [0-9]+: movie done\n"
    "quilmarion: frame [0-9]+: scene title\n"
    "quilmarion: frame ([0-9]+): quit from the menu, poll ([0-9]+)\n")
set(rest "${errors}")
foreach(line IN LISTS order)
  string(REGEX MATCH "${line}.*" found "${rest}")
  if(found STREQUAL "")
    message(FATAL_ERROR "the run did not say '${line}' where it should: ${errors}")
  endif()
  string(REGEX MATCH "${line}" match "${found}")
  string(LENGTH "${match}" skip)
  string(SUBSTRING "${found}" ${skip} -1 rest)
endforeach()
string(REGEX MATCH "frame ([0-9]+): quit from the menu, poll ([0-9]+)" quit "${errors}")
set(quit_frame ${CMAKE_MATCH_1})
set(quit_poll ${CMAKE_MATCH_2})
if(quit_poll GREATER last_poll OR quit_frame GREATER last_poll)
  message(FATAL_ERROR "the quit at frame ${quit_frame}, poll ${quit_poll} lies beyond the input's last poll ${last_poll}")
endif()
file(REMOVE_RECURSE "${WORK}")
