# Compares the dynamic symbols that LIBRARY defines with the export list and
# with the functions that the public HEADER declares (its WVTREEN_API
# declarations): a function declared but not exported, or exported but not
# declared, fails as a listed one that is missing does.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/exports.cmake)
wvtreen_read_exports(${LIST} names ordinals args)
wvtreen_read_native_exports(${LIST} native)
list(APPEND names ${native})
list(SORT names)
execute_process(COMMAND ${NM} -D --defined-only --extern-only ${LIBRARY}
  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  string(REGEX MATCH "[^ ]+$" sym "${line}")
  string(REGEX REPLACE "@.*" "" sym "${sym}")
  list(APPEND found ${sym})
endforeach()
list(REMOVE_DUPLICATES found)
list(SORT found)

# The names declared in the header: the identifier before the first "(" of
# each line that opens with WVTREEN_API.
file(STRINGS ${HEADER} api_lines REGEX "^WVTREEN_API ")
set(declared)
foreach(line IN LISTS api_lines)
  if(NOT line MATCHES "^WVTREEN_API ")
    continue() # the rest of a line cut at a semicolon
  endif()
  if(NOT line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
    message(FATAL_ERROR "${HEADER}: no function name on the declaration line\n  ${line}")
  endif()
  list(APPEND declared ${CMAKE_MATCH_1})
endforeach()
list(SORT declared)

# Prints what one set holds that the other does not; sets failed.
function(compare what_a a what_b b)
  set(only_a ${a})
  if(b)
    list(REMOVE_ITEM only_a ${b})
  endif()
  set(only_b ${b})
  if(a)
    list(REMOVE_ITEM only_b ${a})
  endif()
  if(only_a OR only_b)
    message("${what_a} and ${what_b} differ\n  only in ${what_a}: ${only_a}\n  only in ${what_b}: ${only_b}")
    set(failed ON PARENT_SCOPE)
  endif()
endfunction()

set(failed OFF)
compare("the export list" "${names}" "the library" "${found}")
compare("the header" "${declared}" "the library" "${found}")
if(failed)
  message(FATAL_ERROR "export set differs")
endif()
list(LENGTH found n)
message(STATUS "exported set matches the list and the header (${n} symbols)")
