# The native shared library, libwvtreen.so: exactly the listed exports
# (a version script made from tree/exports.list), with the install rules and
# the test that builds clients against an install. Included from the top
# directory, whose scope it shares.

wvtreen_version_script(${PROJECT_SOURCE_DIR}/tree/exports.list ${PROJECT_BINARY_DIR}/wvtreen.map)
add_library(wvtreen SHARED $<TARGET_OBJECTS:wvtreen_objects>)
target_include_directories(wvtreen PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# wvtreen.hpp needs C++17: C++ consumers of the target (and of the exported
# wvtreen::wvtreen) are compiled with C++17 or later, whatever their
# compiler's default; C consumers are untouched.
target_compile_features(wvtreen INTERFACE cxx_std_17)
target_link_libraries(wvtreen PRIVATE Threads::Threads)
target_link_options(wvtreen PRIVATE -Wl,--version-script=${PROJECT_BINARY_DIR}/wvtreen.map)
# The sanitizer runtime is linked into the executable, not the library.
if(NOT WVTREEN_SANITIZED)
  target_link_options(wvtreen PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(wvtreen PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
  LINK_DEPENDS ${PROJECT_BINARY_DIR}/wvtreen.map)

# The build tree's name for it, as an installed package gives it.
add_library(wvtreen::wvtreen ALIAS wvtreen)

# ---- Install: headers, library, CMake package, pkg-config file ----
# Components, as Debian splits a library (cmake/packaging.cmake makes one
# package of each): runtime (the shared library), dev (headers, link, CMake
# package, pkg-config file), qt and qt-dev (cmake/qt.cmake), tool (wvtree).
# The public header carries its own export macro (WVTREEN_API) instead of
# one from GenerateExportHeader: it must stay usable without a generated
# file, by the Windows build and by clients that only copy include/.
include(CMakePackageConfigHelpers)
set(WVTREEN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/wvtreen)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "wvtreen*.h" PATTERN "wvtreen*.hpp" PATTERN "wvtreen_qt.hpp" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
install(TARGETS wvtreen EXPORT wvtreenTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(EXPORT wvtreenTargets NAMESPACE wvtreen:: DESTINATION ${WVTREEN_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/wvtreenConfig.cmake.in
  ${PROJECT_BINARY_DIR}/wvtreenConfig.cmake
  INSTALL_DESTINATION ${WVTREEN_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/wvtreenConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/wvtreenConfig.cmake ${PROJECT_BINARY_DIR}/wvtreenConfigVersion.cmake
  DESTINATION ${WVTREEN_CMAKE_DIR} COMPONENT dev)
# The .pc file finds its prefix from its own place, so that an install
# with `cmake --install --prefix` elsewhere stays usable.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(WVTREEN_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
else()
  file(RELATIVE_PATH WVTREEN_PC_UP /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  set(WVTREEN_PC_PREFIX "\${pcfiledir}/${WVTREEN_PC_UP}")
  string(REGEX REPLACE "/$" "" WVTREEN_PC_PREFIX "${WVTREEN_PC_PREFIX}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/wvtreen.pc.in ${PROJECT_BINARY_DIR}/wvtreen.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/wvtreen.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
# The tool's directory is added further down (and may not exist yet), so
# its install rule waits for the end of this directory.
# An installed program (or plugin) finds the library through a run path
# relative to itself ($ORIGIN/../lib for the usual directories), so the
# install works wherever its prefix is put; an absolute directory is taken
# as it is. Sets target's INSTALL_RPATH for its install directory dir.
function(wvtreen_rpath_to_libdir target dir)
  if(IS_ABSOLUTE "${dir}" OR IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(rpath ${CMAKE_INSTALL_FULL_LIBDIR})
  else()
    file(RELATIVE_PATH to_lib /${dir} /${CMAKE_INSTALL_LIBDIR})
    set(rpath "$ORIGIN/${to_lib}")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
endfunction()
function(wvtreen_install_tool)
  if(TARGET wvtree)
    wvtreen_rpath_to_libdir(wvtree ${CMAKE_INSTALL_BINDIR})
    install(TARGETS wvtree RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  endif()
endfunction()
cmake_language(DEFER CALL wvtreen_install_tool)
# Installs into a prefix in the build tree and builds clients against it
# through the CMake package and through pkg-config. (Not for a sanitizer
# build: its library needs the sanitizer runtime in every client.)
if(WVTREEN_TESTS AND NOT WVTREEN_SANITIZED)
  find_program(WVTREEN_PKG_CONFIG NAMES pkgconf pkg-config)
  find_program(WVTREEN_CLANGXX14 NAMES clang++-14)
  add_test(NAME consumer
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/consumer
      -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/tests/consumer "-DGENERATOR=${CMAKE_GENERATOR}"
      -DCXX=${CMAKE_CXX_COMPILER} -DCC=${CMAKE_C_COMPILER} -DPKG_CONFIG=${WVTREEN_PKG_CONFIG}
      -DLIBDIR=${CMAKE_INSTALL_LIBDIR} -DINCLUDEDIR=${CMAKE_INSTALL_INCLUDEDIR} -DBINDIR=${CMAKE_INSTALL_BINDIR}
      -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
      -DCLANGXX=${WVTREEN_CLANGXX14} -DTOOL=$<TARGET_EXISTS:wvtree> -DBUILD_TYPE=${CMAKE_BUILD_TYPE}
      -P ${PROJECT_SOURCE_DIR}/tests/consumer/run.cmake)
  set_tests_properties(consumer PROPERTIES TIMEOUT 300)
  # Projects that build wvtreen into themselves, from this source tree.
  foreach(way add_subdirectory fetchcontent)
    add_test(NAME consumer_${way}
      COMMAND ${CMAKE_COMMAND} -DWAY=${way} -DWORK=${PROJECT_BINARY_DIR}/consumer_${way}
        -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DGENERATOR=${CMAKE_GENERATOR}" -DCC=${CMAKE_C_COMPILER}
        -DCXX=${CMAKE_CXX_COMPILER} -DCTEST=${CMAKE_CTEST_COMMAND}
        -P ${PROJECT_SOURCE_DIR}/tests/consumer/subproject.cmake)
    set_tests_properties(consumer_${way} PROPERTIES TIMEOUT 600)
  endforeach()
endif()
