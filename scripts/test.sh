#!/usr/bin/env bash
# Builds the project and runs every test: first a normal build, then a second build with
# AddressSanitizer and UndefinedBehaviorSanitizer (skip it with ZUV_SKIP_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=$(nproc)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
}

export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# The tests make the maker's data folder and drive folders: keep them out of the real home.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export XDG_DATA_HOME="$test_home/share"

run_suite build
if [ "${ZUV_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize -DZUV_SANITIZE=ON -DZUV_BENCHMARKS=OFF
fi
