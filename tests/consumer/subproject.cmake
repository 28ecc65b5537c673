# Builds tests/consumer/subproject, which builds wvtreen into itself (WAY:
# add_subdirectory or fetchcontent), runs its clients, and checks that the
# project's tests are none of the consumer's (ctest lists its one test),
# and that wvtreen's warning flags reach wvtreen's sources and no others.
# -DWAY -DWORK -DSOURCE_DIR -DGENERATOR -DCC -DCXX -DCTEST
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../packages/helpers.cmake)
file(REMOVE_RECURSE ${WORK})
run("configure (${WAY})" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/subproject -B ${WORK} -G ${GENERATOR}
  -DWAY=${WAY} -DWVTREEN_SOURCE=${SOURCE_DIR} -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
  -DCMAKE_BUILD_TYPE=Release -DWVTREEN_QT=OFF)
run("build (${WAY})" ${CMAKE_COMMAND} --build ${WORK})
run_readme_example("README's C example (${WAY})" ${WORK}/readme_c)
run("C++ consumer (${WAY})" ${WORK}/consumer)

execute_process(COMMAND ${CTEST} --show-only=json-v1 WORKING_DIRECTORY ${WORK} OUTPUT_VARIABLE json)
string(JSON count LENGTH "${json}" tests)
string(JSON name GET "${json}" tests 0 name)
if(NOT count EQUAL 1 OR NOT name STREQUAL "consumer")
  message(FATAL_ERROR "the consumer's build lists ${count} tests, not only its own:\n${json}")
endif()

# Each compile command: the project's own sources with its flags, the
# consumer's without any.
file(READ ${WORK}/compile_commands.json commands)
string(JSON n LENGTH "${commands}")
math(EXPR last "${n} - 1")
set(own 0)
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  string(JSON command GET "${commands}" ${i} command)
  cmake_path(IS_PREFIX SOURCE_DIR "${file}" NORMALIZE in_tree)
  if(file MATCHES "/tests/consumer/")
    if(command MATCHES " -W(all|extra|error)( |$)")
      message(FATAL_ERROR "wvtreen's warning flags reach the consumer's ${file}:\n${command}")
    endif()
  elseif(in_tree)
    if(NOT command MATCHES " -Wall -Wextra -Werror( |$)")
      message(FATAL_ERROR "wvtreen's ${file} is built without its warning flags:\n${command}")
    endif()
    math(EXPR own "${own} + 1")
  endif()
endforeach()
message(STATUS "${WAY}: clients built and ran; only the consumer's test; flags on wvtreen's ${own} sources alone")
