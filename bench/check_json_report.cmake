# Runs a benchmark program with a JSON report and checks that its standard
# output is that report alone, one JSON document with its benchmarks, while
# the engine's start-up banners went to the error output.
#   cmake -DPROGRAM=<benchmark program> -DBANNER=<text of a banner> -P check_json_report.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(
  COMMAND "${PROGRAM}" --benchmark_format=json --benchmark_min_time=0.001
  RESULT_VARIABLE result
  OUTPUT_VARIABLE report
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}: ${errors}")
endif()
string(JSON count ERROR_VARIABLE fault LENGTH "${report}" benchmarks)
if(fault)
  message(FATAL_ERROR "the standard output is no JSON report (${fault}): ${report}")
endif()
if(count LESS 1)
  message(FATAL_ERROR "the report holds no benchmark: ${report}")
endif()
string(FIND "${errors}" "${BANNER}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the banner '${BANNER}' is not on the error output: ${errors}")
endif()
