# The WebAssembly build (emscripten, no threads): the library's objects and
# the web glue linked into one ES module with its .wasm, which the JavaScript
# layer in web/ loads; and the test suite run under node. Included from the
# top directory, whose scope it shares.

# Neither benchmarks nor tools are made for the browser.
set(WVTREEN_BENCH OFF)
set(WVTREEN_TOOLS OFF)

# The glue's functions (web/shim/wvtreen_web.c), exported beside the library's.
set(WVTREEN_WEB_GLUE wvWebTreeNew wvWebNodeNew wvWebRestore wvWebSave wvWebBufferFree wvWebViewNew
  wvWebViewFree wvWebViewConfigure wvWebViewSetDefault wvWebViewFit wvWebViewSetExpanded wvWebViewIsExpanded
  wvWebViewCapacity wvWebViewLimit wvWebNodeInfoLayout wvWebViewStep wvWebPosFromNode wvWebNodeFromPos
  wvWebGetInfo wvWebScreen wvWebWalk)

# The module's exports: every listed export, the native ones (the string
# lookup, batch walks, memory streams), the glue and the allocator, as
# emscripten's JSON list.
wvtreen_read_exports(${PROJECT_SOURCE_DIR}/tree/exports.list wvtreen_names wvtreen_ordinals wvtreen_args)
wvtreen_read_native_exports(${PROJECT_SOURCE_DIR}/tree/exports.list wvtreen_native_names)
set(wvtreen_wasm_exports "")
foreach(name IN LISTS wvtreen_names wvtreen_native_names WVTREEN_WEB_GLUE ITEMS malloc free)
  list(APPEND wvtreen_wasm_exports "\"_${name}\"")
endforeach()
string(JOIN ", " wvtreen_wasm_exports ${wvtreen_wasm_exports})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/wasm_exports.json CONTENT "[${wvtreen_wasm_exports}]\n")

# web/wvtreen_core.mjs and web/wvtreen_core.wasm. The JavaScript layer
# instantiates the module itself (instantiateWasm), in the browser and under
# node alike: the loader's own node path needs require(), which an ES module
# lacks. Memory grows as trees do; nothing is kept on the file system.
add_executable(wvtreen_wasm $<TARGET_OBJECTS:wvtreen_objects> ${PROJECT_SOURCE_DIR}/web/shim/wvtreen_web.c)
target_include_directories(wvtreen_wasm PRIVATE ${PROJECT_SOURCE_DIR}/include)
set_target_properties(wvtreen_wasm PROPERTIES OUTPUT_NAME wvtreen_core SUFFIX .mjs
  RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/web
  LINK_DEPENDS ${PROJECT_BINARY_DIR}/wasm_exports.json)
target_link_options(wvtreen_wasm PRIVATE -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createWvtreenCore
  -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB
  -sEXPORTED_FUNCTIONS=@${PROJECT_BINARY_DIR}/wasm_exports.json)

if(WVTREEN_TESTS)
  # GoogleTest from its sources, built by em++.
  set(WVTREEN_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(${WVTREEN_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

  # Tests that start threads: without shared memory a thread cannot start.
  set(WVTREEN_WASM_THREADED_TESTS FileStreams.ThreadsSaveAtOnce Translations.InstalledOnlyOnTheInstallingThread)

  # Runs test program target under node (the toolchain's emulator) as
  # `shards` shards, leaving out the threaded tests. Its files live in the
  # module's own memory file system.
  function(wvtreen_wasm_tests target shards)
    target_link_options(${target} PRIVATE -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sENVIRONMENT=node
      --pre-js ${PROJECT_SOURCE_DIR}/web/shim/node_pre.js)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/shim/node_pre.js)
    list(JOIN WVTREEN_WASM_THREADED_TESTS ":" skipped)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}_wasm_${shard} COMMAND ${target} --gtest_filter=-${skipped})
      set_tests_properties(${target}_wasm_${shard} PROPERTIES TIMEOUT 900
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endfunction()
endif()
