#!/usr/bin/env bash
# Builds the project and runs every test: first a normal build; then the layers without Qt
# built with clang, their tests and the fuzz targets (skip it with ZUV_SKIP_CLANG=1); then a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (skip it with ZUV_SKIP_SANITIZE=1).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/build-folder.sh
bash scripts/install-deps.sh
jobs=$(nproc)

# The sanitizer build is optimised less (-O1), as the sanitizers advise: it compiles in two
# thirds of the time.
sanitize_flags=(-DZUV_SANITIZE=ON -DZUV_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

# run_suite <folder> [cmake options...]: configures and builds the folder, runs its tests and
# says how long each took, whether it passed or failed; then names each test that skipped, with
# its reason.
run_suite() {
  local dir=$1
  shift
  local start=$SECONDS built status=0
  configure_build_folder "$dir" "$@" && cmake --build "$dir" -j "$jobs" || status=$?
  built=$SECONDS
  if [ "$status" -ne 0 ]; then
    echo "$dir: the build FAILED after $((built - start)) s ($jobs jobs)"
    return "$status"
  fi
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure || status=$?
  print_skip_reasons "$dir/Testing/Temporary/LastTest.log"
  if [ "$status" -ne 0 ] && only_leak_checker_crashes "$dir/Testing/Temporary/LastTest.log"; then
    # LeakSanitizer's own stop-the-world tracer now and then crashes as a loaded program ends
    # (google/sanitizers#1353): no leak and no failed check. Those tests run once more.
    echo "$dir: the leak checker itself crashed at the end of the tests above; they run once more:"
    status=0
    ctest --test-dir "$dir" --rerun-failed --output-on-failure || status=$?
  fi
  echo "$dir: built in $((built - start)) s, tested in $((SECONDS - built)) s ($jobs jobs)$(
    [ "$status" -eq 0 ] || echo ": tests FAILED")"
  return "$status"
}

# only_leak_checker_crashes <LastTest.log>: whether tests failed and every one of them failed
# only by the leak checker's crash ("Tracer caught signal"), not by a leak or a check.
only_leak_checker_crashes() {
  [ -f "$1" ] || return 1
  awk '
    /^[0-9]+\/[0-9]+ Test: / { crashed = 0; leaked = 0; next }
    /^Tracer caught signal / { crashed = 1 }
    /LeakSanitizer: detected memory leaks|\[  FAILED  \]/ { leaked = 1 }
    /^Test Failed\./ { if (crashed && !leaked) ++crashes; else ++others }
    END { exit !(crashes > 0 && others == 0) }' "$1"
}

# print_skip_reasons <LastTest.log>: each test that GoogleTest skipped, with the reason it gave
# (CTest itself says only "Skipped").
print_skip_reasons() {
  [ -f "$1" ] || return 0
  awk '
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, "Test: ") + 6); reason = ""; inside = 0; next }
    /: Skipped$/ { inside = 1; reason = ""; next }
    inside && /^\[  SKIPPED \]/ { skipped[++count] = name ": " (reason == "" ? "(no reason given)" : reason); inside = 0; next }
    inside { reason = reason (reason == "" ? "" : " ") $0; next }
    END {
      if (count == 0) exit
      print count " skipped, saying why:"
      for (i = 1; i <= count; ++i) print "  " skipped[i]
    }' "$1"
}

# A second compiler: the layers without Qt, their tests and the fuzz targets built with clang;
# each fuzz target then runs for a few seconds from its seed inputs (fuzz/seeds/<target>), all
# at once, into a corpus of the run's own so that nothing is written into the checkout.
fuzz_targets=(parser_fuzz text_codecs_fuzz xml_document_fuzz ini_file_fuzz command_line_fuzz)
run_clang_suite() {
  local dir=$1
  CC=clang CXX=clang++ run_suite "$dir" -DZUV_FUZZ=ON -DZUV_GUI=OFF -DZUV_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
  local start=$SECONDS corpus pids=() target failed=0
  corpus=$(mktemp -d)
  for target in "${fuzz_targets[@]}"; do
    mkdir -p "$corpus/$target"
    "$dir/fuzz/$target" -max_total_time=5 -timeout=10 -artifact_prefix="$corpus/$target/" \
      "$corpus/$target" "fuzz/seeds/$target" >"$corpus/$target.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!fuzz_targets[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed=1
      echo "${fuzz_targets[$i]} failed:"
      tail -n 40 "$corpus/${fuzz_targets[$i]}.log"
    fi
  done
  rm -rf "$corpus"
  echo "$dir: ${#fuzz_targets[@]} fuzz targets ran from their seeds in $((SECONDS - start)) s$(
    [ "$failed" = 0 ] || echo ": FAILED")"
  [ "$failed" = 0 ]
}

export QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1
# The tests make the maker's data folder and drive folders, Qt keeps its own settings, and Qt,
# Mesa and the window manager of the window tests keep caches: keep them all out of the real home.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
export XDG_DATA_HOME="$test_home/share" XDG_CONFIG_HOME="$test_home/config" XDG_CACHE_HOME="$test_home/cache"

run_suite build
if [ "${ZUV_SKIP_CLANG:-0}" != 1 ]; then
  run_clang_suite build-clang
fi
if [ "${ZUV_SKIP_SANITIZE:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-sanitize "${sanitize_flags[@]}"
fi
