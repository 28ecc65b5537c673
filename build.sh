#!/usr/bin/env bash
# Set-up and build entry points; see README.md.
#   ./build.sh demo   build the library and the wvtree tool, and show its demo
#   ./build.sh test   build everything and run every test suite
#   ./build.sh dll    cross-build only the Windows DLL
set -euo pipefail
cd "$(dirname "$0")"

JOBS=$(nproc 2>/dev/null || echo 2)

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

base_packages() {
  need_packages cmake g++ ninja-build pkgconf libgtest-dev libgmock-dev libbenchmark-dev
}

native_build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$JOBS"
}

# The whole test suite again under AddressSanitizer, LeakSanitizer and
# UBSan, in its own build directory.
sanitizer_build() {
  need_packages clang-14 libclang-rt-14-dev
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWVTREEN_SANITIZE=ON -DWVTREEN_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$JOBS"
}

sanitizer_test() {
  sanitizer_build
  (cd build-asan &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$JOBS")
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

# Configures build-win/ for the cross build; tests ON or OFF.
windows_configure() {
  cmake -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-mingw.cmake -DWVTREEN_TESTS="$1" >/dev/null
}

cmd_dll() {
  need_packages cmake ninja-build
  need_windows_packages "${WIN_TOOLCHAIN[@]}"
  windows_configure OFF
  cmake --build build-win --target wvtreen -j "$JOBS"
  echo "built build-win/wvtreen.dll and build-win/libwvtreen.dll.a"
}

windows_test() {
  need_windows_packages "${WIN_TOOLCHAIN[@]}" "${WIN_TEST_PACKAGES[@]}"
  windows_configure ON
  cmake --build build-win -j "$JOBS"
  (cd build-win && ctest --output-on-failure -j "$JOBS")
}

cmd_demo() {
  base_packages
  native_build >/dev/null
  ./build/tools/wvtree demo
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
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DWVTREEN_FUZZ=ON -DWVTREEN_TESTS=OFF -DWVTREEN_BENCH=OFF -DWVTREEN_TOOLS=OFF >/dev/null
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

cmd_test() {
  base_packages
  native_build
  (cd build && ctest --output-on-failure -j "$JOBS")
  sanitizer_test
  windows_test
  fuzz_run
  # Every stage above stops the script on a failure, so reaching here means
  # the native, sanitizer, Windows and fuzz stages all passed.
  echo "stages: 4 passed, 0 failed"
}

case "${1:-}" in
  demo) cmd_demo ;;
  test) cmd_test ;;
  dll) cmd_dll ;;
  *) echo "usage: $0 demo|test|dll" >&2; exit 2 ;;
esac
