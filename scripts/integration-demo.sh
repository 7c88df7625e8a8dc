#!/usr/bin/env bash
# An integration run as an agency management system starts it:
#
#   Tolvane.exe /SYSTEM SAMPLEAMS <agency data file>
#
# from the rater folder (build/rater). Tolvane restarts Quorin.exe with " /AUTOP"; Quorin.exe
# writes the rater's parameter file CallRate.ini, starts the desktop rater named by the
# CallExe setting (here the stand-in rater, which records what it was given) and reports the
# run to the activity service (here the sample carrier service on 127.0.0.1:18471).
#
#   bash scripts/integration-demo.sh            desktop rater
#   bash scripts/integration-demo.sh --online   the online rater's round trip instead: Quorin.exe
#                                               writes the service request file, a second Upvex
#                                               sends it and writes the result file, for which
#                                               the resident Quorin.exe waits
set -euo pipefail
cd "$(dirname "$0")/.."
source samples/carrier_service/background.sh
source scripts/build-folder.sh
root=$(pwd)
# The build folder (build/ unless ZUV_BUILD_DIR names another).
build=$(realpath -m "${ZUV_BUILD_DIR:-build}")

online=0
case "${1:-}" in
  "") ;;
  --online) online=1 ;;
  *) echo "usage: bash scripts/integration-demo.sh [--online]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
echo "Building the programs, the rater folder and the sample carrier service in $build:"
configure_build_folder "$build"
cmake --build "$build" -j "$(nproc)" --target rater_folder carrier_service

rater=$build/rater
demo=$build/integration-demo
port=18471
rm -rf "$demo"
mkdir -p "$demo/agency" "$demo/tmp" "$demo/drive_c"
# The agency system's data file: one line for the rater.
data_file=$demo/agency/QUOTE.TXT
printf 'SAMPLEAMS|WHITFIELD, DANA|214 PLEASANT STREET|WORCESTER|MA|01609|AUTOP|2019 SUBARU OUTBACK\r\n' >"$data_file"
activity_log=$demo/activity.log
rater_record=$demo/stand-in-rater.txt
service_log=$demo/carrier-service.log

start_sample_service "$build/samples/carrier_service/carrier_service" "$service_log" \
  --rater-folder "$rater" --port "$port" --activity-log "$activity_log"

run_env=(TMPDIR="$demo/tmp" ZUV_DRIVE_C="$demo/drive_c" ZUV_STAND_IN_RATER_RECORD="$rater_record")
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && run_env+=(QT_QPA_PLATFORM=offscreen)
# Qt wants a private runtime folder and says so on every start when there is none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 0700 "$demo/tmp/runtime"
  run_env+=(XDG_RUNTIME_DIR="$demo/tmp/runtime")
fi
# The round trip's second Upvex starts the browser engine, whose sandbox refuses to run as root.
[ "$(id -u)" -eq 0 ] && run_env+=(QTWEBENGINE_DISABLE_SANDBOX=1)
tolvane_args=(/SYSTEM SAMPLEAMS "$data_file")
[ "$online" -eq 1 ] && tolvane_args+=(ratingtype=QZT /SR)

echo "Running, in $rater:"
echo "  Tolvane.exe ${tolvane_args[*]}"
status=0
(cd "$rater" && env "${run_env[@]}" timeout 180 ./Tolvane.exe "${tolvane_args[@]}") || status=$?
[ "$status" -eq 0 ] || echo "Tolvane.exe ended with exit code $status." >&2

echo
if [ "$online" -eq 1 ]; then
  request_file=$demo/agency/QUOTE_Out.TXT
  result_file=$demo/drive_c/zuvrate/SAMPLEAMSQZT.dat
  echo "== The service request file Quorin.exe wrote ($request_file):"
  cat "$request_file" 2>/dev/null || echo "(none)"
  echo
  echo "== The result file the round trip wrote (c:\\zuvrate\\SAMPLEAMSQZT.dat = $result_file):"
  cat "$result_file" 2>/dev/null || echo "(none)"
else
  echo "== What the stand-in rater received (its record, with a copy of the parameter file: $rater_record):"
  sed '/^----- begin parameter file/,$d' "$rater_record" 2>/dev/null || echo "(the rater was not started)"
fi
echo
echo "== Section [Caller] of $rater/CallRate.ini:"
sed -n '/^\[Caller\]/,/^\[/p' "$rater/CallRate.ini" 2>/dev/null | sed '/^\[[^C]/d' || echo "(none)"
echo
echo "== What the activity service received ($activity_log):"
cat "$activity_log" 2>/dev/null || echo "(no report)"
echo
echo "== Requests the sample service answered:"
tail -n +2 "$service_log"
