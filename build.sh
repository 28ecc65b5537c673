#!/usr/bin/env bash
# Set-up and build entry points; see README.md.
#   ./build.sh demo   build the library and the wvtree tool, and show its demo
#   ./build.sh test   build everything and run every test suite (or only
#                     the stages named: ./build.sh test web browser)
#   ./build.sh dll    cross-build only the Windows DLL
#   ./build.sh packages  make the Debian packages, the source tarball and the
#                     Windows zip
#   ./build.sh abi-baseline  write the shared library's ABI as the committed
#                     baseline (tree/libwvtreen.so.1.abi)
#   ./build.sh wasm   build the WebAssembly module and the npm package in web/
#   ./build.sh web    build them and serve the browser demo on 127.0.0.1
# Every build made here treats warnings as errors (WVTREEN_WERROR). The
# builds that run the test suites check the library's internal assertions
# (WVTREEN_ASSERTS); the ones that the demo, the benchmarks and the DLL come
# from are built as a user would build them, without.
set -euo pipefail
cd "$(dirname "$0")"

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

# Installs the Debian packages that are missing (needs root and the network
# to Debian's archive).
need_packages() {
  local missing=()
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: missing packages ${missing[*]}; run as root to install them" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# What the library and the tool need (the tool reads and writes JSON, parses
# its command line with CLI11, and its browse verb draws through ncursesw and
# folds case with utf8proc).
TOOL_PACKAGES=(cmake g++ ninja-build nlohmann-json3-dev libcli11-dev libncurses-dev libutf8proc-dev)

base_packages() {
  need_packages "${TOOL_PACKAGES[@]}" pkgconf libgtest-dev libgmock-dev libbenchmark-dev
}

# Configures build directory $1 with Ninja and warnings as errors; the
# other arguments are passed on to cmake. The Qt models and the API
# reference are left to the qt and docs stages, which turn them on again.
configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DWVTREEN_WERROR=ON -DWVTREEN_QT=OFF -DWVTREEN_DOCS=OFF "$@" >/dev/null
}

# Runs the tests of build directory $1 (the other arguments, ctest's, select
# them), after checking that every selected test can fail: each has a
# timeout, none passes on a regular expression alone.
run_suite() {
  local dir=$1
  shift
  cmake -DCTEST=ctest -DDIR="$dir" -DSELECT="$(IFS='|'; echo "$*")" -P cmake/check_test_properties.cmake
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" "$@")
}

# Release build in directory $1 with C compiler $2 and C++ compiler $3:
# everything (library, tool, examples, tests, benchmarks), no assertions.
release_build() {
  configure "$1" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER="$2" -DCMAKE_CXX_COMPILER="$3" \
    -DWVTREEN_ASSERTS=OFF
  cmake --build "$1" -j "$JOBS"
}

# The whole suite with the assertions on, built with g++ (benchmarks aside:
# they are built, without assertions, by the Release stage).
native_test() {
  need_packages clang-14 # the install test builds a consumer with clang++-14 too
  need_packages tmux     # the browse test drives the tool in a pseudo-terminal
  # The completions are tested in bash and zsh, the manual page read by groff.
  need_packages bash-completion zsh groff-base
  configure build-check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DWVTREEN_ASSERTS=ON -DWVTREEN_BENCH=OFF
  cmake --build build-check -j "$JOBS"
  run_suite build-check
}

# The API reference (cmake/docs.cmake): HTML and man pages from the public
# headers, where an undocumented item, parameter or result is an error; the
# check of the statuses they name, with its own test; and man reading the
# pages from an install of the development component (which holds the
# library's link name, hence the library built too).
docs_test() {
  need_packages doxygen man-db
  configure build-docs -DCMAKE_BUILD_TYPE=Release -DWVTREEN_DOCS=ON -DWVTREEN_ASSERTS=OFF -DWVTREEN_BENCH=OFF \
    -DWVTREEN_TOOLS=OFF
  cmake --build build-docs -j "$JOBS" --target docs wvtreen
  run_suite build-docs -L docs
  echo "docs: build-docs/docs/html/index.html, man pages in build-docs/docs/man/man3"
}

# Release builds as users make them, with g++ (build/, which the demo uses
# too) and clang; the suite runs in the clang one.
release_test() {
  need_packages clang-14
  release_build build gcc g++
  release_build build-clang clang-14 clang++-14
  run_suite build-clang
}

