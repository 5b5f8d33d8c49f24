# What the scripts that run the program on the generator's sample data share.

# Writes the sample data into the folder with the generator, or fails.
function(write_sample_data generator folder)
  execute_process(COMMAND "${generator}" "${folder}" RESULT_VARIABLE written ERROR_VARIABLE errors)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "the generator ended with ${written}: ${errors}")
  endif()
endfunction()

# The settings file of a first run in the save folder HOME/OSTREL/Quilmarion,
# a 640 x 480 window and the "byte=value" words given.
function(first_run_settings generator home)
  file(MAKE_DIRECTORY "${home}/OSTREL/Quilmarion")
  execute_process(COMMAND "${generator}" --settings "${home}/OSTREL/Quilmarion/systemdata.dat" 640 480 ${ARGN}
                  RESULT_VARIABLE written ERROR_VARIABLE errors)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "the settings were not written: ${errors}")
  endif()
endfunction()

# Ends the script as a skipped test, saying why, when the run's error output
# tells that no OpenGL 4.5 context could be had.
macro(skip_without_gl errors work)
  string(FIND "${errors}" "gl: no OpenGL 4.5 context" gl_missing)
  if(NOT gl_missing EQUAL -1)
    file(REMOVE_RECURSE "${work}")
    message("SKIPPED: no OpenGL 4.5 context here: ${errors}")
    return()
  endif()
endmacro()

# Writes the sample data into WORK/data afresh and runs the program headless
# on the sample's input for at most the frames given, with XDG_DATA_HOME in
# WORK and any further environment words; the run must end with 0 having
# reached the game scene. Its error output goes to the variable named, its
# standard output to that name with "_output" added.
function(run_sample_input generator program work input frames out_errors)
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  write_sample_data("${generator}" "${work}/data")
  # With FIRST_RUN_SETTINGS ("byte=value,..."), the run starts from a first
  # run's settings with those words.
  if(DEFINED FIRST_RUN_SETTINGS)
    string(REPLACE "," ";" words "${FIRST_RUN_SETTINGS}")
    first_run_settings("${generator}" "${work}" ${words})
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_HOME=${work}" ${ARGN}
            "${program}" --headless --data "${work}/data" --input "${work}/data/${input}" --frames ${frames} nlc
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
  set(${out_errors}_output "${output}" PARENT_SCOPE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "quilmarion ended with ${result}: ${errors}")
  endif()
  if(NOT errors MATCHES "quilmarion: frame [0-9]+: scene game\n")
    message(FATAL_ERROR "the run did not reach the game scene: ${errors}")
  endif()
  set(${out_errors} "${errors}" PARENT_SCOPE)
endfunction()

# Ends the script as a skipped test, saying why, when no virtual X display
# can be started (xvfb-run, Xvfb and xauth); else XVFB_RUN names xvfb-run.
macro(skip_without_xvfb)
  find_program(XVFB_RUN xvfb-run)
  find_program(XVFB Xvfb)
  find_program(XAUTH xauth)
  if(NOT XVFB_RUN OR NOT XVFB OR NOT XAUTH)
    message("SKIPPED: no virtual X display here (xvfb-run, Xvfb and xauth; tools/install-deps --desktop installs them)")
    return()
  endif()
endmacro()
