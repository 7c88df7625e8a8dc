#!/usr/bin/env bash
# The main job, one command on a fresh machine: installs what is missing, builds the programs,
# lays out the rater folder (build/rater), starts the sample carrier service on 127.0.0.1:18471,
# runs Upvex.exe for the sample carrier and stops the service again.
#
# With a display, Upvex shows its window, connects at once and stays open until you close it.
# Without one it runs on Qt's offscreen platform, silently: it connects, and closes when the
# upload has succeeded. Either way the window is saved as a screenshot once the response page
# has rendered, and the script prints where the page and the screenshot are.
# ZUV_BUILD_DIR names another build folder than build/.
set -euo pipefail
cd "$(dirname "$0")/.."
source samples/carrier_service/background.sh
source scripts/build-folder.sh
root=$(pwd)
# The build folder (build/ unless ZUV_BUILD_DIR names another).
build=$(realpath -m "${ZUV_BUILD_DIR:-build}")

bash scripts/install-deps.sh
# Only what this job runs; bash scripts/test.sh builds the tests and benchmarks.
echo "Building the programs (Upvex.exe, Quorin.exe, Tolvane.exe, StandInRater), the rater folder"
echo "and the sample carrier service in $build:"
configure_build_folder "$build"
cmake --build "$build" -j "$(nproc)" --target rater_folder carrier_service

rater=$build/rater
run=$build/run
port=18471
rm -rf "$run"
mkdir -p "$run/tmp"
service_log=$run/carrier-service.log
screenshot=$run/upvex-response.png
page_copy=$run/upvex-response.html

# The service reads the request-signing key from the rater folder's settings, as Upvex does.
start_sample_service "$build/samples/carrier_service/carrier_service" "$service_log" \
  --rater-folder "$rater" --port "$port"

# Upvex keeps the pages it shows (ZUV*) in the temporary folder; this run gets one of its own.
upvex_env=(TMPDIR="$run/tmp" ZUV_SCREENSHOT="$screenshot")
# The browser engine's sandbox refuses to run as root, with a display or without.
[ "$(id -u)" -eq 0 ] && upvex_env+=(QTWEBENGINE_DISABLE_SANDBOX=1)
upvex_limit=()
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Running Upvex.exe carrierid=SAMPLE: close its window when you have seen the quote."
  upvex_args=(carrierid=SAMPLE autoconnect=1)
else
  echo "No display: running Upvex.exe carrierid=SAMPLE silently on the offscreen platform."
  upvex_env+=(QT_QPA_PLATFORM=offscreen)
  upvex_args=(carrierid=SAMPLE silent=1)
  # A failed upload shows the window, which nobody can close here.
  upvex_limit=(timeout 180)
fi

# What Upvex and its browser engine print goes to a file, shown when the upload fails, as does
# Upvex's own log beside the program (each run writes it anew).
upvex_output=$run/upvex-output.log
upvex_log=$rater/Upvex.log
run_started=$run/.upvex-started
touch "$run_started"
status=0
(cd "$rater" && env "${upvex_env[@]}" "${upvex_limit[@]}" ./Upvex.exe "${upvex_args[@]}") \
  >"$upvex_output" 2>&1 || status=$?

page=$(grep -l "Annual premium" "$run"/tmp/ZUV* 2>/dev/null | head -n 1 || true)
if [ "$status" -ne 0 ] || [ -z "$page" ] || [ ! -s "$screenshot" ]; then
  if [ "$status" -eq 124 ]; then
    echo "Upvex did not show a quote within 180 s and was stopped." >&2
  else
    echo "Upvex did not show a quote (exit code $status)." >&2
  fi
  echo "Its log ($upvex_log):" >&2
  if [ -f "$upvex_log" ] && ! [ "$run_started" -nt "$upvex_log" ]; then
    tr -d '\r' <"$upvex_log" >&2
    echo >&2
  else
    echo "  (not written in this run)" >&2
  fi
  echo "What Upvex printed:" >&2
  grep -v -e '^$' "$upvex_output" >&2 || echo "  (nothing)" >&2
  echo "What the carrier service saw:" >&2
  cat "$service_log" >&2
  exit 1
fi
cp "$page" "$page_copy"
echo "Quote received. What the carrier service saw:"
tail -n +2 "$service_log"
echo "Response page:        $page"
echo "  (a copy):           $page_copy"
echo "Screenshot of Upvex:  $screenshot"
