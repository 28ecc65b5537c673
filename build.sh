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

cmd_demo() {
  base_packages
  native_build >/dev/null
  ./build/tools/wvtree demo
}

cmd_test() {
  base_packages
  native_build
  (cd build && ctest --output-on-failure -j "$JOBS")
}

case "${1:-}" in
  demo) cmd_demo ;;
  test) cmd_test ;;
  *) echo "usage: $0 demo|test" >&2; exit 2 ;;
esac
