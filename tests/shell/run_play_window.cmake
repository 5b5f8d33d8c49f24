# Plays the generator's sample data in a window of a virtual X display
# (Xvfb through xvfb-run), drawn with OpenGL on the software renderer, from a
# first run's settings with a 640 x 480 window, no shadow maps, linear
# texture filtering and no HDR pass (the light settings that keep llvmpipe's
# work small). A window keeps time by the clock, so the checks ask only what
# every pace of play gives:
# - "chest_and_talk.input": the slime attacks the leader, who fells it; the
#   save the input ends with holds the leader's HP below its 120, the kill's
#   reward (experience above 0) and the opened chest. The window's last
#   frame, back in play after the save with the leader in the corner beside
#   the walker (walls end each walk at any pace), shows the walker standing:
#   villager_stands.py finds its hat over its yellow coat.
# - "boss_fight.input": the golem of the arena falls; the save holds the
#   two flags its death event sets.
# Where no virtual display or no OpenGL 4.5 context can be had, the run says
# so and the test is skipped.
# With HEADLESS given, "chest_and_talk.input" alone runs headless with the
# same save checks, from a first run's settings with the bytes HEADLESS lists
# ("10=0": 30 frames a second, one tick a frame), or from none ("none": the
# program's defaults, 60 frames a second, half a tick a frame).
#   cmake -DPROGRAM=<quilmarion> -DGENERATOR=<quilmarion-sample-data>
#         -DWORK=<folder> [-DHEADLESS=<byte=value,...>|none] -P run_play_window.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
if(NOT DEFINED HEADLESS)
  skip_without_xvfb()
endif()
# The chest input's length, kChestTalkFrames of the sample inputs.
set(chest_frames 2920)

# Runs the input in a window for the frames; its save folder is WORK/<name>.
function(play name input frames)
  set(home "${WORK}/${name}")
  first_run_settings("${GENERATOR}" "${home}" 15=2 23=0 28=0)
  execute_process(
    COMMAND "${XVFB_RUN}" -a -s "-screen 0 1280x720x24"
            "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${home}" KESTROVA_AUDIO=none LIBGL_ALWAYS_SOFTWARE=1
            KESTROVA_MOVIE=ffmpeg "KESTROVA_GL_CAPTURE=${home}/last.ppm"
            "${PROGRAM}" --verbose --data "${WORK}/data" --input "${WORK}/data/${input}" --frames ${frames} nlc
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  skip_without_gl("${errors}" "${WORK}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "quilmarion in the window ended with ${result}: ${errors}")
  endif()
  if(NOT errors MATCHES "quit after --frames ${frames}")
    message(FATAL_ERROR "the run in the window did not end at the frame limit: ${errors}")
  endif()
  file(GLOB saves "${home}/OSTREL/Quilmarion/game/*/SAVEDATA.DAT")
  set(save "${saves}" PARENT_SCOPE)
  set(skipped FALSE PARENT_SCOPE)
endfunction()

# The save of the last run, which must be there.
function(saved_bytes offset size out)
  if(NOT EXISTS "${save}")
    message(FATAL_ERROR "the run left no save")
  endif()
  file(READ "${save}" held OFFSET ${offset} LIMIT ${size} HEX)
  set(${out} "${held}" PARENT_SCOPE)
endfunction()

# The leader's status in the save of the chest input: its HP at 12 of the
# image, its experience at 24; the money at 4236.
function(check_chest_save)
  saved_bytes(12 4 hp)
  saved_bytes(24 4 experience)
  saved_bytes(4236 4 money)
  message("chest_and_talk.input: HP ${hp}, experience ${experience}, money ${money}")
  if(hp STREQUAL "0000f042" OR hp STREQUAL "00000000")
    message(FATAL_ERROR "the leader's HP is ${hp} (120 is 0000f042): the slime's attacks did not hurt it")
  endif()
  # Every kill gives the party experience; its coins are a roll of the drop.
  if(experience STREQUAL "00000000")
    message(FATAL_ERROR "the felled slime gave the leader no experience (money ${money})")
  endif()
  # The chest's flag 600 (at 4452 + 4 x 600): opened, tried and emptied.
  saved_bytes(6852 4 chest)
  if(NOT chest STREQUAL "86003040")
    message(FATAL_ERROR "the chest was not opened: its flag is ${chest}")
  endif()
endfunction()

if(DEFINED HEADLESS)
  if(NOT HEADLESS STREQUAL "none")
    set(FIRST_RUN_SETTINGS "${HEADLESS}")
  endif()
  run_sample_input("${GENERATOR}" "${PROGRAM}" "${WORK}" chest_and_talk.input ${chest_frames} errors
                   KESTROVA_MOVIE=ffmpeg)
  if(NOT errors MATCHES "quit after --frames ${chest_frames}")
    message(FATAL_ERROR "the headless run did not end at the frame limit: ${errors}")
  endif()
  file(GLOB save "${WORK}/OSTREL/Quilmarion/game/*/SAVEDATA.DAT")
  check_chest_save()
  file(REMOVE_RECURSE "${WORK}")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")
set(skipped TRUE)
play(chest chest_and_talk.input ${chest_frames})
if(skipped)
  return()
endif()
check_chest_save()
# The window's last frame: the walker beside the leader stands.
find_program(PYTHON3 python3 REQUIRED)
execute_process(COMMAND "${PYTHON3}" "${CMAKE_CURRENT_LIST_DIR}/villager_stands.py" "${WORK}/chest/last.ppm"
                RESULT_VARIABLE stands OUTPUT_VARIABLE measured ERROR_VARIABLE measured)
message("chest_and_talk.input, last frame: ${measured}")
if(NOT stands EQUAL 0)
  message(FATAL_ERROR "the walker does not stand in the window's last frame (${WORK}/chest/last.ppm): ${measured}")
endif()

play(boss boss_fight.input 1790)
# The death event's flags 610 and 611.
saved_bytes(6892 8 death)
if(NOT death STREQUAL "0100000001000000")
  message(FATAL_ERROR "the golem did not fall in the window: its death flags are ${death}")
endif()
file(REMOVE_RECURSE "${WORK}")
