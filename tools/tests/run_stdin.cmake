# wvtree with standard input and output: builds a stream from small.outline
# read on standard input and writes it to standard output, where a second
# run shows it from standard input. Both must exit with 0 and write no
# errors, and the output must equal EXPECTED.
#   cmake -DTOOL -DWORK -DEXPECTED -P run_stdin.cmake
execute_process(COMMAND ${TOOL} build - -o -
  COMMAND ${TOOL} show - --titles small.wvt.titles --range 0 9999 --top Roots
  WORKING_DIRECTORY ${WORK} INPUT_FILE ${WORK}/small.outline
  RESULTS_VARIABLE statuses OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} wanted)
if(NOT statuses STREQUAL "0;0" OR NOT err STREQUAL "" OR NOT out STREQUAL wanted)
  message(FATAL_ERROR "exit statuses ${statuses} (build, show), errors:\n${err}\n--- expected:\n${wanted}--- actual:\n${out}")
endif()
