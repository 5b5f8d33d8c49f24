# Runs the program on the generator's sample data, headless but drawn by the
# OpenGL device on Mesa's llvmpipe (surfaceless EGL), on "walk.input" and
# "fight_one_monster.input", and keeps the frames named below
# (KESTROVA_GL_CAPTURE with KESTROVA_GL_CAPTURE_AT). In each kept frame of
# the field the floor's green tiles cover most of the picture below its
# middle (above the HUD), and the leader's blue stands at the middle of the
# screen; in the fight the monster's red is there too. The device must
# refuse no shader. Where no OpenGL 4.5 context can be had, the run says so
# and the test is skipped.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion>
#         -DWORK=<folder> -P run_field_capture.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")

# Runs the input for the frames, keeping the frame `at` as WORK/<name>-<at>.ppm.
function(capture name input frames at)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_GPU=gl LIBGL_ALWAYS_SOFTWARE=1
            KESTROVA_MOVIE=ffmpeg KESTROVA_GL_DEBUG=1 "KESTROVA_GL_CAPTURE=${WORK}/${name}.ppm"
            KESTROVA_GL_CAPTURE_AT=${at}
            "${PROGRAM}" --headless --data "${WORK}/data" --input "${WORK}/data/${input}" --frames ${frames} nlc
    RESULT_VARIABLE result
    ERROR_VARIABLE errors)
  skip_without_gl("${errors}" "${WORK}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
  endif()
  string(FIND "${errors}" "gl:" complaint)
  if(NOT complaint EQUAL -1)
    message(FATAL_ERROR "the gl device complained: ${errors}")
  endif()
  if(NOT EXISTS "${WORK}/${name}-${at}.ppm")
    message(FATAL_ERROR "no capture of frame ${at}: ${errors}")
  endif()
  set(skipped FALSE PARENT_SCOPE)
endfunction()

# How many of the pixels sampled every `step` pixels over the box (shares of
# the picture's width and height in hundredths) are of the colour kind:
# "floor" green, "leader" blue or "monster" red.
function(count_colour picture kind x0 y0 x1 y1 step out_count out_total)
  file(READ "${picture}" header LIMIT 32)
  if(NOT header MATCHES "^P6\n([0-9]+) ([0-9]+)\n255\n")
    message(FATAL_ERROR "${picture} is no binary PPM picture")
  endif()
  set(width ${CMAKE_MATCH_1})
  set(height ${CMAKE_MATCH_2})
  string(LENGTH "P6\n${width} ${height}\n255\n" header_bytes)
  math(EXPR first_row "${y0} * ${height} / 100")
  math(EXPR last_row "${y1} * ${height} / 100 - 1")
  math(EXPR first "${x0} * ${width} / 100")
  math(EXPR last "${x1} * ${width} / 100")
  math(EXPR bytes "(${last} - ${first}) * 3")
  set(count 0)
  set(total 0)
  foreach(row RANGE ${first_row} ${last_row} ${step})
    math(EXPR offset "${header_bytes} + (${row} * ${width} + ${first}) * 3")
    file(READ "${picture}" hex OFFSET ${offset} LIMIT ${bytes} HEX)
    math(EXPR end "${bytes} * 2 - 6")
    math(EXPR stride "${step} * 6")
    foreach(at RANGE 0 ${end} ${stride})
      string(SUBSTRING "${hex}" ${at} 6 rgb)
      string(SUBSTRING "${rgb}" 0 2 r)
      string(SUBSTRING "${rgb}" 2 2 g)
      string(SUBSTRING "${rgb}" 4 2 b)
      math(EXPR r "0x${r}")
      math(EXPR g "0x${g}")
      math(EXPR b "0x${b}")
      math(EXPR total "${total} + 1")
      # The kind's main channel must stand clear of both others.
      if(kind STREQUAL "floor")
        math(EXPR a "${g} - ${r} - 20")
        math(EXPR c "${g} - ${b} - 20")
      elseif(kind STREQUAL "leader")
        # Blue over red, and no less than green: a hit's glow paling it
        # still counts.
        math(EXPR a "${b} - ${r} - 40")
        math(EXPR c "${b} - ${g} + 1")
      else()
        math(EXPR a "${r} - ${g} - 70")
        math(EXPR c "${r} - ${b} - 70")
      endif()
      if(a GREATER 0 AND c GREATER 0)
        math(EXPR count "${count} + 1")
      endif()
    endforeach()
  endforeach()
  set(${out_count} ${count} PARENT_SCOPE)
  set(${out_total} ${total} PARENT_SCOPE)
endfunction()

# The field in a kept frame: the floor over most of the lower half (above
# the HUD), the leader about the middle (the fight's camera frames the
# leader with its foe, a little off the middle).
function(check_field picture)
  count_colour("${picture}" floor 0 50 100 78 12 floor total)
  math(EXPR share "${floor} * 100 / ${total}")
  message("${picture}: floor ${share}% of the lower half")
  if(share LESS 55)
    message(FATAL_ERROR "${picture}: the floor covers ${share}% of the lower half, not most of it")
  endif()
  count_colour("${picture}" leader 30 25 70 75 6 leader total)
  message("${picture}: ${leader} of ${total} pixels of the middle are the leader's")
  if(leader LESS 30)
    message(FATAL_ERROR "${picture}: the leader's colour is not at the middle of the screen (${leader} pixels)")
  endif()
endfunction()

set(skipped TRUE)
capture(walk walk.input 211 210)
if(skipped)
  return()
endif()
check_field("${WORK}/walk-210.ppm")

capture(fight fight_one_monster.input 341 340)
check_field("${WORK}/fight-340.ppm")
count_colour("${WORK}/fight-340.ppm" monster 0 5 100 78 6 red total)
message("fight: ${red} of ${total} pixels are the monster's")
if(red LESS 20)
  message(FATAL_ERROR "the monster's colour is not in the fight (${red} pixels)")
endif()
file(REMOVE_RECURSE "${WORK}")
