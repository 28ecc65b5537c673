# The API reference: HTML and man(3) pages generated from the public headers
# by Doxygen, with the checks of the docs stage. Included from the top
# directory when WVTREEN_DOCS is on.
#
# Warnings fail the run only in builds that treat warnings as errors
# (WVTREEN_WERROR, as in CI): an undocumented parameter must stop CI, never
# a user's build with another Doxygen.

find_program(WVTREEN_DOXYGEN NAMES doxygen REQUIRED)

# The headers documented, and the front page.
set(WVTREEN_DOCS_HEADERS
  ${PROJECT_SOURCE_DIR}/include/wvtreen.h
  ${PROJECT_SOURCE_DIR}/include/wvtreen_status.h
  ${PROJECT_SOURCE_DIR}/include/wvtreen_stream.h
  ${PROJECT_SOURCE_DIR}/include/wvtreen_deep.h
  ${PROJECT_SOURCE_DIR}/include/wvtreen.hpp
  ${PROJECT_SOURCE_DIR}/include/wvtreen_qt.hpp)
set(WVTREEN_DOCS_SOURCES ${WVTREEN_DOCS_HEADERS} ${PROJECT_SOURCE_DIR}/docs/mainpage.dox)
set(WVTREEN_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
list(JOIN WVTREEN_DOCS_SOURCES " " WVTREEN_DOCS_INPUT)
if(WVTREEN_WERROR)
  set(WVTREEN_DOCS_WARN_AS_ERROR FAIL_ON_WARNINGS)
else()
  set(WVTREEN_DOCS_WARN_AS_ERROR NO)
endif()
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)

# The output is made afresh each time, so that no page of a name that has
# gone stays behind.
set(WVTREEN_DOCS_STAMP ${WVTREEN_DOCS_DIR}/stamp)
add_custom_command(OUTPUT ${WVTREEN_DOCS_STAMP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WVTREEN_DOCS_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WVTREEN_DOCS_DIR}
  COMMAND ${WVTREEN_DOXYGEN} ${PROJECT_BINARY_DIR}/Doxyfile
  COMMAND ${CMAKE_COMMAND} -E touch ${WVTREEN_DOCS_STAMP}
  DEPENDS ${WVTREEN_DOCS_SOURCES} ${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile
  COMMENT "Generating the API reference (HTML and man pages)"
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${WVTREEN_DOCS_STAMP})

# The man pages and the HTML go with the headers, into the development
# packages: the Qt models' pages with their header (qt-dev, when they are
# built), the rest with the library's (dev). Only the pages of the
# library's own names are installed: Doxygen also makes a page for each
# member of a structure (read, close, remove), which would hide the C
# library's pages of those names.
install(DIRECTORY ${WVTREEN_DOCS_DIR}/man/man3 DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT dev
  FILES_MATCHING PATTERN "Zo*.3" PATTERN "ZO*.3" PATTERN "zo*.3" PATTERN "wvtreen*.3" PATTERN "WVTREEN*.3"
  PATTERN "wvtreen_qt*" EXCLUDE)
if(WVTREEN_QT)
  install(DIRECTORY ${WVTREEN_DOCS_DIR}/man/man3 DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT qt-dev
    FILES_MATCHING PATTERN "wvtreen_qt*.3")
endif()
install(DIRECTORY ${WVTREEN_DOCS_DIR}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html COMPONENT dev)

if(WVTREEN_TESTS)
  # The statuses the documentation names exist; the check itself fails on
  # headers with statuses planted in them; the man pages work from an
  # install.
  set(wvtreen_docs_texts ${PROJECT_SOURCE_DIR}/tree/resources/status_texts.def)
  add_test(NAME doc_statuses COMMAND ${CMAKE_COMMAND} -DXML=${WVTREEN_DOCS_DIR}/xml
    -DHEADER=${PROJECT_SOURCE_DIR}/include/wvtreen.h -DTEXTS=${wvtreen_docs_texts}
    -DCXX_HEADER=${PROJECT_SOURCE_DIR}/include/wvtreen.hpp -P ${PROJECT_SOURCE_DIR}/cmake/check_doc_statuses.cmake)
  add_test(NAME doc_statuses_check COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${WVTREEN_DOXYGEN}
    -DDOXYFILE=${PROJECT_BINARY_DIR}/Doxyfile -DHEADER=${PROJECT_SOURCE_DIR}/include/wvtreen.h
    -DCXX_HEADER=${PROJECT_SOURCE_DIR}/include/wvtreen.hpp -DTEXTS=${wvtreen_docs_texts} -DWORK=${PROJECT_BINARY_DIR}/doc_statuses_check
    -P ${PROJECT_SOURCE_DIR}/cmake/check_doc_statuses_test.cmake)
  find_program(WVTREEN_MAN NAMES man)
  add_test(NAME doc_man_install COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR}
    -DPREFIX=${PROJECT_BINARY_DIR}/doc_man_install -DMANDIR=${CMAKE_INSTALL_MANDIR} -DMAN=${WVTREEN_MAN}
    -P ${PROJECT_SOURCE_DIR}/cmake/docs_man_test.cmake)
  set_tests_properties(doc_statuses doc_statuses_check doc_man_install PROPERTIES LABELS docs TIMEOUT 120)
endif()
