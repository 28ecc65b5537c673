# Runs the source checks (check_internal_calls.cmake, check_include_layers.cmake)
# on small trees written into WORK: a clean one must pass, and each fault
# added to it must be reported at its file and line, with nothing else.
#   cmake -DWORK=<dir> -P check_sources_test.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<dir> -P check_sources_test.cmake")
endif()
set(calls_script ${CMAKE_CURRENT_LIST_DIR}/check_internal_calls.cmake)
set(layers_script ${CMAKE_CURRENT_LIST_DIR}/check_include_layers.cmake)
set(failures 0)

# A tree that breaks no rule, with what could fool a check: names of
# exports in comments and strings, braces in literals, declarations, an
# export calling its Ex form (once with the name on the line after
# ZOTREE_CALL), includes in comments, and includes of the own layer, lower
# layers, public and system headers.
function(write_clean_tree tree)
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/exports.list [==[
# ordinal name arguments
1 ZoTreeAlpha 2
2 ZoTreeAlphaEx 3
3 ZoTreeBeta 1
]==])
  file(WRITE ${tree}/platform/alloc.h [==[
#pragma once
#include <stdint.h>
#include "wvtreen.h"
]==])
  file(WRITE ${tree}/resources/texts.h [==[
#pragma once
#include "platform/alloc.h"
]==])
  file(WRITE ${tree}/store/node.h [==[
#pragma once
#include "platform/alloc.h"
#include "resources/texts.h"
// ZoTreeAlpha needs the export macro:
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeAlpha(ZoTree *tree, uint32_t node);
int32_t helper(ZoTree *tree, uint32_t node);
]==])
  file(WRITE ${tree}/store/node.cpp [==[
#include "node.h"
#include "store/node.h"
// #include "persist/stream.h" was here once
/* and so was
#include "edit/children.h" */
#include <vector>

int32_t helper(ZoTree *tree, uint32_t node) {
  const char *text = "ZoTreeBeta(tree) { ";
  char open = '{';
  // ZoTreeBeta(tree) is not called here.
  /* nor ZoTreeAlpha(tree, node) */ return text[0] == open && tree && node;
}
]==])
  file(WRITE ${tree}/position/count.h [==[
#pragma once
#include "store/node.h"
]==])
  file(WRITE ${tree}/navigate/steps.cpp [==[
#include "position/count.h"
#include "store/node.h"

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeAlphaEx(ZoTree *tree, uint32_t node,
                                                      uint32_t flags) {
  if (flags) {
    return 1;
  }
  return helper(tree, node);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeAlpha(ZoTree *tree, uint32_t node) {
  if (!tree) {
    return -1;
  }
  return ZoTreeAlphaEx(tree, node, 0);
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeBeta(ZoTree *tree) { return helper(tree, 1); }
]==])
  file(WRITE ${tree}/navigate/split.cpp [==[
#include "store/node.h"

extern "C" WVTREEN_API int32_t ZOTREE_CALL
ZoTreeAlpha(ZoTree *tree, uint32_t node) {
  return ZoTreeAlphaEx(tree, node, 1);
}
]==])
  file(WRITE ${tree}/persist/save.cpp [==[
#include "navigate/steps.h"
#include "edit/children.h"
#include "persist/save.h"
]==])
endfunction()

# check(<name> <script> <tree> [expected lines...]): runs script on tree;
# with no lines expected it must pass, otherwise fail and report exactly
# those lines.
function(check name script tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -DTREE=${tree} -P ${script}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCHALL "tree/[^\n]*" reported "${out}")
  set(expected ${ARGN})
  list(SORT reported)
  list(SORT expected)
  set(ok ON)
  if(expected AND rc EQUAL 0)
    set(ok OFF)
  elseif(NOT expected AND NOT rc EQUAL 0)
    set(ok OFF)
  elseif(NOT "${reported}" STREQUAL "${expected}")
    set(ok OFF)
  endif()
  if(ok)
    message(STATUS "ok: ${name}")
  else()
    list(JOIN expected "\n    " expected_text)
    message("FAILED: ${name} (exit ${rc})\n  expected:\n    ${expected_text}\n  output:\n${out}")
    math(EXPR n "${failures} + 1")
    set(failures ${n} PARENT_SCOPE)
  endif()
endfunction()

set(tree ${WORK}/tree)
write_clean_tree(${tree})
check("calls: clean tree" ${calls_script} ${tree})
check("layers: clean tree" ${layers_script} ${tree})

# Calls outside any export, after a declaration, in the wrong export, after
# a definition has closed, and behind a comment.
file(WRITE ${tree}/edit/faults.cpp [==[
#include "store/node.h"

int32_t internal(ZoTree *t) { return ZoTreeBeta (t); }
extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeAlpha(ZoTree *tree, uint32_t node);
int32_t after_declaration(ZoTree *t) { return ZoTreeAlphaEx(t, 1, 0); }

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeAlphaEx(ZoTree *tree, uint32_t node,
                                                      uint32_t flags) {
  return flags ? ZoTreeAlpha(tree, node) : 0;
}

extern "C" WVTREEN_API int32_t ZOTREE_CALL ZoTreeBeta(ZoTree *tree) {
  return ZoTreeAlphaEx(tree, 1, 0);
}
int32_t after_definition(ZoTree *t) {
  /* a comment that
     ends here */ return ZoTreeBeta(t);
}
]==])
check("calls: faults" ${calls_script} ${tree}
  "tree/edit/faults.cpp:3: ZoTreeBeta called"
  "tree/edit/faults.cpp:5: ZoTreeAlphaEx called"
  "tree/edit/faults.cpp:9: ZoTreeAlpha called in ZoTreeAlphaEx"
  "tree/edit/faults.cpp:13: ZoTreeAlphaEx called in ZoTreeBeta"
  "tree/edit/faults.cpp:17: ZoTreeBeta called")

# Includes up the layers, by the top of the tree, in angle brackets and by a
# relative path; a file and a header outside the layers.
write_clean_tree(${tree})
file(WRITE ${tree}/store/up.cpp [==[
#include "store/node.h"
#include "navigate/steps.h"
]==])
file(WRITE ${tree}/platform/up.h [==[
#pragma once
  #  include <store/node.h>
]==])
file(WRITE ${tree}/position/relative.cpp [==[
#include "../edit/children.h"
]==])
file(WRITE ${tree}/gadgets/odd.h [==[
#pragma once
]==])
file(WRITE ${tree}/persist/odd.cpp [==[
#include "gadgets/odd.h"
]==])
check("layers: faults" ${layers_script} ${tree}
  "tree/store/up.cpp:2: store includes navigate/steps.h of the higher layer navigate"
  "tree/platform/up.h:2: platform includes store/node.h of the higher layer store"
  "tree/position/relative.cpp:1: position includes ../edit/children.h of the higher layer edit"
  "tree/gadgets/odd.h: not in one of the layers"
  "tree/persist/odd.cpp:1: includes gadgets/odd.h, which is not in one of the layers")

# Modules that include each other, two in one layer and three across a
# header and sources; the tree handle may reach every module and be
# included by every one.
write_clean_tree(${tree})
file(WRITE ${tree}/store/a.h [==[
#pragma once
#include "store/b.h"
]==])
file(WRITE ${tree}/store/b.cpp [==[
#include "store/a.h"
]==])
file(WRITE ${tree}/position/one.cpp [==[
#include "position/two.h"
]==])
file(WRITE ${tree}/position/two.h [==[
#pragma once
#include "position/count.h"
]==])
file(WRITE ${tree}/position/count.cpp [==[
#include "position/count.h"
#include "position/one.h"
]==])
file(WRITE ${tree}/store/handle.cpp [==[
#include "store/node.h"
]==])
file(WRITE ${tree}/store/node.cpp [==[
#include "store/handle.h"
]==])
check("layers: circles" ${layers_script} ${tree}
  "tree/store/a: modules include each other: store/a -> store/b -> store/a"
  "tree/position/count: modules include each other: position/count -> position/one -> position/two -> position/count")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} source check cases failed")
endif()
