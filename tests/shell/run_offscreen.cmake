# Runs the program on the sample data in an SDL window of the offscreen video
# driver, drawn by the gl gpu backend on llvmpipe, with the data's scripted
# input: it reaches the title and quits from its menu. It must end with 0 by
# itself, the device refusing no shader and linking every program it drew
# with. A sanitized build fails the run on any leak. Where no OpenGL 4.5
# context can be had, the run says so and the test is skipped.
#   cmake -DPROGRAM=<quilmarion> -DSAMPLE_DATA=<quilmarion-sample-data>
#         -DWORK=<folder> -P run_offscreen.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sample_run.cmake)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
write_sample_data("${SAMPLE_DATA}" "${WORK}/data")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${WORK}" SDL_VIDEODRIVER=offscreen KESTROVA_WINDOW=sdl2
          KESTROVA_GPU=gl KESTROVA_INPUT=headless KESTROVA_AUDIO=headless LIBGL_ALWAYS_SOFTWARE=1
          KESTROVA_GL_DEBUG=1
          "${PROGRAM}" --data "${WORK}/data" --input "${WORK}/data/title_quit.input" nlc
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
skip_without_gl("${errors}" "${WORK}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
endif()
string(FIND "${errors}" "gl:" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the gl device complained: ${errors}")
endif()
file(REMOVE_RECURSE "${WORK}")
