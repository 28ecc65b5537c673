# Runs one example and compares its whole standard output with the expected
# file; the example must also exit with 0 and write no errors.
#   cmake -DPROGRAM=<example> -DEXPECTED=<file> [-DEMULATOR=<a|b|...>] -P run_example.cmake
# EMULATOR runs a cross-built example (its words separated by "|"); the
# carriage returns of a Windows console's line ends are dropped.
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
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
