# The Windows build: the DLL with its .def file, import library and string
# table, and the tests run under Wine. Included from the top directory, whose
# scope it shares: the settings below hold for the whole build.

# wvtreen.dll: the listed exports by name and ordinal, undecorated, with
# the status texts as a string table. The runtime is linked in, so the DLL
# needs only system DLLs.
enable_language(RC)
wvtreen_def_file(${PROJECT_SOURCE_DIR}/tree/exports.list wvtreen.dll ${PROJECT_BINARY_DIR}/wvtreen.def
  ${PROJECT_BINARY_DIR}/wvtreen-implib.def)
add_library(wvtreen SHARED $<TARGET_OBJECTS:wvtreen_objects>
  ${PROJECT_SOURCE_DIR}/tree/resources/status_texts.rc ${PROJECT_BINARY_DIR}/wvtreen.def)
target_include_directories(wvtreen PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
target_compile_features(wvtreen INTERFACE cxx_std_17) # wvtreen.hpp needs C++17
target_link_options(wvtreen PRIVATE -static -Wl,--kill-at -Wl,--no-undefined)
set_target_properties(wvtreen PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
  ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
# The linker's import library would name the undecorated symbols, which a
# client compiled against the header (calling name@N) cannot link; dlltool
# replaces it after every link, from the same list.
add_custom_command(TARGET wvtreen POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} --kill-at -d ${PROJECT_BINARY_DIR}/wvtreen-implib.def -D wvtreen.dll
    -l $<TARGET_LINKER_FILE:wvtreen>
  COMMENT "Making the import library of wvtreen.dll")
add_library(wvtreen::wvtreen ALIAS wvtreen)
# An import library in the form Microsoft's linker reads (wvtreen.lib), for
# clients built with MSVC, made from the same list by llvm-dlltool (Debian:
# llvm-14). Without the tool the build makes only the MinGW one.
find_program(WVTREEN_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(WVTREEN_LLVM_DLLTOOL)
  set(WVTREEN_MSVC_IMPLIB ${PROJECT_BINARY_DIR}/wvtreen.lib)
  add_custom_command(TARGET wvtreen POST_BUILD
    COMMAND ${WVTREEN_LLVM_DLLTOOL} -m i386 -k -d ${PROJECT_BINARY_DIR}/wvtreen-implib.def -D wvtreen.dll
      -l ${WVTREEN_MSVC_IMPLIB}
    COMMENT "Making the MSVC import library of wvtreen.dll")
endif()
set_property(SOURCE ${PROJECT_SOURCE_DIR}/tree/resources/status_texts.rc APPEND PROPERTY
  OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/tree/resources/status_texts.def)
# Programs linked with the static library hold the string table
# themselves, where the texts are looked up in the module of the code.
target_sources(wvtreen_core INTERFACE ${PROJECT_SOURCE_DIR}/tree/resources/status_texts.rc)
# Programs, the test programs among them, carry their runtime too.
set(CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS} -static")

# Install (and the zip of cmake/packaging.cmake): the DLL, both import
# libraries, the headers, the licence and a short read-me.
install(TARGETS wvtreen RUNTIME DESTINATION bin COMPONENT runtime ARCHIVE DESTINATION lib COMPONENT dev)
if(WVTREEN_MSVC_IMPLIB)
  install(FILES ${WVTREEN_MSVC_IMPLIB} DESTINATION lib COMPONENT dev)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include COMPONENT dev
  FILES_MATCHING PATTERN "wvtreen*.h" PATTERN "wvtreen*.hpp" PATTERN "wvtreen_qt.hpp" EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/windows-README.txt DESTINATION . RENAME README.txt COMPONENT dev)

# Neither benchmarks nor tools are made for Windows.
set(WVTREEN_BENCH OFF)
set(WVTREEN_TOOLS OFF)

if(WVTREEN_TESTS)
  # GoogleTest from its sources, built by the cross compiler.
  set(WVTREEN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${WVTREEN_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # Test programs run under Wine, in a prefix of this build directory that
  # one set-up test makes before the others start.
  find_program(WVTREEN_WINE NAMES wine wine-stable REQUIRED)
  set(WVTREEN_WINE_ENV WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    ${WVTREEN_WINE_ENV} ${WVTREEN_WINE})
  enable_testing()
  add_test(NAME wine_prefix COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot --init)
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 300)

  # Adds test name running target under Wine after the prefix is made.
  function(wvtreen_wine_test name target)
    add_test(NAME ${name} COMMAND ${target} ${ARGN})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix TIMEOUT 600)
  endfunction()

  add_subdirectory(tests/wine)
endif()
