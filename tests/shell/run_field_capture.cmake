# Runs the program on the generator's sample data, headless but drawn by the
# OpenGL device on Mesa's llvmpipe (surfaceless EGL), and keeps one frame of
# each run (KESTROVA_GL_CAPTURE with KESTROVA_GL_CAPTURE_AT): "walk.input"
# twenty polls into the leader's walk, drawn without the HDR pass (the
# scene straight to the screen), and "fight_one_monster.input" as the
# leader closes on the monster, drawn through the HDR pass. Each run starts from
# a first run's settings with a 640 x 480 window (a 640 x 360 picture
# between two bars), no shadow maps and linear texture filtering (the
# software renderer's anisotropic filtering costs more than all the rest),
# which keeps the renderer's work small. In each kept frame the floor's
# green tiles cover most of the picture below its middle (above the HUD), the leader's blue stands at the
# middle of the screen and the minimap's green arrow at the middle of its
# disc; the villager's yellow, west of the leader's way north, stands left of
# the middle (a mirror image would put it right), and its light brightens
# nothing in the black beyond the room's west wall; in the fight the
# monster's red is there too. The device must refuse
# no shader. Where no OpenGL 4.5 context can be had, the run says so and
# the test is skipped.
#   cmake -DGENERATOR=<quilmarion-sample-data> -DPROGRAM=<quilmarion>
#         -DWORK=<folder> -P run_field_capture.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")

# Runs the input for the frames, keeping the frame `at` as WORK/<name>-<at>.ppm;
# the settings bytes given (offset=value) are written over a first run's.
# Settings byte 15 is the texture filter (2 linear), byte 23 the HDR pass,
# byte 28 the shadow maps.
function(capture name input frames at)
  set(home "${WORK}/${name}")
  first_run_settings("${GENERATOR}" "${home}" ${ARGN})
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${home}" KESTROVA_GPU=gl LIBGL_ALWAYS_SOFTWARE=1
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
# the 16:9 picture's width and height in hundredths, within the bars) are of
# the colour kind: "floor" green, "leader" blue, "monster" red, "arrow"
# the minimap's pure green, "villager" the walker's yellow coat or "lit"
# anything not black.
function(count_colour picture kind x0 y0 x1 y1 step out_count out_total)
  file(READ "${picture}" header LIMIT 32)
  if(NOT header MATCHES "^P6\n([0-9]+) ([0-9]+)\n255\n")
    message(FATAL_ERROR "${picture} is no binary PPM picture")
  endif()
  set(width ${CMAKE_MATCH_1})
  set(height ${CMAKE_MATCH_2})
  string(LENGTH "P6\n${width} ${height}\n255\n" header_bytes)
  # The picture keeps 16:9 in a taller window, between bars above and below.
  math(EXPR picture_height "${width} * 9 / 16")
  set(bar 0)
  if(picture_height LESS height)
    math(EXPR bar "(${height} - ${picture_height}) / 2")
  else()
    set(picture_height ${height})
  endif()
  math(EXPR first_row "${bar} + ${y0} * ${picture_height} / 100")
  math(EXPR last_row "${bar} + ${y1} * ${picture_height} / 100 - 1")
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
        # Green over blue, and no less than red: the tiles a character's
        # light turns yellow still count.
        math(EXPR a "${g} - ${r} + 11")
        math(EXPR c "${g} - ${b} - 40")
      elseif(kind STREQUAL "leader")
        # Blue over red, and no less than green: a hit's glow paling it
        # still counts.
        math(EXPR a "${b} - ${r} - 40")
        math(EXPR c "${b} - ${g} + 1")
      elseif(kind STREQUAL "villager")
        # Red and green both bright and near each other, hardly any blue:
        # neither the floor, the bricks nor the skin.
        math(EXPR a "${g} - ${r} + 80")
        set(c 0)
        if(r GREATER 150 AND g GREATER 150 AND b LESS 90)
          set(c 1)
        endif()
      elseif(kind STREQUAL "lit")
        # Anything brighter than the black beyond the map's edges.
        math(EXPR a "${r} + ${g} + ${b} - 48")
        set(c 1)
      elseif(kind STREQUAL "arrow")
        # Green with hardly any red or blue: no floor tile is so pure.
        math(EXPR a "${g} - ${r} - 150")
        math(EXPR c "${g} - ${b} - 150")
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
# leader with its foe, a little off the middle), and the leader's arrow on
# the minimap, whose disc stands round (876, 83) of the 960 x 540 layout.
function(check_field picture)
  count_colour("${picture}" floor 0 50 100 78 6 floor total)
  math(EXPR share "${floor} * 100 / ${total}")
  message("${picture}: floor ${share}% of the lower half")
  if(share LESS 55)
    message(FATAL_ERROR "${picture}: the floor covers ${share}% of the lower half, not most of it")
  endif()
  count_colour("${picture}" leader 30 25 70 75 3 leader total)
  message("${picture}: ${leader} of ${total} pixels of the middle are the leader's")
  if(leader LESS 30)
    message(FATAL_ERROR "${picture}: the leader's colour is not at the middle of the screen (${leader} pixels)")
  endif()
  # The camera looks north along the leader's way; the villager stands
  # west of it.
  count_colour("${picture}" villager 0 5 48 78 3 west total)
  count_colour("${picture}" villager 52 5 100 78 3 east total)
  message("${picture}: the villager's colour ${west} pixels left of the middle, ${east} right of it")
  if(west LESS 30 OR east GREATER 20)
    message(FATAL_ERROR "${picture}: the villager west of the leader is not left of the middle (${west} left, ${east} right): a mirrored view?")
  endif()
  count_colour("${picture}" arrow 89 12 94 19 1 arrow total)
  message("${picture}: ${arrow} of ${total} pixels of the minimap's middle are its arrow's")
  if(arrow LESS 3)
    message(FATAL_ERROR "${picture}: the minimap shows no leader's arrow (${arrow} pixels)")
  endif()
endfunction()

set(skipped TRUE)
capture(walk walk.input 171 170 15=2 23=0 28=0)
if(skipped)
  return()
endif()
check_field("${WORK}/walk-170.ppm")
# The villager's light lies over the room's west wall; beyond the wall
# (the top left of the picture) nothing is drawn, so its volume must
# brighten nothing there.
count_colour("${WORK}/walk-170.ppm" lit 0 6 14 30 1 lit total)
message("walk: ${lit} of ${total} pixels beyond the west wall are lit")
if(lit GREATER 0)
  message(FATAL_ERROR "the villager's light volume shows beyond the west wall, where no surface is (${lit} pixels)")
endif()

capture(fight fight_one_monster.input 201 200 15=2 28=0)
check_field("${WORK}/fight-200.ppm")
count_colour("${WORK}/fight-200.ppm" monster 0 5 100 78 3 red total)
message("fight: ${red} of ${total} pixels are the monster's")
if(red LESS 20)
  message(FATAL_ERROR "the monster's colour is not in the fight (${red} pixels)")
endif()
file(REMOVE_RECURSE "${WORK}")
