# The Qt item models (library wvtreen_qt, installed as wvtreen::qt), their
# tests and the qt_pages example. Included from the top directory when
# WVTREEN_QT is on; the models need Qt 6 Core, the tests and the example
# Widgets and Test as well.
find_package(Qt6 REQUIRED COMPONENTS Core)

file(GLOB WVTREEN_QT_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/qt/src/*.cpp)
add_library(wvtreen_qt SHARED ${WVTREEN_QT_SOURCES} ${PROJECT_SOURCE_DIR}/include/wvtreen_qt.hpp)
add_library(wvtreen::qt ALIAS wvtreen_qt)
# The project's own Qt code spells Qt's keywords Q_SLOTS, Q_SIGNALS, Q_EMIT
# and holds to that here; clients keep the keywords, which no public header
# uses as a name (the qt_consumer test includes every one after Qt's).
set(WVTREEN_QT_DEFINITIONS QT_NO_KEYWORDS)
target_compile_definitions(wvtreen_qt PRIVATE ${WVTREEN_QT_DEFINITIONS})
target_link_libraries(wvtreen_qt PUBLIC wvtreen Qt6::Core)
target_include_directories(wvtreen_qt PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# Qt's headers must not stop a build with warnings as errors: they come in
# as system headers, and the models are held to the project's warnings.
set_target_properties(wvtreen_qt PROPERTIES AUTOMOC ON EXPORT_NAME qt
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# The models are packaged apart from the library (components qt and qt-dev),
# their CMake targets in a file of their own that the package's config reads
# only when the package's qt component is asked for.
install(TARGETS wvtreen_qt EXPORT wvtreenQtTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qt NAMELINK_COMPONENT qt-dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/wvtreen_qt.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT qt-dev)
install(EXPORT wvtreenQtTargets NAMESPACE wvtreen:: DESTINATION ${WVTREEN_CMAKE_DIR} COMPONENT qt-dev)

add_subdirectory(${PROJECT_SOURCE_DIR}/examples/qt_pages ${PROJECT_BINARY_DIR}/examples/qt_pages)
if(WVTREEN_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/qt ${PROJECT_BINARY_DIR}/tests/qt)
endif()

# The page grid's benchmark (bench/qt_rows.cpp), a client of wvtreen_qt: built
# with the Qt tests and run once briefly among them, so that it cannot rot.
if(WVTREEN_TESTS OR WVTREEN_BENCH)
  find_package(benchmark QUIET)
endif()
if(benchmark_FOUND AND (WVTREEN_TESTS OR WVTREEN_BENCH))
  add_executable(bench_qt_rows ${PROJECT_SOURCE_DIR}/bench/qt_rows.cpp)
  target_link_libraries(bench_qt_rows PRIVATE wvtreen_qt benchmark::benchmark)
  target_compile_definitions(bench_qt_rows PRIVATE ${WVTREEN_QT_DEFINITIONS})
  if(WVTREEN_TESTS)
    add_dependencies(qt_tests bench_qt_rows)
    add_test(NAME qt_bench_rows COMMAND bench_qt_rows --benchmark_min_time=0.01)
    set_tests_properties(qt_bench_rows PROPERTIES LABELS qt TIMEOUT 300)
  endif()
endif()
