# Release packages (`cpack` in a build directory): natively, Debian
# packages split as Debian splits a library, one per install component, and
# the source tarball (`cpack --config CPackSourceConfig.cmake`); for Windows,
# one zip of the DLL and what building against it takes. Included from the
# top directory when this is the top-level project.

set(CPACK_PACKAGE_NAME wvtreen)
set(CPACK_PACKAGE_VENDOR "the wvtreen developers")
set(CPACK_PACKAGE_CONTACT "the wvtreen developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The source tarball: the tracked tree, without build directories, the
# web package's installed modules and build output, or editor files. The
# patterns match whole paths: those of the top directory start with it,
# escaped as a regular expression (twice: CPack reads them back).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME wvtreen-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\\\\\1" wvtreen_top "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${wvtreen_top}/(build[^/]*|out)/" "^${wvtreen_top}/web/(dist/|LICENSE$)"
  "/\\\\.git(/|$)" "/node_modules/" "\\\\.swp$")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  include(CPack)
  return()
endif()

# ---- Debian packages ----
# Package names and contents follow Debian's practice: the shared library
# in a package named for its soname, its development files apart, the same
# for the Qt models, their QML module as Debian's QML modules are, and the
# tool on its own. Each package carries the licence as its copyright file.
# A description's first line is its summary.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# Dependencies on system libraries come from dpkg-shlibdeps (dpkg-dev);
# the library's own soname is found in the build directory and left to the
# dependencies between the components.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

# Adds component name as Debian package pkg in section, depending on the
# components that follow DEPENDS, with description text.
function(wvtreen_deb_package name pkg section text)
  cmake_parse_arguments(PARSE_ARGV 4 DEB "" "" "DEPENDS")
  string(TOUPPER ${name} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${pkg} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section} PARENT_SCOPE)
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${text}" PARENT_SCOPE)
  set(CPACK_COMPONENT_${upper}_DEPENDS ${DEB_DEPENDS} PARENT_SCOPE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${pkg}
    RENAME copyright COMPONENT ${name} EXCLUDE_FROM_ALL)
  set(packaged ${CPACK_COMPONENTS_ALL})
  list(APPEND packaged ${name})
  set(CPACK_COMPONENTS_ALL ${packaged} PARENT_SCOPE)
endfunction()

set(CPACK_COMPONENTS_ALL)
wvtreen_deb_package(runtime libwvtreen${PROJECT_VERSION_MAJOR} libs
  "wvtreen: ordered tree of numbered nodes (shared library)\nKeeps an ordered tree of numbered nodes in memory, with fast positions,\nscroll-range mapping, walks, display rows and byte-stream saves.")
wvtreen_deb_package(dev libwvtreen-dev libdevel
  "wvtreen: development files\nHeaders, the CMake package and the pkg-config file of wvtreen." DEPENDS runtime)
if(TARGET wvtreen_qt)
  wvtreen_deb_package(qt libwvtreen-qt${PROJECT_VERSION_MAJOR} libs
    "wvtreen: Qt item models (shared library)\nQt 6 models that put a wvtreen tree behind tree and table views." DEPENDS runtime)
  wvtreen_deb_package(qt-dev libwvtreen-qt-dev libdevel
    "wvtreen: Qt item models, development files\nThe header and CMake targets (wvtreen::qt) of the Qt models." DEPENDS dev qt)
  # Its CMake targets find Qt 6 Core's own.
  set(CPACK_DEBIAN_QT-DEV_PACKAGE_DEPENDS qt6-base-dev)
endif()
if(TARGET wvtreen_qml)
  # Named and placed as Debian's QML modules are: a plugin in Qt's QML
  # directory, loaded on import, so no soname and no development package.
  wvtreen_deb_package(qml qml6-module-wvtreen libs
    "wvtreen: Qt item models for QML (module Wvtreen 1.0)\nThe QML module that gives the Qt models of wvtreen to QML: import Wvtreen 1.0." DEPENDS runtime qt)
endif()
if(TARGET wvtree)
  wvtreen_deb_package(tool wvtree utils
    "wvtree: build, show, browse and check wvtreen trees\nBuilds trees from outlines or JSON, exports them back, shows and browses\nthem in the terminal and dumps and checks saved streams. With its manual\npage and bash and zsh completions." DEPENDS runtime)
endif()

include(CPack)
