# What the scripts that run the program on the generator's sample data share.

# Writes the sample data into the folder with the generator, or fails.
function(write_sample_data generator folder)
  execute_process(COMMAND "${generator}" "${folder}" RESULT_VARIABLE written ERROR_VARIABLE errors)
  if(NOT written EQUAL 0)
    message(FATAL_ERROR "the generator ended with ${written}: ${errors}")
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