# The whole test suite again under AddressSanitizer, LeakSanitizer and
# UBSan, in its own build directory.
sanitizer_build() {
  need_packages clang-14 libclang-rt-14-dev
  configure build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DWVTREEN_SANITIZE=ON -DWVTREEN_ASSERTS=ON -DWVTREEN_BENCH=OFF
  cmake --build build-asan -j "$JOBS"
}

sanitizer_test() {
  sanitizer_build
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan
}

# The tests that start threads (their names hold "Thread": the built-in
# file streams' table and its lock, the per-thread seams) under
# ThreadSanitizer, in a build of the unit test binary alone.
thread_test() {
  need_packages clang-14 libclang-rt-14-dev
  configure build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
    -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DWVTREEN_ASSERTS=ON -DWVTREEN_BENCH=OFF -DWVTREEN_TOOLS=OFF
  cmake --build build-tsan -j "$JOBS" --target wvtreen_tests
  TSAN_OPTIONS=halt_on_error=1 run_suite build-tsan -R Thread
}

# ---- Windows: the DLL cross-built with MinGW-w64, its tests run under Wine ----

WIN_TOOLCHAIN=(g++-mingw-w64-i686 binutils-mingw-w64-i686)
WIN_TEST_PACKAGES=(googletest wine wine32:i386)

# Installs the missing Windows build packages; says which could not be had
# and stops when that fails.
need_windows_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing for the Windows build: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "error: cannot install ${missing[*]} (needed for the Windows build and its Wine tests): not root" >&2
    exit 1
  fi
  for p in "${missing[@]}"; do
    if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386 || {
        echo "error: cannot add the i386 architecture needed for ${p}" >&2
        exit 1
      }
    fi
  done
  if ! apt-get update -qq || ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; then
    echo "error: could not install ${missing[*]} (needed for the Windows build and its Wine tests)" >&2
    exit 1
  fi
}

# Configures directory $1 for the Release cross build; the other arguments
# are passed on to cmake.
windows_configure() {
  local dir=$1
  shift
  configure "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake "$@"
}

# The DLL as it is shipped: no tests, no assertions.
cmd_dll() {
  need_packages cmake ninja-build
  need_windows_packages "${WIN_TOOLCHAIN[@]}"
  windows_configure build-win -DWVTREEN_TESTS=OFF -DWVTREEN_ASSERTS=OFF
  cmake --build build-win --target wvtreen -j "$JOBS"
  echo "built build-win/wvtreen.dll and build-win/libwvtreen.dll.a"
}

# The DLL and the suite with the assertions on, the tests run under Wine;
# in a directory of its own, so that build-win/ keeps the shipped DLL.
windows_test() {
  need_windows_packages "${WIN_TOOLCHAIN[@]}" "${WIN_TEST_PACKAGES[@]}"
  windows_configure build-win-test -DWVTREEN_TESTS=ON -DWVTREEN_ASSERTS=ON
  cmake --build build-win-test -j "$JOBS"
  run_suite build-win-test
}

# ---- The shared library's ABI ----

# libwvtreen.so.1 with the debug information libabigail reads (RelWithDebInfo),
# built as users build it, in build-abi/.
abi_build() {
  need_packages abigail-tools
  configure build-abi -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DWVTREEN_ASSERTS=OFF -DWVTREEN_TESTS=OFF -DWVTREEN_BENCH=OFF -DWVTREEN_TOOLS=OFF
  cmake --build build-abi --target wvtreen -j "$JOBS"
}

# Runs cmake/check_abi.cmake on the library of build-abi/ in mode $1.
abi_check() {
  cmake -DMODE="$1" -DABIDW=abidw -DABIDIFF=abidiff -DLIBRARY="$PWD/build-abi/libwvtreen.so.1" \
    -DHEADERS="$PWD/include" -DBASELINE="$PWD/tree/libwvtreen.so.1.abi" -DWORK="$PWD/build-abi/abi" \
    -P cmake/check_abi.cmake
}

# The library's ABI against the committed one: any change but an addition
# fails. The check itself runs first, on a fixture library with planted
# changes.
abi_test() {
  abi_build
  cmake -DCC=gcc -DABIDW=abidw -DABIDIFF=abidiff -DWORK="$PWD/build-abi/planted" -P tests/abi/planted.cmake
  abi_check check
}

