# Fails when code under tree/ calls one of the exported functions: inside
# the library an export's argument checks would run a second time, and on
# Windows the call would go through the __stdcall entry. The one call
# allowed is an export's to its own Ex form, inside its definition
# (ZoTreeNextPage calling ZoTreeNextPageEx). Reports file:line of each call.
#   cmake [-DTREE=<dir>] [-DLIST=<exports.list>] -P check_internal_calls.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/exports.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/code_lines.cmake)
if(NOT TREE)
  get_filename_component(TREE ${CMAKE_CURRENT_LIST_DIR}/../tree ABSOLUTE)
endif()
if(NOT LIST)
  set(LIST ${TREE}/exports.list)
endif()
wvtreen_read_exports(${LIST} exports ordinals args)
if(NOT exports)
  message(FATAL_ERROR "no exports read from ${LIST}")
endif()
get_filename_component(base ${TREE} DIRECTORY)

# Tokens in their order on a line: the name an export is defined or declared
# under (after ZOTREE_CALL, or on the next line after it), any other name
# followed by "(", and braces and semicolons, which tell where a
# definition's body starts and ends.
set(token "ZOTREE_CALL[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(|ZOTREE_CALL|[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(|[{}${WVTREEN_SEMI}]")

set(found 0)
set(files_read 0)
wvtreen_tree_sources(${TREE} files)
foreach(file IN LISTS files)
  math(EXPR files_read "${files_read} + 1")
  file(RELATIVE_PATH where ${base} ${file})
  wvtreen_code_lines(${file} lines)
  set(depth 0)
  set(pending "") # an export declared, its body not yet open
  set(declarator OFF) # ZOTREE_CALL seen, the name still to come
  set(inside "") # the export whose body this is
  set(inside_depth 0)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "[{}(${WVTREEN_SEMI}]|ZOTREE_CALL")
      continue()
    endif()
    string(REGEX MATCHALL "${token}" tokens "${line}")
    foreach(t IN LISTS tokens)
      if(declarator AND t MATCHES "^[A-Za-z_]")
        string(REGEX REPLACE "[ \t]*\\($" "" pending "${t}")
        set(declarator OFF)
        continue()
      endif()
      set(declarator OFF)
      if(t STREQUAL "{")
        math(EXPR depth "${depth} + 1")
        if(pending)
          set(inside ${pending})
          set(inside_depth ${depth})
          set(pending "")
        endif()
      elseif(t STREQUAL "}")
        if(inside AND depth EQUAL inside_depth)
          set(inside "")
        endif()
        math(EXPR depth "${depth} - 1")
      elseif(t STREQUAL WVTREEN_SEMI)
        set(pending "") # a declaration only
      elseif(t MATCHES "^ZOTREE_CALL[ \t]+([A-Za-z0-9_]+)")
        set(pending ${CMAKE_MATCH_1})
      elseif(t STREQUAL "ZOTREE_CALL")
        set(declarator ON)
      else()
        string(REGEX REPLACE "[ \t]*\\($" "" name "${t}")
        if(name IN_LIST exports AND NOT (inside AND name STREQUAL "${inside}Ex"))
          if(inside)
            message("${where}:${number}: ${name} called in ${inside}")
          else()
            message("${where}:${number}: ${name} called")
          endif()
          math(EXPR found "${found} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

wvtreen_check_verdict(${TREE} ${files_read} ${found}
  "calls of exported functions inside the library; call the internal function that the export wraps instead"
  "no exported function called inside the library")
