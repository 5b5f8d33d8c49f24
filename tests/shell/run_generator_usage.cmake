# The sample-data generator asked for its usage, or given a switch it does
# not know, prints the usage and writes no folder named after the switch:
# "--help" and "-h" on the standard output with 0, anything else on the
# error output with 2.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DWORK=<folder> -P run_generator_usage.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
foreach(row IN ITEMS "--help 0 out" "-h 0 out" "--data 2 err")
  string(REPLACE " " ";" row "${row}")
  list(POP_FRONT row word code stream)
  execute_process(COMMAND "${GENERATOR}" "${word}" WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL code)
    message(FATAL_ERROR "${word}: ended with ${result}, not ${code}")
  endif()
  if(NOT "${${stream}}" MATCHES "^usage: quilmarion-sample-data DIR\n")
    message(FATAL_ERROR "${word}: no usage on the std${stream}: [${out}] [${err}]")
  endif()
  if(EXISTS "${WORK}/${word}")
    message(FATAL_ERROR "${word}: a folder of that name was written")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
