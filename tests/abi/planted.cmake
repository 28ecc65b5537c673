# The ABI check (cmake/check_abi.cmake) on planted changes: the fixture
# library is built as it stands, its ABI written as the baseline, then it
# is built with each change and checked. A removed export, a changed
# parameter type and a changed structure field must fail the check; an
# added function must pass it, as must the library unchanged.
# -DCC -DABIDW -DABIDIFF -DWORK
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(check ${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_abi.cmake)

# Builds the fixture with the definition plant (NONE: as it stands) as
# libfixture_<plant>.so.1; its path goes to out.
function(build_fixture plant out)
  set(library ${WORK}/libfixture_${plant}.so.1)
  execute_process(COMMAND ${CC} -std=c11 -g -O1 -fPIC -shared -DPLANT_${plant} -Wl,-soname,libfixture.so.1
      ${CMAKE_CURRENT_LIST_DIR}/fixture.c -o ${library}
    RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building the fixture with PLANT_${plant} failed:\n${err}")
  endif()
  set(${out} ${library} PARENT_SCOPE)
endfunction()

# Runs the check in mode on library against the baseline; its exit status
# goes to out.
function(run_check mode library out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMODE=${mode} -DABIDW=${ABIDW} -DABIDIFF=${ABIDIFF}
      -DLIBRARY=${library} -DHEADERS=${CMAKE_CURRENT_LIST_DIR} -DBASELINE=${WORK}/baseline.abi
      -DWORK=${WORK}/check -P ${check}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out} ${rc} PARENT_SCOPE)
  set(check_output "${output}" PARENT_SCOPE)
endfunction()

build_fixture(NONE base)
run_check(write ${base} rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "writing the fixture's baseline failed:\n${check_output}")
endif()

# plant, and whether the check must pass (1) or fail (0).
set(cases NONE 1 REMOVED_EXPORT 0 PARAMETER_TYPE 0 STRUCT_FIELD 0 ADDED_FUNCTION 1)
set(failures 0)
while(cases)
  list(POP_FRONT cases plant must_pass)
  build_fixture(${plant} library)
  run_check(check ${library} rc)
  set(verdict passed)
  if(NOT rc EQUAL 0)
    set(verdict failed)
  endif()
  set(wanted passed)
  if(NOT must_pass)
    set(wanted failed)
  endif()
  # A failure must be the check's verdict, not a tool that did not run.
  if(NOT verdict STREQUAL wanted OR (verdict STREQUAL "failed" AND NOT check_output MATCHES "the ABI changed"))
    message(SEND_ERROR "PLANT_${plant}: the check ${verdict}, it must have ${wanted}:\n${check_output}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "PLANT_${plant}: the check ${verdict}, as it must")
  endif()
endwhile()
if(failures)
  message(FATAL_ERROR "${failures} planted case(s) went the wrong way")
endif()
