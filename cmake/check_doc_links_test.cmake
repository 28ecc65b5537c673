# Runs check_doc_links.cmake on small trees written into WORK: one whose
# links all resolve (with what could fool the check: sites, anchors, a
# folder, semicolons and an unclosed bracket before a link, dead links in
# code blocks) must pass; with broken links added, it must name exactly
# those, each at its file and line.
#   cmake -DWORK=<dir> -P check_doc_links_test.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT WORK)
  message(FATAL_ERROR "usage: cmake -DWORK=<dir> -P check_doc_links_test.cmake")
endif()
set(check ${CMAKE_CURRENT_LIST_DIR}/check_doc_links.cmake)
set(failures 0)

function(write_clean_tree tree)
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/LICENSE "MIT\n")
  file(WRITE ${tree}/README.md [==[
# Title

See [the guide](docs/guide.md), [its part](docs/guide.md#part), [the
licence](LICENSE "the terms") and [the docs](docs/).
A site: [one](https://example.org/x.md), [mail](mailto:a@example.org), [here](#title).
Text with ; semicolons; and an [unclosed bracket.

```sh
echo "[not a link](missing.md)"
```

Last: [guide again](./docs/guide.md).
]==])
  file(WRITE ${tree}/docs/guide.md [==[
# Part

Back to [the top](../README.md).
]==])
  file(WRITE ${tree}/web/README.md "[the licence](../LICENSE)\n")
endfunction()

# Runs the check on tree; it must pass when no lines follow, otherwise fail
# naming exactly those lines.
function(expect tree)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -P ${check}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCHALL "[A-Za-z/]+\\.md:[0-9]+: [^\n]*" named "${out}")
  set(wanted ${ARGN})
  if(NOT wanted AND NOT rc EQUAL 0)
    message(SEND_ERROR "the clean tree fails:\n${out}")
  elseif(wanted AND rc EQUAL 0)
    message(SEND_ERROR "broken links pass:\n${out}")
  elseif(NOT "${named}" STREQUAL "${wanted}")
    message(SEND_ERROR "named\n  ${named}\nnot\n  ${wanted}\n${out}")
  else()
    return()
  endif()
  math(EXPR failures "${failures} + 1")
  set(failures ${failures} PARENT_SCOPE)
endfunction()

set(tree ${WORK}/docs_tree)
write_clean_tree(${tree})
expect(${tree})

file(APPEND ${tree}/README.md "\nNow [gone](docs/gone.md#part) and [up](../../outside.md).\n")
file(APPEND ${tree}/docs/guide.md "```\n[ignored](nothing.md)\n```\nthen [dead](../LICENCE) and [root](/etc/passwd)\n")
file(APPEND ${tree}/web/README.md "[moved](../docs/guide.txt)\n")
expect(${tree}
  "README.md:14: docs/gone.md#part: no such file"
  "README.md:14: ../../outside.md: outside the source tree"
  "docs/guide.md:7: ../LICENCE: no such file"
  "docs/guide.md:7: /etc/passwd: an absolute path"
  "web/README.md:2: ../docs/guide.txt: no such file")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} doc link check cases failed")
endif()
message(STATUS "the doc link check passes its clean tree and names every planted link")
