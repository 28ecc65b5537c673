# Reads the export table of DLL with objdump -p and compares it with the
# export list: every listed name under its ordinal, and no other entry, named
# or by ordinal only. Also checks that the DLL imports no runtime DLL of the
# toolchain (libgcc, libstdc++, winpthread are linked in).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/exports.cmake)
wvtreen_read_exports(${LIST} names ordinals args)
set(expected)
foreach(name ordinal IN ZIP_LISTS names ordinals)
  list(APPEND expected "${ordinal} ${name}")
endforeach()
list(SORT expected)
set(expected_ordinals ${ordinals})
list(SORT expected_ordinals COMPARE NATURAL)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
if(NOT out MATCHES "\nOrdinal Base[ \t]+([0-9]+)\n")
  message(FATAL_ERROR "${DLL} has no export table")
endif()
set(base ${CMAKE_MATCH_1})

# Address table rows: "[   3] +base[  83] 2f20 Export RVA"; the ordinal is
# the bracket after +base.
string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] [0-9a-f]+ [A-Za-z]+ RVA" rows "${out}")
set(address_ordinals)
foreach(row IN LISTS rows)
  string(REGEX MATCH "\\[ *([0-9]+)\\]" _ "${row}")
  list(APPEND address_ordinals ${CMAKE_MATCH_1})
endforeach()
list(SORT address_ordinals COMPARE NATURAL)

# Name table rows follow "[Ordinal/Name Pointer] Table": "[  90] Name", the
# bracket holding the ordinal less the base.
string(FIND "${out}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DLL} has no name table")
endif()
string(SUBSTRING "${out}" ${at} -1 tail)
string(REGEX MATCH "Table\n(([ \t]+\\[ *[0-9]+\\] [^\n]+\n)*)" _ "${tail}")
string(REGEX MATCHALL "[^\n]+" rows "${CMAKE_MATCH_1}")
set(found)
foreach(row IN LISTS rows)
  string(REGEX MATCH "\\[ *([0-9]+)\\] ([^ ]+)$" _ "${row}")
  math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
  list(APPEND found "${ordinal} ${CMAKE_MATCH_2}")
endforeach()
list(SORT found)

if(NOT found STREQUAL expected OR NOT address_ordinals STREQUAL expected_ordinals)
  set(missing ${expected})
  if(found)
    list(REMOVE_ITEM missing ${found})
  endif()
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  message(FATAL_ERROR "export table differs from the list\n  missing: ${missing}\n  extra: ${extra}\n"
    "  ordinals in the address table: ${address_ordinals}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${out}")
string(REPLACE "DLL Name: " "" imports "${imports}")
set(runtime_dlls ${imports})
list(FILTER runtime_dlls INCLUDE REGEX "^lib")
if(runtime_dlls)
  message(FATAL_ERROR "${DLL} needs toolchain runtime DLLs: ${runtime_dlls}")
endif()

list(LENGTH expected n)
message(STATUS "imports only ${imports}")
message(STATUS "export table matches the list (${n} names with their ordinals)")
