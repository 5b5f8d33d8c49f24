# Runs the program headless for 30 frames on a first run, with its
# saved-games folder in a fresh temporary folder, and checks that it ends
# with 0 having written the 972-byte settings file. A sanitized build fails
# the run on any leak.
#   cmake -DPROGRAM=<quilmarion> -DWORK=<folder> [-DINPUT=<script text>]
#         [-DEXPECT_ERROR=<text>] -P run_headless.cmake
# With INPUT the run replays that scripted input; with EXPECT_ERROR the
# run must instead stop at start with 2 and that text on its error output
# ("<WORK>" in it stands for the work folder).
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(switches --headless --frames 30)
if(DEFINED INPUT)
  string(REPLACE "|" "\n" script "${INPUT}")
  file(WRITE "${WORK}/input.txt" "${script}")
  list(APPEND switches --input "${WORK}/input.txt")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}"
          "${PROGRAM}" ${switches} nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(DEFINED EXPECT_ERROR)
  if(NOT result EQUAL 2)
    message(FATAL_ERROR "quilmarion ended with ${result}, not 2")
  endif()
  string(REPLACE "<WORK>" "${WORK}" expected "${EXPECT_ERROR}")
  string(FIND "${errors}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "quilmarion said '${errors}', not '${expected}'")
  endif()
  if(EXISTS "${WORK}/OSTREL")
    message(FATAL_ERROR "a run stopped at start wrote into the save folder")
  endif()
  file(REMOVE_RECURSE "${WORK}")
  return()
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
endif()
set(settings "${WORK}/OSTREL/Quilmarion/systemdata.dat")
if(NOT EXISTS "${settings}")
  message(FATAL_ERROR "no ${settings}")
endif()
file(SIZE "${settings}" size)
if(NOT size EQUAL 972)
  message(FATAL_ERROR "${settings} holds ${size} bytes, not 972")
endif()
file(REMOVE_RECURSE "${WORK}")
