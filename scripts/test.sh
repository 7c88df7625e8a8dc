#!/usr/bin/env bash
# Builds the project and runs every test: first a normal build, then a second build with
# AddressSanitizer and UndefinedBehaviorSanitizer (skip it with ZUV_SKIP_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/build-folder.sh
bash scripts/install-deps.sh
jobs=$(nproc)

# The sanitizer build is optimised less (-O1), as the sanitizers advise: it compiles in two
# thirds of the time.
sanitize_flags=(-DZUV_SANITIZE=ON -DZUV_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

run_suite() {
  local dir=$1
  shift
  local start=$SECONDS
  configure_build_folder "$dir" "$@"
  cmake --build "$dir" -j "$jobs"
  local built=$SECONDS
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure
  echo "$dir: built in $((built - start)) s, tested in $((SECONDS - built)) s ($jobs jobs)"
}

export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# The tests make the maker's data folder and drive folders, and Qt keeps its own settings:
# keep them out of the real home.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export XDG_DATA_HOME="$test_home/share" XDG_CONFIG_HOME="$test_home/config"

run_suite build
if [ "${ZUV_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize "${sanitize_flags[@]}"
fi
