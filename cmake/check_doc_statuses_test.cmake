# Runs check_doc_statuses.cmake on the public C and C++ headers as they are
# and with faults planted in copies of them and of the status texts: the
# headers as they are must pass, and each fault must fail the check with a
# report that names it, at the function that holds it. The XML comes from
# Doxygen with the project's own configuration (DOXYFILE), pointed at the
# copies.
#   cmake -DDOXYGEN=<doxygen> -DDOXYFILE=<Doxyfile> -DHEADER=<wvtreen.h> -DCXX_HEADER=<wvtreen.hpp>
#         -DTEXTS=<status_texts.def> -DWORK=<dir> -P check_doc_statuses_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${CMAKE_CURRENT_LIST_DIR}/check_doc_statuses.cmake)
file(REMOVE_RECURSE ${WORK})
file(READ ${HEADER} header)
file(READ ${CXX_HEADER} cxx_header)
file(READ ${TEXTS} texts)
file(READ ${DOXYFILE} doxyfile)
set(failures 0)

# Replaces the first `anchor` of text with `replacement`, which must be there.
function(plant out text anchor replacement)
  string(FIND "${text}" "${anchor}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "plant: \"${anchor}\" is not in the text planted in")
  endif()
  string(LENGTH "${anchor}" n)
  string(SUBSTRING "${text}" 0 ${at} before)
  math(EXPR after_at "${at} + ${n}")
  string(SUBSTRING "${text}" ${after_at} -1 after)
  set(${out} "${before}${replacement}${after}" PARENT_SCOPE)
endfunction()

# Writes case's headers and texts, makes their XML and runs the check;
# expected is "" for a pass, else a text the report must hold.
function(check_case case header_text cxx_text texts_text expected)
  set(dir ${WORK}/${case})
  file(WRITE ${dir}/wvtreen.h "${header_text}")
  file(WRITE ${dir}/wvtreen.hpp "${cxx_text}")
  file(WRITE ${dir}/status_texts.def "${texts_text}")
  file(WRITE ${dir}/Doxyfile "${doxyfile}
INPUT = ${dir}/wvtreen.h ${dir}/wvtreen.hpp
OUTPUT_DIRECTORY = ${dir}/out
GENERATE_HTML = NO
GENERATE_MAN = NO
WARN_AS_ERROR = NO
WARN_LOGFILE = ${dir}/warnings.log
")
  execute_process(COMMAND ${DOXYGEN} ${dir}/Doxyfile WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${case}: doxygen failed (${rc})")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DXML=${dir}/out/xml -DHEADER=${dir}/wvtreen.h
    -DCXX_HEADER=${dir}/wvtreen.hpp -DTEXTS=${dir}/status_texts.def -P ${check} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "")
    if(NOT rc EQUAL 0)
      message("${case}: the check failed on a sound header:\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${out}" "${expected}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message("${case}: expected a failure reporting \"${expected}\", got (${rc}):\n${out}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

check_case(sound "${header}" "${cxx_header}" "${texts}" "")

# An unknown status named in the prose of one function's documentation.
plant(planted "${header}" " * \\retval ZOTREE_E_PATH node's level is above the root's."
  " * \\retval ZOTREE_E_PATH node's level is above the root's, or ZOTREE_E_PLANTED.")
check_case(unknown_name "${planted}" "${cxx_header}" "${texts}" "ZoTreeNodeAdd names ZOTREE_E_PLANTED, which is no status code")

# An unknown status as a result, by name and by number, and a result that
# is no status at all: each \retval planted in ZoTreeGetLevel's
# documentation, with what the report must say.
set(level_doc " * \\param[out] level receives the level; untouched on failure.\n")
foreach(case IN ITEMS "unknown_retval|ZOTREE_E_LEVEL|ZoTreeGetLevel names ZOTREE_E_LEVEL"
    "unknown_number|-4999|ZoTreeGetLevel gives \"-4999\" as a result"
    "no_status|other values|ZoTreeGetLevel gives \"other\" as a result")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 name)
  list(GET case 1 retval)
  list(GET case 2 expected)
  plant(planted "${header}" "${level_doc}" "${level_doc} * \\retval ${retval} no level.\n")
  check_case(${name} "${planted}" "${cxx_header}" "${texts}" "${expected}")
endforeach()

# A status macro without a text, and a text without a macro.
plant(planted "${texts}" "X(4524, \"Can't delete file.\")\n" "")
check_case(macro_without_text "${header}" "${cxx_header}" "${planted}" "ZOTREE_E_NODELETE (-4524) has no text")
check_case(text_without_macro "${header}" "${cxx_header}" "${texts}X(4999, \"Planted.\")\n" "the text of 4999 has no ZOTREE_E_* macro")

# The C++ layer: a status:: name that is no enumerator, and an enumerator
# that stands for no code.
plant(planted "${cxx_header}" "status::bad_path above the root's level"
  "status::bad_path above the root's level, status::planted")
check_case(unknown_cxx_name "${header}" "${planted}" "${texts}" "add names status::planted, which is no status code")
plant(planted "${cxx_header}" "  ok = ZOTREE_OK,\n" "  ok = ZOTREE_OK,\n  planted = ZOTREE_E_PLANTED,\n")
check_case(cxx_enumerator_without_code "${header}" "${planted}" "${texts}"
  "status::planted stands for ZOTREE_E_PLANTED, which is no status code")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the status check went wrong")
endif()
message(STATUS "the status check passes the header and fails each planted fault")
