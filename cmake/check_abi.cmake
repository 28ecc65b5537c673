# The ABI of a shared library against a committed baseline, with
# libabigail (Debian: abigail-tools). MODE=write dumps the library's ABI
# into BASELINE (abidw: the functions it exports and the types of the
# public headers in HEADERS they reach, without machine paths); MODE=check
# dumps it again and compares (abidiff), failing on any change but added
# functions and variables, which every minor version may bring. abidiff's
# own incompatible-change bit is set only for a removed symbol: a changed
# parameter or structure field is an "ABI change", and breaks callers all
# the same, so the check runs with --no-added-syms and fails on either bit.
#   cmake -DMODE=write|check -DABIDW -DABIDIFF -DLIBRARY=<.so> -DHEADERS=<dir>
#     -DBASELINE=<.abi> [-DWORK=<dir for the new dump>] -P check_abi.cmake
cmake_minimum_required(VERSION 3.25)
set(abidw_options --no-corpus-path --no-comp-dir-path --no-show-locs --short-locs --no-elf-needed
  --headers-dir ${HEADERS} --drop-private-types)

function(dump out)
  execute_process(COMMAND ${ABIDW} ${abidw_options} --out-file ${out} ${LIBRARY}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "abidw ${LIBRARY} failed (${rc}):\n${err}")
  endif()
endfunction()

if(MODE STREQUAL "write")
  dump(${BASELINE})
  message(STATUS "wrote the ABI of ${LIBRARY} to ${BASELINE}")
  return()
elseif(NOT MODE STREQUAL "check")
  message(FATAL_ERROR "MODE must be write or check")
endif()

if(NOT EXISTS ${BASELINE})
  message(FATAL_ERROR "no ABI baseline ${BASELINE}")
endif()
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${LIBRARY} NAME)
set(current ${WORK}/${name}.abi)
dump(${current})
execute_process(COMMAND ${ABIDIFF} --no-added-syms ${BASELINE} ${current}
  RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE err)
# abidiff's status bits: 1 error, 2 usage error, 4 ABI change, 8 incompatible.
if(NOT rc MATCHES "^[0-9]+$" OR rc GREATER 15)
  message(FATAL_ERROR "abidiff did not run (${rc}):\n${err}")
endif()
math(EXPR failed "${rc} & 3")
if(failed)
  message(FATAL_ERROR "abidiff failed (${rc}):\n${err}${report}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${name}: the ABI changed against ${BASELINE} (abidiff status ${rc}):\n${report}")
endif()
# What was added passes; it is shown, for the changelog.
execute_process(COMMAND ${ABIDIFF} ${BASELINE} ${current} OUTPUT_VARIABLE report)
if(report MATCHES "([0-9]+) Added function")
  message(STATUS "${name}: ${CMAKE_MATCH_1} function(s) added since the baseline, nothing changed or removed")
  message(STATUS "${report}")
else()
  message(STATUS "${name}: the ABI of the baseline, unchanged")
endif()
