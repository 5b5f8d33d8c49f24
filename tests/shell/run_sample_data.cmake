# Writes the sample data with the generator, then runs the program headless
# on it with the data's own scripted input: it reaches the title, quits from
# the menu and must end with 0 by itself (no frame limit is given; the test's
# time-out catches a run that never quits). A sanitized build fails the run
# on any leak.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion>
#         -DWORK=<folder> [-DINPUT=<input file of the data>] -P run_sample_data.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT INPUT)
  set(INPUT title_quit.input)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GENERATOR}" "${WORK}/data" RESULT_VARIABLE written ERROR_VARIABLE errors)
if(NOT written EQUAL 0)
  message(FATAL_ERROR "the generator ended with ${written}: ${errors}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}"
          "${PROGRAM}" --headless --data "${WORK}/data" --input "${WORK}/data/${INPUT}" nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
