# Damages one file of the sample data one way (damage_file: empty, half,
# header, middle; or missing: the file left out) and runs the program
# headless on the damaged copy with
# "walk.input" for FRAMES frames (movies played by FFmpeg, as the sample's
# logo needs). The run must end by itself, without a sanitizer report (a
# sanitized build fails a run on any leak), and:
#   EXPECT=stop  with 3, its error output naming the file
#   EXPECT=said  with 0 at the frame limit, its error output naming the file
#   EXPECT=plays with 0 at the frame limit, the file named or not
#   EXPECT=title in a window (SDL's offscreen video), 0 at the frame limit,
#                the file named and the title scene started again after it
#   cmake -DDATA=<written sample data> -DDAMAGE=<damage_file> -DPROGRAM=<quilmarion>
#         -DWORK=<folder> -DFILE=<path in the data> -DWAY=<way> -DEXPECT=<outcome>
#         -DFRAMES=<n> -P run_damaged_data.cmake
# Without FILE it writes the sample data into DATA for the runs:
#   cmake -DGENERATOR=<quilmarion-sample-data> -DDATA=<folder> -P run_damaged_data.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED FILE)
  include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
  file(REMOVE_RECURSE "${DATA}")
  write_sample_data("${GENERATOR}" "${DATA}")
  return()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
# Links to the written data, the file to damage a copy of its own: the
# folders on the file's path are made, all beside them linked whole.
set(from "${DATA}")
set(to "${WORK}/data")
file(MAKE_DIRECTORY "${to}")
string(REPLACE "/" ";" steps "${FILE}")
foreach(step IN LISTS steps)
  file(GLOB entries RELATIVE "${from}" "${from}/*")
  foreach(entry IN LISTS entries)
    if(NOT entry STREQUAL step)
      file(CREATE_LINK "${from}/${entry}" "${to}/${entry}" SYMBOLIC)
    endif()
  endforeach()
  set(from "${from}/${step}")
  set(to "${to}/${step}")
  if(IS_DIRECTORY "${from}")
    file(MAKE_DIRECTORY "${to}")
  endif()
endforeach()
if(NOT WAY STREQUAL "missing")
  file(COPY_FILE "${DATA}/${FILE}" "${WORK}/data/${FILE}")
endif()
if(NOT WAY STREQUAL "missing")
  execute_process(COMMAND "${DAMAGE}" "${WORK}/data/${FILE}" "${WAY}" RESULT_VARIABLE damaged)
  if(NOT damaged EQUAL 0)
    message(FATAL_ERROR "${FILE} could not be damaged")
  endif()
endif()
set(window)
set(switches --headless)
if(EXPECT STREQUAL "title")
  set(window SDL_VIDEODRIVER=offscreen KESTROVA_WINDOW=sdl2 KESTROVA_GPU=headless KESTROVA_INPUT=headless
             KESTROVA_AUDIO=headless)
  set(switches --verbose)
endif()
# The mix goes to a file, so that the sound is heard and decoded as a
# player's would be: sound that nobody hears is passed over unread.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_MOVIE=ffmpeg
          "KESTROVA_AUDIO_CAPTURE=${WORK}/mix.wav" ${window}
          "${PROGRAM}" ${switches} --data "${WORK}/data" --input "${WORK}/data/walk.input" --frames ${FRAMES} nlc
  RESULT_VARIABLE result
  OUTPUT_QUIET
  ERROR_VARIABLE errors
  TIMEOUT 300)
string(FIND "${errors}" "quilmarion: ${WORK}/data/${FILE}: " named)
if(EXPECT STREQUAL "stop")
  if(NOT result EQUAL 3 OR named EQUAL -1)
    message(FATAL_ERROR "${FILE} ${WAY}: the run ended with ${result}, not 3 with a line naming the file: ${errors}")
  endif()
elseif(NOT result EQUAL 0 OR NOT errors MATCHES "quit after --frames ${FRAMES}")
  message(FATAL_ERROR "${FILE} ${WAY}: the run ended with ${result}, not 0 at the frame limit: ${errors}")
elseif(EXPECT STREQUAL "said" AND named EQUAL -1)
  message(FATAL_ERROR "${FILE} ${WAY}: no line names the file: ${errors}")
elseif(EXPECT STREQUAL "title")
  set(title -1)
  if(NOT named EQUAL -1)
    string(SUBSTRING "${errors}" ${named} -1 after)
    string(FIND "${after}" ": scene title\n" title)
  endif()
  if(title EQUAL -1)
    message(FATAL_ERROR "${FILE} ${WAY}: the run did not name the file and go back to the title: ${errors}")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
