# Installs the development component of BUILD_DIR into PREFIX and reads the
# reference there as a user would: man finds ZoTreeNodeAdd through MANPATH
# alone and shows its documentation. Every page installed is one of the
# library's own names.
#   cmake -DBUILD_DIR=<dir> -DPREFIX=<dir> -DMANDIR=<share/man> -DMAN=<man> -P docs_man_test.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT MAN)
  message(FATAL_ERROR "man is not installed (Debian: man-db)")
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component dev --prefix ${PREFIX}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install of the dev component failed")
endif()

set(pages ${PREFIX}/${MANDIR}/man3)
file(GLOB installed RELATIVE ${pages} ${pages}/*)
foreach(page IN LISTS installed)
  if(NOT page MATCHES "^(Zo|ZO|zo|wvtreen|WVTREEN)[A-Za-z0-9_.]*\\.3$")
    message(FATAL_ERROR "${pages}/${page}: not a page of the library's own names")
  endif()
endforeach()

set(ENV{MANPATH} ${PREFIX}/${MANDIR})
set(ENV{MANWIDTH} 100)
execute_process(COMMAND ${MAN} -w ZoTreeNodeAdd OUTPUT_VARIABLE where RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR NOT where MATCHES "^${PREFIX}/")
  message(FATAL_ERROR "man -w ZoTreeNodeAdd: ${where} (status ${rc}), not a page in ${PREFIX}")
endif()
execute_process(COMMAND ${MAN} -P cat ZoTreeNodeAdd OUTPUT_VARIABLE page RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "man ZoTreeNodeAdd failed (${rc}): ${err}")
endif()
# The page of the function, with its parameters and its statuses.
foreach(expected "ZoTreeNodeAdd" "reference" "ZOTREE_E_PATH" "ZOTREE_E_NOMEM")
  string(FIND "${page}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "man ZoTreeNodeAdd shows no \"${expected}\":\n${page}")
  endif()
endforeach()
message(STATUS "man ZoTreeNodeAdd shows ${where}")
