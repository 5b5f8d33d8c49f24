# Runs the program headless for 30 frames on the sample data with the local
# achievements store, twice: over a store it reads (which must be left as it
# was) and over a damaged one (which must be set aside as
# "achievements.txt.damaged"). Both runs must end with 0.
#   cmake -DPROGRAM=<quilmarion> -DSAMPLE_DATA=<quilmarion-sample-data>
#         -DWORK=<folder> -P run_local_achievements.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${SAMPLE_DATA}" "${WORK}/data" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the sample data could not be written")
endif()
set(store "${WORK}/OSTREL/Quilmarion/achievements.txt")

function(run_game expect_said)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_ACHIEVEMENTS=local
            "${PROGRAM}" --headless --data "${WORK}/data" --frames 30 nlc
    RESULT_VARIABLE result
    OUTPUT_QUIET
    ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
  endif()
  string(FIND "${errors}" "${expect_said}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "quilmarion said '${errors}', not '${expect_said}'")
  endif()
endfunction()

set(kept "achieved TROPHY_MAPALL\nboard R2_TYPE05 4512 7\n")
file(WRITE "${store}" "${kept}")
run_game("")
file(READ "${store}" now)
if(NOT now STREQUAL kept)
  message(FATAL_ERROR "the store changed to '${now}'")
endif()

file(WRITE "${store}" "achieved TROPHY_MAPALL\nboard R2_TYPE05 lots 7\n")
run_game("damaged achievement store (line 2: bad number)")
if(NOT EXISTS "${store}.damaged" OR EXISTS "${store}")
  message(FATAL_ERROR "the damaged store was not set aside")
endif()
file(REMOVE_RECURSE "${WORK}")
