# Helpers of the scripts that check installs and packages.

# Runs the command that follows what; stops, showing its output, when it
# fails. Its output (standard output and errors) is left in run_output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# Runs the README's C example, program, with the arguments that follow, and
# checks its whole output (line ends aside) and its exit status.
function(run_readme_example what program)
  execute_process(COMMAND ${ARGN} ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "page 2\npage 3\npage 4\n")
    message(FATAL_ERROR "${what}: exit ${rc}, printed:\n${out}${err}")
  endif()
  message(STATUS "${what}: the three pages, exit 0")
endfunction()

# Fails unless files a and b hold the same bytes.
function(expect_same_file a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${a} differs from ${b}")
  endif()
endfunction()
