# Installs the build tree into a fresh prefix, runs the installed tool, then
# builds and runs the consumers against it: one through find_package (with
# the build's C++ compiler and with clang++-14, whose default standard is
# C++14; neither is told a standard), one (a C file, the README's C example)
# with the flags from pkg-config; and checks that wvtreen.hpp below C++17
# stops with its one error.
# -DBUILD_DIR -DWORK_DIR -DSOURCE_DIR -DGENERATOR -DCXX -DCC -DPKG_CONFIG -DLIBDIR
# -DINCLUDEDIR -DBINDIR -DDOCDIR -DBUILD_TYPE -DCLANGXX (clang++-14) -DTOOL (1: wvtree was built)
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/../packages/helpers.cmake)

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(name libwvtreen.so libwvtreen.so.1)
  if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/${name})
    message(FATAL_ERROR "install: ${LIBDIR}/${name} is not a link to the library")
  endif()
endforeach()
foreach(header wvtreen.h wvtreen.hpp wvtreen_deep.h wvtreen_stream.h wvtreen_status.h)
  if(NOT EXISTS ${prefix}/${INCLUDEDIR}/${header})
    message(FATAL_ERROR "install: ${INCLUDEDIR}/${header} missing")
  endif()
endforeach()
expect_same_file(${prefix}/${DOCDIR}/LICENSE ${SOURCE_DIR}/../../LICENSE)

# The installed tool finds the installed library through its run path
# (relative to itself: the prefix may be moved). TOOL is 1 when it is built.
if(NOT TOOL)
  message(STATUS "wvtree is not built (WVTREEN_TOOLS=OFF): not run")
elseif(NOT EXISTS ${prefix}/${BINDIR}/wvtree)
  message(FATAL_ERROR "install: ${BINDIR}/wvtree missing")
else()
  run("installed wvtree --help" ${prefix}/${BINDIR}/wvtree --help)
  if(NOT run_output MATCHES "wvtree")
    message(FATAL_ERROR "installed wvtree --help printed:\n${run_output}")
  endif()
endif()

# find_package, once with the build's compiler and once with clang 14.
if(NOT CLANGXX)
  message(FATAL_ERROR "clang++-14 not found (Debian package clang-14; ./build.sh test installs it)")
endif()
foreach(compiler IN ITEMS ${CXX} ${CLANGXX})
  get_filename_component(name ${compiler} NAME)
  set(dir ${WORK_DIR}/cmake-${name})
  run("configure consumer (${name})" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${dir} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${compiler} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
  run("build consumer (${name})" ${CMAKE_COMMAND} --build ${dir})
  run("run consumer (${name})" ${dir}/consumer)
  message(STATUS "${name}: ${run_output}")
endforeach()

# Below C++17 the header stops with one clear error, which _MSVC_LANG
# decides where it is defined.
file(WRITE ${WORK_DIR}/old_standard.cpp "#include <wvtreen.hpp>\nint main() { return 0; }\n")
foreach(case IN ITEMS "-std=c++14" "-std=c++17;-D_MSVC_LANG=201402L" "-std=c++14;-D_MSVC_LANG=201703L")
  execute_process(COMMAND ${CLANGXX} ${case} -fsyntax-only -I${prefix}/${INCLUDEDIR} ${WORK_DIR}/old_standard.cpp
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REGEX MATCHALL "error:" errors "${out}")
  list(LENGTH errors n)
  if(case MATCHES "201703L")
    # A compiler that says C++17 through _MSVC_LANG is let through (this
    # one then fails further on: it really is C++14; only the #error's
    # absence is checked).
    if(out MATCHES "needs C\\+\\+17")
      message(FATAL_ERROR "wvtreen.hpp refused _MSVC_LANG 201703L:\n${out}")
    endif()
  elseif(rc EQUAL 0 OR NOT n EQUAL 1 OR NOT out MATCHES "wvtreen.hpp needs C\\+\\+17 or later")
    message(FATAL_ERROR "wvtreen.hpp with ${case}: ${n} errors, expected its one #error:\n${out}")
  endif()
endforeach()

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
run_readme_example("C consumer" ${WORK_DIR}/pc_consumer)
