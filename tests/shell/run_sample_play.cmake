# Writes the sample data with the generator and runs the program headless on
# one of its play-through inputs for FRAMES frames. The run must end with 0
# at the frame limit, having opened each block of BLOCKS by name ("menu
# <block>" on the error output) and come back to play after the last menu
# ("back to play"). SAVE_BYTES and SETTINGS_BYTES list "offset=hex" pairs
# that the one save in the first image of its file, and the settings file,
# must hold. NEXT_INPUT, when given, is run after it on the settings it left
# (no new data) for NEXT_FRAMES frames, and must open the blocks NEXT_BLOCKS,
# each as often as the list names it, and no others. A sanitized build fails
# any run on a leak or a bad access. FIRST_RUN_SETTINGS, when given
# ("byte=value,..."), starts the run from a first run's settings with those
# words ("10=0": 30 frames a second, one tick a frame).
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion> -DWORK=<folder> -DINPUT=<file>
#         -DFRAMES=<n> -DBLOCKS=<a,b> [-DSAVE_BYTES=<o=h,...>] [-DSETTINGS_BYTES=<o=h,...>]
#         [-DNEXT_INPUT=<file> -DNEXT_FRAMES=<n> -DNEXT_BLOCKS=<a,b>] [-DFIRST_RUN_SETTINGS=<byte=value,...>]
#         -P run_sample_play.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)

# Fails unless each "offset=hex" pair of the list matches the file's bytes.
function(check_bytes file pairs)
  string(REPLACE "," ";" pairs "${pairs}")
  foreach(pair IN LISTS pairs)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 offset)
    list(GET pair 1 wanted)
    string(LENGTH "${wanted}" digits)
    math(EXPR size "${digits} / 2")
    file(READ "${file}" held OFFSET ${offset} LIMIT ${size} HEX)
    if(NOT held STREQUAL wanted)
      message(FATAL_ERROR "${file}: bytes ${held} at ${offset}, not ${wanted}")
    endif()
  endforeach()
endfunction()

# The "menu <block>" and "back to play" lines of a run's error output, in
# order, as a list.
function(menu_lines errors out)
  string(REGEX MATCHALL "frame [0-9]+: (menu [A-Z0-9]+|back to play)\n" lines "${errors}")
  list(TRANSFORM lines REPLACE "frame [0-9]+: " "")
  list(TRANSFORM lines STRIP)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

run_sample_input("${GENERATOR}" "${PROGRAM}" "${WORK}" "${INPUT}" ${FRAMES} errors)
if(NOT errors MATCHES "quilmarion: frame ${FRAMES}: quit after --frames ${FRAMES}")
  message(FATAL_ERROR "the run did not end at the frame limit: ${errors}")
endif()
menu_lines("${errors}" lines)
string(REPLACE "," ";" blocks "${BLOCKS}")
foreach(block IN LISTS blocks)
  if(NOT "menu ${block}" IN_LIST lines)
    message(FATAL_ERROR "${INPUT} did not open ${block}: ${errors}")
  endif()
endforeach()
list(GET lines -1 last)
if(NOT last STREQUAL "back to play")
  message(FATAL_ERROR "${INPUT} ended in a menu: ${errors}")
endif()

set(home "${WORK}/OSTREL/Quilmarion")
if(DEFINED SAVE_BYTES)
  file(GLOB saves "${home}/game/*/SAVEDATA.DAT")
  list(LENGTH saves save_count)
  if(NOT save_count EQUAL 1)
    message(FATAL_ERROR "expected one saved slot, found: ${saves}")
  endif()
  check_bytes("${saves}" "${SAVE_BYTES}")
endif()
if(DEFINED SETTINGS_BYTES)
  check_bytes("${home}/systemdata.dat" "${SETTINGS_BYTES}")
endif()

if(DEFINED NEXT_INPUT)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" "${PROGRAM}" --headless --data "${WORK}/data"
            --input "${WORK}/data/${NEXT_INPUT}" --frames ${NEXT_FRAMES} nlc
    RESULT_VARIABLE result
    OUTPUT_QUIET
    ERROR_VARIABLE next_errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the second run ended with ${result}: ${next_errors}")
  endif()
  menu_lines("${next_errors}" next_lines)
  list(FILTER next_lines INCLUDE REGEX "^menu ")
  string(REPLACE "," ";" wanted "${NEXT_BLOCKS}")
  list(TRANSFORM wanted PREPEND "menu ")
  if(NOT next_lines STREQUAL wanted)
    message(FATAL_ERROR "${NEXT_INPUT} opened '${next_lines}', not '${wanted}': ${next_errors}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
