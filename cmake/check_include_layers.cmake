# Fails when a file under tree/ includes a header of a higher layer, or when
# modules include each other in a circle. The folders are layers, lowest
# first:
#   platform, resources   system services; the status texts
#   store                 the handle, the node table, records, node access,
#                         child lists, the pool, counts, flags, notifications
#   position              counts and positions
#   navigate              walks
#   edit                  changes to the tree
#   persist               streams and text
# A file may include its own layer and lower ones, and the public headers.
# A module is a header and its source (store/record.h, store/record.cpp);
# within a layer too, no module may reach itself again through includes.
# The tree handle (store/handle) is left out of that: its making and
# teardown reach every module that keeps memory for a tree.
# Reports file:line of each include that points up, any file or included
# header in a folder that is not a layer, and each circle of modules.
#   cmake [-DTREE=<dir>] -P check_include_layers.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/code_lines.cmake)
if(NOT TREE)
  get_filename_component(TREE ${CMAKE_CURRENT_LIST_DIR}/../tree ABSOLUTE)
endif()
get_filename_component(TREE ${TREE} ABSOLUTE)
get_filename_component(base ${TREE} DIRECTORY)

set(rank_platform 0)
set(rank_resources 0)
set(rank_store 1)
set(rank_position 2)
set(rank_navigate 3)
set(rank_edit 4)
set(rank_persist 5)

# The layer of a path under TREE: its first folder ("" when the path lies
# outside TREE or directly in it).
function(layer_of path out)
  file(RELATIVE_PATH rel ${TREE} ${path})
  set(layer "")
  if(NOT rel MATCHES "^\\.\\./" AND rel MATCHES "^([^/]+)/")
    set(layer ${CMAKE_MATCH_1})
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

# The module of a path under TREE: its path without the extension.
function(module_of path out)
  file(RELATIVE_PATH rel ${TREE} ${path})
  string(REGEX REPLACE "\\.[^./]*$" "" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()
set(kHandle store/handle)

# The shortest circle of includes (deps_<module>) from start back to start,
# start first and last; empty when there is none.
function(circle_through start out)
  set(queue ${deps_${start}})
  set(visited ${queue})
  foreach(next IN LISTS queue)
    set(from_${next} ${start})
  endforeach()
  set(circle "")
  while(queue)
    list(POP_FRONT queue at)
    if(at STREQUAL start)
      set(circle ${start})
      set(step ${from_${start}})
      while(NOT step STREQUAL start)
        list(PREPEND circle ${step})
        set(step ${from_${step}})
      endwhile()
      list(PREPEND circle ${start})
      break()
    endif()
    foreach(next IN LISTS deps_${at})
      if(NOT next IN_LIST visited)
        list(APPEND visited ${next})
        set(from_${next} ${at})
        list(APPEND queue ${next})
      endif()
    endforeach()
  endwhile()
  set(${out} "${circle}" PARENT_SCOPE)
endfunction()

set(found 0)
set(files_read 0)
set(modules "")
wvtreen_tree_sources(${TREE} files)
foreach(file IN LISTS files)
  math(EXPR files_read "${files_read} + 1")
  file(RELATIVE_PATH where ${base} ${file})
  get_filename_component(dir ${file} DIRECTORY)
  layer_of(${file} own)
  if(NOT DEFINED rank_${own})
    message("${where}: not in one of the layers")
    math(EXPR found "${found} + 1")
    continue()
  endif()
  wvtreen_code_lines(${file} lines)
  module_of(${file} from)
  list(APPEND modules ${from})
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
      continue()
    endif()
    set(quote "${CMAKE_MATCH_1}")
    set(name ${CMAKE_MATCH_2})
    # As the compiler looks: "..." beside the including file first, then
    # from the top of the tree (its include path).
    if(quote STREQUAL "\"" AND (EXISTS ${dir}/${name} OR name MATCHES "^\\.\\.?/"))
      get_filename_component(header ${dir}/${name} ABSOLUTE)
    else()
      get_filename_component(header ${TREE}/${name} ABSOLUTE)
    endif()
    layer_of(${header} layer)
    if(layer STREQUAL "" OR (NOT DEFINED rank_${layer} AND NOT IS_DIRECTORY ${TREE}/${layer}))
      continue() # a public or system header
    endif()
    if(NOT DEFINED rank_${layer})
      message("${where}:${number}: includes ${name}, which is not in one of the layers")
      math(EXPR found "${found} + 1")
    elseif(rank_${layer} GREATER rank_${own})
      message("${where}:${number}: ${own} includes ${name} of the higher layer ${layer}")
      math(EXPR found "${found} + 1")
    else()
      module_of(${header} to)
      if(NOT to STREQUAL from AND NOT from STREQUAL kHandle AND NOT to STREQUAL kHandle)
        list(APPEND deps_${from} ${to})
      endif()
    endif()
  endforeach()
endforeach()

# Each circle of modules, once: the shortest way from a module back to it.
list(REMOVE_DUPLICATES modules)
list(SORT modules)
set(in_circle "")
foreach(module IN LISTS modules)
  if(module IN_LIST in_circle)
    continue()
  endif()
  circle_through(${module} circle)
  if(circle)
    list(APPEND in_circle ${circle})
    list(JOIN circle " -> " shown)
    message("tree/${module}: modules include each other: ${shown}")
    math(EXPR found "${found} + 1")
  endif()
endforeach()

wvtreen_check_verdict(${TREE} ${files_read} ${found}
  "includes up the layers, files outside them or circles of modules"
  "every include points down the layers, and no modules include each other in a circle")
