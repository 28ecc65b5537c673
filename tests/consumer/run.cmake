# Installs the build tree into a fresh prefix, then builds and runs the
# consumers against it: one through find_package, one (a C file) with the
# flags from pkg-config.
# -DBUILD_DIR -DWORK_DIR -DSOURCE_DIR -DGENERATOR -DCXX -DCC -DPKG_CONFIG -DLIBDIR
# -DINCLUDEDIR -DBUILD_TYPE
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(name libwvtreen.so libwvtreen.so.1)
  if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${name})
    message(FATAL_ERROR "install: ${LIBDIR}/${name} is not a link to the library")
  endif()
endforeach()
foreach(header wvtreen.h wvtreen.hpp)
  if(NOT EXISTS ${prefix}/${INCLUDEDIR}/${header})
    message(FATAL_ERROR "install: ${INCLUDEDIR}/${header} missing")
  endif()
endforeach()

# find_package
run("configure consumer" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/cmake -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run("build consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
run("run consumer" ${WORK_DIR}/cmake/consumer)
message(STATUS "${run_output}")

# pkg-config
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found (Debian package pkgconf)")
endif()
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config flags" ${PKG_CONFIG} --cflags --libs wvtreen)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir wvtreen)
string(STRIP "${run_output}" libdir)
run("compile C consumer" ${CC} -std=c11 -Wall -Wextra -Werror ${SOURCE_DIR}/pc_main.c -o ${WORK_DIR}/pc_consumer
  ${flags} -Wl,-rpath,${libdir})
run("run C consumer" ${WORK_DIR}/pc_consumer)
if(NOT run_output STREQUAL "page 2\npage 3\npage 4\n")
  message(FATAL_ERROR "C consumer printed:\n${run_output}")
endif()
