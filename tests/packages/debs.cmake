# Checks the Debian packages of a build: each holds what Debian's split puts
# in it and the licence as its copyright file, with the dependencies between
# them; unpacked with dpkg-deb -x into a scratch root, the library and its
# development files alone build and run the README's C example (pkg-config)
# and a CMake client, the unpacked tool runs, and with the Qt packages added
# a client of wvtreen::qt builds and runs, and with the QML module's package
# a QML client imports Wvtreen 1.0 from Qt's QML directory. Every install
# rule of the build must belong to one of the packages.
# -DPACKAGES (directory of the .deb files) -DBUILD_DIR (the build they come from) -DWORK -DSOURCE_DIR -DVERSION -DCC -DCXX
# -DPKG_CONFIG -DGENERATOR -DQT (1: the Qt packages are expected)
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)
file(REMOVE_RECURSE ${WORK})
set(root ${WORK}/root)
file(MAKE_DIRECTORY ${root})

# Package, a file it must hold (a regular expression over its paths), and
# what it must depend on.
set(lib "usr/lib/([^/]+/)?")
set(packages libwvtreen1 libwvtreen-dev wvtree)
set(libwvtreen1_holds "${lib}libwvtreen\\.so\\.1$")
set(libwvtreen-dev_holds "usr/include/wvtreen\\.h$" "${lib}libwvtreen\\.so$" "${lib}pkgconfig/wvtreen\\.pc$"
  "${lib}cmake/wvtreen/wvtreenConfig\\.cmake$" "usr/share/man/man3/ZoTreeNodeAdd\\.3$"
  "usr/share/doc/wvtreen/html/index\\.html$")
set(libwvtreen-dev_depends "libwvtreen1 \\(= ${VERSION}\\)")
set(wvtree_holds "usr/bin/wvtree$" "usr/share/man/man1/wvtree\\.1$"
  "usr/share/bash-completion/completions/wvtree$" "usr/share/zsh/site-functions/_wvtree$")
set(wvtree_depends "libwvtreen1 \\(= ${VERSION}\\)")
if(QT)
  list(APPEND packages libwvtreen-qt1 libwvtreen-qt-dev)
  set(libwvtreen-qt1_holds "${lib}libwvtreen_qt\\.so\\.1$")
  set(libwvtreen-qt1_depends "libwvtreen1 \\(= ${VERSION}\\)" "libqt6core6")
  set(libwvtreen-qt-dev_holds "usr/include/wvtreen_qt\\.hpp$" "${lib}libwvtreen_qt\\.so$"
    "${lib}cmake/wvtreen/wvtreenQtTargets\\.cmake$" "usr/share/man/man3/wvtreen_qt_TreeModel\\.3$")
  set(libwvtreen-qt-dev_depends "libwvtreen-dev \\(= ${VERSION}\\)" "libwvtreen-qt1 \\(= ${VERSION}\\)")
  # The QML module: a plugin (no soname) with its qmldir and type
  # description, in Qt's QML directory.
  set(qml_dir "${lib}qt6/qml/Wvtreen/")
  list(APPEND packages qml6-module-wvtreen)
  set(qml6-module-wvtreen_holds "${qml_dir}libwvtreen_qml\\.so$" "${qml_dir}qmldir$"
    "${qml_dir}wvtreen_qml\\.qmltypes$")
  set(qml6-module-wvtreen_depends "libwvtreen1 \\(= ${VERSION}\\)" "libwvtreen-qt1 \\(= ${VERSION}\\)" "libqt6qml6")
endif()

