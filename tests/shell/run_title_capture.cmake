# Runs the program on the generator's sample data in a window of a virtual X
# display (Xvfb through xvfb-run), drawn with OpenGL, with the data's
# scripted quit, and has the gl device keep what the window showed last
# (KESTROVA_GL_CAPTURE): the title at full brightness with the cursor on
# Quit. In that picture the rows through the middle of the three menu
# labels and of the title model's logo must cross from ground to ink and
# back several times: words, not blank boxes or bars. Where no virtual
# display or no OpenGL 4.5 context can be had, the run says so and the test
# is skipped.
#   cmake -DPROGRAM=<quilmarion> -DGENERATOR=<quilmarion-sample-data>
#         -DWORK=<folder> -P run_title_capture.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
skip_without_xvfb()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${GENERATOR}" "${WORK}/data")
set(picture "${WORK}/title.ppm")
execute_process(
  COMMAND "${XVFB_RUN}" -a -s "-screen 0 1920x1080x24"
          "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" KESTROVA_AUDIO=none LIBGL_ALWAYS_SOFTWARE=1
          "KESTROVA_GL_CAPTURE=${picture}"
          "${PROGRAM}" --data "${WORK}/data" --input "${WORK}/data/title_quit.input" nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
skip_without_gl("${errors}" "${WORK}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion under xvfb-run ended with ${result}: ${errors}")
endif()
if(NOT EXISTS "${picture}")
  message(FATAL_ERROR "no capture of the window: ${errors}")
endif()

# The header: "P6", width, height, 255, each followed by one blank.
file(READ "${picture}" header LIMIT 32)
if(NOT header MATCHES "^P6\n([0-9]+) ([0-9]+)\n255\n")
  message(FATAL_ERROR "the capture is no binary PPM picture")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})
string(LENGTH "P6\n${width} ${height}\n255\n" header_bytes)
if(NOT width EQUAL 1600 OR NOT height EQUAL 900)
  message(FATAL_ERROR "the window showed ${width} x ${height}, not the first run's 1600 x 900")
endif()

# How often the row y from x0 to x1 (480 x 270 screen units) crosses the
# brightness half way between its darkest and its brightest pixel.
function(count_crossings x0 x1 y out)
  math(EXPR row "(${y} * ${height} * 2 + ${height}) / 540")
  math(EXPR first "${x0} * ${width} / 480")
  math(EXPR last "${x1} * ${width} / 480")
  if(last GREATER width)
    set(last ${width})
  endif()
  math(EXPR offset "${header_bytes} + (${row} * ${width} + ${first}) * 3")
  math(EXPR bytes "(${last} - ${first}) * 3")
  file(READ "${picture}" hex OFFSET ${offset} LIMIT ${bytes} HEX)
  math(EXPR pixels "${last} - ${first} - 1")
  set(values "")
  set(low 766)
  set(high -1)
  foreach(i RANGE ${pixels})
    math(EXPR at "${i} * 6")
    string(SUBSTRING "${hex}" ${at} 2 r)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${hex}" ${at} 2 g)
    math(EXPR at "${at} + 2")
    string(SUBSTRING "${hex}" ${at} 2 b)
    math(EXPR v "0x${r} + 0x${g} + 0x${b}")
    list(APPEND values ${v})
    if(v LESS low)
      set(low ${v})
    endif()
    if(v GREATER high)
      set(high ${v})
    endif()
  endforeach()
  math(EXPR middle "(${low} + ${high}) / 2")
  set(crossings 0)
  set(above "")
  if(high GREATER low)
    foreach(v IN LISTS values)
      if(v GREATER middle)
        set(now 1)
      else()
        set(now 0)
      endif()
      if(NOT above STREQUAL "" AND NOT now EQUAL above)
        math(EXPR crossings "${crossings} + 1")
      endif()
      set(above ${now})
    endforeach()
  endif()
  set(${out} ${crossings} PARENT_SCOPE)
endfunction()

# The labels' boxes (the chosen Quit flush with the list's edge at 358, the
# others 8 units further right), each row through the middle of its capitals
# and inside its plate, which fades to black before the screen's edge; and
# the logo's row through the middle of its letters.
set(areas
    "New Game|370|466|151"
    "Continue|370|466|199"
    "Quit|360|466|247"
    "the logo|80|400|62")
foreach(area IN LISTS areas)
  string(REPLACE "|" ";" parts "${area}")
  list(GET parts 0 name)
  list(GET parts 1 x0)
  list(GET parts 2 x1)
  list(GET parts 3 y)
  count_crossings(${x0} ${x1} ${y} crossings)
  if(crossings LESS 6)
    message(FATAL_ERROR "the row through ${name} at y ${y} crosses its half brightness ${crossings} times: no word is drawn there")
  endif()
  message("${name}: ${crossings} crossings")
endforeach()
file(REMOVE_RECURSE "${WORK}")