# Writes the library's ABI as the new baseline (docs/versions.md says when).
cmd_abi_baseline() {
  abi_build
  abi_check write
}

# ---- Release packages ----

# Makes the release packages: the Debian packages and the source tarball in
# build-pkg/ (a Release build with the Qt models, installed under /usr as
# Debian's packages are), the Windows zip in build-win/ (the DLL as
# shipped). llvm-14 has llvm-dlltool, which makes the MSVC import library;
# qt6-declarative-dev the QML module; CPack's Debian generator reads the
# binaries' dependencies through file.
make_packages() {
  need_packages dpkg-dev file qt6-base-dev qt6-declarative-dev llvm-14 doxygen
  need_windows_packages "${WIN_TOOLCHAIN[@]}"
  configure build-pkg -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_C_COMPILER=gcc \
    -DCMAKE_CXX_COMPILER=g++ -DWVTREEN_ASSERTS=OFF -DWVTREEN_TESTS=OFF -DWVTREEN_BENCH=OFF -DWVTREEN_QT=ON \
    -DWVTREEN_DOCS=ON
  cmake --build build-pkg -j "$JOBS"
  rm -f build-pkg/*.deb build-pkg/*.tar.gz build-win/*.zip
  (cd build-pkg && cpack >/dev/null && cpack --config CPackSourceConfig.cmake >/dev/null)
  windows_configure build-win -DWVTREEN_TESTS=OFF -DWVTREEN_ASSERTS=OFF
  cmake --build build-win --target wvtreen -j "$JOBS"
  (cd build-win && cpack >/dev/null)
}

# The packages made and checked (tests/packages/): the .deb files unpacked
# into a scratch root and built against, the source tarball's files, the
# zip's files and import libraries, and clients built from the zip run
# under Wine. lld-14 links the client in Microsoft's form; the QML client
# runs offscreen (qt6-qpa-plugins).
packages_test() {
  make_packages
  need_packages pkgconf clang-14 lld-14 qt6-qpa-plugins
  need_windows_packages wine wine32:i386
  local version
  version=$(sed -n 's/^project(wvtreen VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  cmake -DPACKAGES="$PWD/build-pkg" -DBUILD_DIR="$PWD/build-pkg" -DWORK="$PWD/build-pkg/deb_check" -DSOURCE_DIR="$PWD" -DVERSION="$version" \
    -DCC=gcc -DCXX=g++ -DPKG_CONFIG=pkgconf -DGENERATOR=Ninja -DQT=1 -P tests/packages/debs.cmake
  cmake -DTARBALL="$PWD/build-pkg/wvtreen-$version.tar.gz" -DSOURCE_DIR="$PWD" -DGIT="$(command -v git || true)" \
    -P tests/packages/source.cmake
  cmake -DZIP="$PWD/build-win/wvtreen-$version-win32.zip" -DWORK="$PWD/build-win/zip_check" -DSOURCE_DIR="$PWD" \
    -DMINGW_CC=i686-w64-mingw32-gcc -DLLVM_NM=llvm-nm-14 -DLLVM_READOBJ=llvm-readobj-14 -DCLANG=clang-14 \
    -DLLD_LINK=/usr/lib/llvm-14/bin/lld-link -DWINE="$(command -v wine || command -v wine-stable)" \
    -P tests/packages/windows_zip.cmake
}

cmd_packages() {
  make_packages
  echo "packages: build-pkg/*.deb, build-pkg/wvtreen-*.tar.gz, build-win/wvtreen-*-win32.zip"
}

# Only the library and the tool, in a directory of their own (the Release
# stage builds everything in build/), with the build's progress shown.
cmd_demo() {
  need_packages "${TOOL_PACKAGES[@]}"
  echo "building the library and the wvtree tool in build-demo/"
  configure build-demo -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DWVTREEN_ASSERTS=OFF -DWVTREEN_TESTS=OFF -DWVTREEN_BENCH=OFF
  cmake --build build-demo --target wvtree -j "$JOBS"
  local tools="$PWD/build-demo/tools"
  echo
  "$tools/wvtree" demo
  echo
  echo "The tool is $tools/wvtree. To run it as 'wvtree', as above:"
  echo "  export PATH=\"$tools:\$PATH\""
}

# The Qt item models (wvtreen_qt), their QML module and its Qt Quick
# example, their QtTest programs, offscreen, the Qt benchmarks run once
# briefly (so that they cannot rot), and clients of the installed package
# with and without its qt component; with g++ and the assertions on. Only
# the Qt targets are built: the rest of the suite is the native stage's. Qt
# Quick (qt6-declarative-dev, and the QtQuick QML module to run) is
# installed here only. QtQuick imports QtQml.WorkerScript, which Debian's
# package of it does not pull in.
qt_test() {
  need_packages qt6-base-dev qt6-qpa-plugins fonts-dejavu-core qt6-declarative-dev qml6-module-qtquick \
    qml6-module-qtqml-workerscript
  configure build-qt -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DWVTREEN_ASSERTS=ON -DWVTREEN_BENCH=OFF -DWVTREEN_TOOLS=OFF -DWVTREEN_QT=ON
  cmake --build build-qt -j "$JOBS" --target qt_tests
  QT_QPA_PLATFORM=offscreen run_suite build-qt -L qt
  echo "qt: screenshots of qt_pages and qt_quick_pages in build-qt/tests/qt/qt_pages.png and qt_quick_pages.png"
}

# Runs a fuzz target with its output in log; on a fault shows the log's end
# and stops the script.
fuzz_target() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $1 found a fault; its input is in build-fuzz/" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || true
}

# The libFuzzer targets (clang, ASan, UBSan; docs/fuzzing.md): built in
# build-fuzz, the committed corpora replayed, then each target fuzzed for
# FUZZ_SECONDS (30 by default). A fault fails the run and leaves its input
# in build-fuzz/.
fuzz_run() {
  need_packages clang libclang-rt-14-dev
  configure build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWVTREEN_ASSERTS=ON \
    -DWVTREEN_FUZZ=ON -DWVTREEN_TESTS=OFF -DWVTREEN_BENCH=OFF -DWVTREEN_TOOLS=OFF
  cmake --build build-fuzz -j "$JOBS" --target restore_fuzz edit_fuzz
  local target
  for target in restore edit; do
    local fuzzer="build-fuzz/fuzz/${target}_fuzz"
    mkdir -p "build-fuzz/corpus/$target"
    echo "fuzz: replaying fuzz/corpus/$target"
    fuzz_target "build-fuzz/$target-replay.log" "$fuzzer" -runs=0 -close_fd_mask=2 "fuzz/corpus/$target"
    echo "fuzz: $target for ${FUZZ_SECONDS:-30} s"
    fuzz_target "build-fuzz/$target.log" "$fuzzer" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 \
      -timeout=10 -close_fd_mask=2 -dict=fuzz/stream.dict -artifact_prefix=build-fuzz/ \
      "build-fuzz/corpus/$target" "fuzz/corpus/$target"
  done
}

# ---- WebAssembly: the module, the npm package, the demo in Chromium ----

WASM_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

# emscripten and what its tools need. Its JavaScript tools load Debian's
# acorn from /usr/share/nodejs, which a node from elsewhere does not search.
emscripten_env() {
  need_packages emscripten cmake ninja-build googletest
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
}

# node and npm, from Debian when the machine has none.
need_node() {
  command -v node >/dev/null 2>&1 || need_packages nodejs
  command -v npm >/dev/null 2>&1 || need_packages npm
}

# Configures directory $1 for emscripten; the other arguments go to cmake.
wasm_configure() {
  local dir=$1
  shift
  configure "$dir" -DCMAKE_TOOLCHAIN_FILE="$WASM_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release "$@"
}

# The shipped module (build-wasm/web/wvtreen_core.mjs and .wasm, without
# assertions) and the package in web/dist/: the TypeScript compiled, the
# module beside it.
wasm_package() {
  emscripten_env
  need_node
  wasm_configure build-wasm -DWVTREEN_TESTS=OFF -DWVTREEN_ASSERTS=OFF
  cmake --build build-wasm --target wvtreen_wasm -j "$JOBS"
  # dist/ afresh: a file a former build left there would be packed too.
  rm -rf web/dist
  (cd web && npm ci --no-audit --no-fund --loglevel=error && npx tsc -p .)
  cp build-wasm/web/wvtreen_core.mjs build-wasm/web/wvtreen_core.wasm web/dist/
}

cmd_wasm() {
  wasm_package
  echo "built build-wasm/web/wvtreen_core.mjs and wvtreen_core.wasm; the npm package in web/ (web/dist/)"
}

cmd_web() {
  wasm_package
  node web/serve.mjs "${PORT:-8080}"
}

# The library's test suite built with emscripten, assertions on, run under
# node (the threaded tests left out).
wasm_test() {
  emscripten_env
  need_node
  wasm_configure build-wasm-test -DWVTREEN_TESTS=ON -DWVTREEN_ASSERTS=ON
  cmake --build build-wasm-test -j "$JOBS"
  run_suite build-wasm-test
}

# The package: declarations and sources checked by tsc, the declarations
# compiled as clients see them (with esnext's lib and with ES2022's alone),
# the unit tests and the packed tarball's install under node.
web_test() {
  wasm_package
  (cd web && npx tsc --noEmit -p . && npx tsc --noEmit -p test && npx tsc --noEmit -p test/es2022 &&
    node --test test/*.test.mjs)
}

# The demo in headless Chromium; the screenshot and speed figures go to
# build-wasm/web/.
browser_test() {
  need_packages chromium
  need_node
  (cd web && WVTREEN_WEB_OUT="$PWD/../build-wasm/web" node --test browser/*.test.mjs)
  echo "browser: screenshot build-wasm/web/demo.png, figures build-wasm/web/browser-figures.json"
}

# The packed package in a small Vite app (Vite pinned by web/'s lock file):
# built and served on 127.0.0.1, and under Vite's dev server, each loaded in
# headless Chromium.
bundler_test() {
  need_packages chromium
  need_node
  [ -f web/dist/wvtreen_core.wasm ] && [ -d web/node_modules/vite ] || wasm_package
  (cd web && node --test bundler/*.test.mjs)
}

# The stages of `./build.sh test`, in order, each with its function.
STAGE_NAMES=(native docs abi qt release sanitizer thread windows packages fuzz wasm web browser bundler)
declare -A STAGE_FUNCTIONS=([native]=native_test [docs]=docs_test [abi]=abi_test [qt]=qt_test
  [release]=release_test [sanitizer]=sanitizer_test [thread]=thread_test [windows]=windows_test
  [packages]=packages_test [fuzz]=fuzz_run [wasm]=wasm_test [web]=web_test [browser]=browser_test
  [bundler]=bundler_test)

# Runs stage $1 with its time; the summary counts what passed.
STAGES_PASSED=()
STAGE=""
stage() {
  STAGE=$1
  local start=$SECONDS
  echo "== stage $STAGE"
  "${STAGE_FUNCTIONS[$STAGE]}"
  echo "== stage $STAGE passed in $((SECONDS - start)) s"
  STAGES_PASSED+=("$STAGE")
  STAGE=""
}

# The closing line: how many stages passed and failed, and which of those
# asked for did not run (after a failure, or because they were not asked).
stage_summary() {
  local failed=$1 not_run=() name
  for name in "${STAGE_NAMES[@]}"; do
    [[ " ${STAGES_PASSED[*]} ${STAGE:-} " == *" $name "* ]] || not_run+=("$name")
  done
  local line="stages: ${#STAGES_PASSED[@]} passed, $failed failed"
  [ -n "${STAGE:-}" ] && line+=" ($STAGE)"
  [ ${#not_run[@]} -gt 0 ] && line+=", ${#not_run[@]} not run (${not_run[*]})"
  echo "$line"
}

# A failing stage stops the script; this says which, in the summary's form.
stage_failed() {
  if [ -n "$STAGE" ]; then
    echo "== stage $STAGE failed" >&2
    stage_summary 1 >&2
  fi
}

# Runs the stages named (all by default), in their fixed order.
cmd_test() {
  local name wanted=("$@")
  for name in "${wanted[@]}"; do
    [ -n "${STAGE_FUNCTIONS[$name]:-}" ] || {
      echo "error: no stage '$name' (stages: ${STAGE_NAMES[*]})" >&2
      exit 2
    }
  done
  trap stage_failed EXIT
  base_packages
  for name in "${STAGE_NAMES[@]}"; do
    if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then stage "$name"; fi
  done
  stage_summary 0
}

case "${1:-}" in
  demo) cmd_demo ;;
  test) shift; cmd_test "$@" ;;
  dll) cmd_dll ;;
  packages) cmd_packages ;;
  abi-baseline) cmd_abi_baseline ;;
  wasm) cmd_wasm ;;
  web) cmd_web ;;
  *) echo "usage: $0 demo|test [STAGE...]|dll|packages|abi-baseline|wasm|web" >&2; exit 2 ;;
esac
