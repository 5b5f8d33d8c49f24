# Runs the program headless for 30 frames on a first run, with its
# saved-games folder in a fresh temporary folder, and checks that it ends
# with 0 having written the 972-byte settings file. A sanitized build fails
# the run on any leak.
#   cmake -DPROGRAM=<quilmarion> -DWORK=<folder> -P run_headless.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}"
          "${PROGRAM}" --headless --frames 30 nlc
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}")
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
