# Shell functions that run the sample carrier service in the background for a script:
#
#   source samples/carrier_service/background.sh
#   start_sample_service <carrier_service program> <log file> [service options...]
#   ...                  (the service is stopped when the script exits)
#
# start_sample_service returns once the service listens, printing its first line; when the
# service cannot start (a port in use, a rater folder without settings) it prints the log and
# ends the script with exit code 1.

sample_service_pid=

stop_sample_service() {
  [ -n "$sample_service_pid" ] || return 0
  kill "$sample_service_pid" 2>/dev/null || true
  wait "$sample_service_pid" 2>/dev/null || true
  sample_service_pid=
}

start_sample_service() {
  local program=$1 log=$2
  shift 2
  "$program" "$@" >"$log" 2>&1 &
  sample_service_pid=$!
  trap stop_sample_service EXIT
  for _ in $(seq 100); do
    if grep -q "listening" "$log" 2>/dev/null; then
      head -n 1 "$log"
      return 0
    fi
    if ! kill -0 "$sample_service_pid" 2>/dev/null; then
      echo "The sample carrier service did not start:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "The sample carrier service did not start within 10 seconds." >&2
  exit 1
}
