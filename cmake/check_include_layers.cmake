# Fails when a file under tree/ includes a header of a higher layer. The
# folders are layers, lowest first:
#   platform, resources   system services; the status texts
#   store                 nodes, the pool, the cache
#   position              counts and positions
#   navigate              walks
#   edit                  changes to the tree
#   persist               streams and text
# A file may include its own layer and lower ones, and the public headers.
# Reports file:line of each include that points up, and any file or
# included header in a folder that is not a layer.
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

set(found 0)
set(files_read 0)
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
    endif()
  endforeach()
endforeach()

wvtreen_check_verdict(${TREE} ${files_read} ${found} "includes up the layers or files outside them"
  "every include points down the layers")
