# Runs one example and compares its whole standard output with the expected
# file; the example must also exit with 0 and write no errors.
#   cmake -DPROGRAM=<example> -DEXPECTED=<file> -P run_example.cmake
execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} wanted)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} exited with ${status}\n--- errors:\n${err}--- output:\n${out}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} wrote errors:\n${err}")
endif()
if(NOT out STREQUAL wanted)
  message(FATAL_ERROR "${PROGRAM}: output differs from ${EXPECTED}\n--- expected:\n${wanted}--- actual:\n${out}")
endif()