file(GLOB debs ${PACKAGES}/*.deb)
set(found)
set(all_paths)
foreach(deb IN LISTS debs)
  run("dpkg-deb -f ${deb}" dpkg-deb -f ${deb} Package)
  string(STRIP "${run_output}" pkg)
  list(APPEND found ${pkg})
  set(${pkg}_deb ${deb})
  run("dpkg-deb -c ${deb}" dpkg-deb -c ${deb})
  string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" paths "${run_output}") # files and links, not directories
  string(REGEX REPLACE "\\./([^ \n]*)[^\n]*\n" "\\1" paths "${paths}")
  foreach(path IN LISTS paths)
    if(path IN_LIST all_paths)
      message(FATAL_ERROR "${path} is in two packages (one is ${pkg})")
    endif()
  endforeach()
  list(APPEND all_paths ${paths})
  foreach(wanted IN LISTS ${pkg}_holds ITEMS "usr/share/doc/${pkg}/copyright$")
    set(matched ${paths})
    list(FILTER matched INCLUDE REGEX "${wanted}")
    if(NOT matched)
      message(FATAL_ERROR "${pkg} holds nothing matching ${wanted}")
    endif()
  endforeach()
  # The split: headers, links and CMake files never in a library package,
  # no library in a development package.
  if(pkg MATCHES "^libwvtreen(-qt)?1$" AND paths MATCHES "usr/include/|\\.so(;|$)|/cmake/|pkgconfig")
    message(FATAL_ERROR "${pkg} holds development files:\n${paths}")
  endif()
  # The QML module's files in its package alone.
  if(NOT pkg STREQUAL "qml6-module-wvtreen" AND paths MATCHES "/qml/")
    message(FATAL_ERROR "${pkg} holds QML module files:\n${paths}")
  endif()
  if(pkg MATCHES "-dev$" AND paths MATCHES "\\.so\\.[0-9]")
    message(FATAL_ERROR "${pkg} holds a shared library:\n${paths}")
  endif()
  run("dpkg-deb -f ${deb}" dpkg-deb -f ${deb} Depends)
  foreach(wanted IN LISTS ${pkg}_depends)
    if(NOT run_output MATCHES "${wanted}")
      message(FATAL_ERROR "${pkg} does not depend on ${wanted}: ${run_output}")
    endif()
  endforeach()
endforeach()
list(SORT found)
list(SORT packages)
if(NOT found STREQUAL packages)
  message(FATAL_ERROR "packages made: ${found}; expected: ${packages}")
endif()
message(STATUS "packages: ${found}, each with its files, dependencies and copyright")

# An install rule without a component would be in none of the packages.
run("install the rules of no component" ${CMAKE_COMMAND} --install ${BUILD_DIR} --component Unspecified
  --prefix ${WORK}/unspecified)
file(GLOB_RECURSE stray RELATIVE ${WORK}/unspecified ${WORK}/unspecified/*)
if(stray)
  message(FATAL_ERROR "installed, but in no package (an install rule without COMPONENT): ${stray}")
endif()

# ---- Unpacked: the library and its development files ----
foreach(pkg libwvtreen1 libwvtreen-dev wvtree)
  run("dpkg-deb -x ${${pkg}_deb}" dpkg-deb -x ${${pkg}_deb} ${root})
  expect_same_file(${root}/usr/share/doc/${pkg}/copyright ${SOURCE_DIR}/LICENSE)
endforeach()
file(GLOB pc_files ${root}/usr/lib/*/pkgconfig/wvtreen.pc ${root}/usr/lib/pkgconfig/wvtreen.pc)
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} ${pc_dir})
run("pkg-config" ${PKG_CONFIG} --cflags --libs wvtreen)
separate_arguments(flags UNIX_COMMAND "${run_output}")
run("pkg-config libdir" ${PKG_CONFIG} --variable=libdir wvtreen)
string(STRIP "${run_output}" libdir)
if(NOT libdir MATCHES "^${root}/")
  message(FATAL_ERROR "the unpacked wvtreen.pc points outside the root: ${libdir}")
endif()
run("compile the README's C example" ${CC} -std=c11 -Wall -Wextra -Werror ${SOURCE_DIR}/tests/consumer/pc_main.c
  -o ${WORK}/readme_c ${flags} -Wl,-rpath,${libdir})
run_readme_example("README's C example against the unpacked packages" ${WORK}/readme_c)

run("configure a CMake client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK}/cmake_client
  -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${root}/usr -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("build the CMake client" ${CMAKE_COMMAND} --build ${WORK}/cmake_client)
run("run the CMake client" ${WORK}/cmake_client/consumer)
message(STATUS "CMake client against the unpacked packages: ${run_output}")

run("the unpacked wvtree" ${root}/usr/bin/wvtree --version)
if(NOT run_output STREQUAL "wvtree ${VERSION}\n")
  message(FATAL_ERROR "the unpacked wvtree --version printed:\n${run_output}")
endif()

# ---- With the Qt packages ----
if(QT)
  foreach(pkg libwvtreen-qt1 libwvtreen-qt-dev)
    run("dpkg-deb -x ${${pkg}_deb}" dpkg-deb -x ${${pkg}_deb} ${root})
    expect_same_file(${root}/usr/share/doc/${pkg}/copyright ${SOURCE_DIR}/LICENSE)
  endforeach()
  run("configure a Qt client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/qt/consumer -B ${WORK}/qt_client
    -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${root}/usr)
  run("build and run the Qt client" ${CMAKE_COMMAND} --build ${WORK}/qt_client --target run)
  message(STATUS "wvtreen::qt client against the unpacked packages: built and ran")

  run("dpkg-deb -x ${qml6-module-wvtreen_deb}" dpkg-deb -x ${qml6-module-wvtreen_deb} ${root})
  expect_same_file(${root}/usr/share/doc/qml6-module-wvtreen/copyright ${SOURCE_DIR}/LICENSE)
  file(GLOB qml_import_dir LIST_DIRECTORIES true ${root}/usr/lib/*/qt6/qml ${root}/usr/lib/qt6/qml)
  run("configure a QML client" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/qt/qml_consumer -B ${WORK}/qml_client
    -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${root}/usr -DQML_IMPORT_DIR=${qml_import_dir})
  run("build and run the QML client" ${CMAKE_COMMAND} --build ${WORK}/qml_client --target run)
  message(STATUS "QML client against the unpacked packages: imported Wvtreen 1.0 from Qt's QML directory, ran")
endif()
