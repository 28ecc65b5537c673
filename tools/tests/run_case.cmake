# Runs one case of the tool and compares what it did with the expected file.
#   TOOL, WORK      the tool and the directory it runs in
#   ARGS            its arguments, separated by "|"
#   EXPECTED        file holding standard output, then "--- stderr" and the
#                   errors when there are any, then "--- exit N"
#   MATCH           instead of EXPECTED: a regular expression that standard
#                   output must match, with exit status 0 and no errors
#   OUTPUT_IS       instead of EXPECTED: a file that standard output must
#                   equal, with exit status 0 and no errors
#   SAME            optional "produced=expected" pairs of files, separated
#                   by "|", that must be equal after the run
#   ABSENT          optional file that must not exist after the run
# With the environment variable WVTREE_UPDATE_EXPECTED set, the EXPECTED
# file is rewritten from the run instead and the case fails, so that a run
# that rewrote files never passes; review the difference before committing
# it.
string(REPLACE "|" ";" args "${ARGS}")
if(ABSENT)
  file(REMOVE ${WORK}/${ABSENT})
endif()
execute_process(COMMAND ${TOOL} ${args} WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

if(OUTPUT_IS)
  file(READ ${OUTPUT_IS} wanted)
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "" OR NOT out STREQUAL wanted)
    message(FATAL_ERROR "exit ${status}, errors:\n${err}\noutput differs from ${OUTPUT_IS}:\n${out}")
  endif()
elseif(MATCH)
  if(NOT status STREQUAL "0" OR NOT err STREQUAL "" OR NOT out MATCHES "${MATCH}")
    message(FATAL_ERROR "exit ${status}, errors:\n${err}\noutput does not match '${MATCH}':\n${out}")
  endif()
else()
  set(actual "${out}")
  if(NOT err STREQUAL "")
    string(APPEND actual "--- stderr\n${err}")
  endif()
  string(APPEND actual "--- exit ${status}\n")
  if(DEFINED ENV{WVTREE_UPDATE_EXPECTED})
    file(WRITE ${EXPECTED} "${actual}")
    message(FATAL_ERROR "rewrote ${EXPECTED} (WVTREE_UPDATE_EXPECTED is set); review it and run again without")
  else()
    file(READ ${EXPECTED} expected)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "wvtree ${ARGS}\n--- expected:\n${expected}--- actual:\n${actual}")
    endif()
  endif()
endif()

if(SAME)
  string(REPLACE "|" ";" pairs "${SAME}")
  foreach(pair IN LISTS pairs)
    string(REPLACE "=" ";" files "${pair}")
    list(GET files 0 produced)
    list(GET files 1 wanted)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${produced} ${wanted} RESULT_VARIABLE differ)
    if(differ)
      message(FATAL_ERROR "${produced} differs from ${wanted}")
    endif()
  endforeach()
endif()
if(ABSENT AND EXISTS ${WORK}/${ABSENT})
  message(FATAL_ERROR "${ABSENT} was written")
endif()
