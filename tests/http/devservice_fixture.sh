#!/usr/bin/env bash
# ctest fixture for the Windows tests under wine, which cannot start a Linux
# program themselves: starts the Linux devservice (plain and https) in the
# background and writes "<port> <tls port>" to <state>; "stop" ends both.
# Usage: devservice_fixture.sh start <state> <devservice> <source dir> <ca dir>
#        devservice_fixture.sh stop <state>
set -euo pipefail
cmd="$1"; state="$2"
if [ "$cmd" = stop ]; then
  if [ -f "$state.pids" ]; then
    pids=$(cat "$state.pids")
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    # Wait for them to go, so that a next start never meets the old ones.
    for i in $(seq 50); do
      alive=0
      for pid in $pids; do kill -0 "$pid" 2>/dev/null && alive=1; done
      [ $alive = 0 ] && break
      sleep 0.1
    done
    for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
  fi
  rm -f "$state" "$state.pids" "$state".out*
  exit 0
fi
bin="$3"; src="$4"; ca="$5"
if [ ! -x "$bin" ]; then
  echo "devservice not found at $bin: build the Linux tree first (scripts/test.sh does)" >&2
  exit 1
fi
"$0" stop "$state"
data="$src/tests/http/data"
bash "$src/tests/http/make_test_ca.sh" "$ca"
start() {  # out-file, extra args...
  local out="$1"; shift
  setsid "$bin" --port 0 --root "$data/www" --data "$data/accounts.json" --site "$src/tools/devservice/site" "$@" \
    >"$out" 2>&1 </dev/null &
  echo $! >>"$state.pids"
  for i in $(seq 100); do
    [ -s "$out" ] && break
    sleep 0.05
  done
  head -n1 "$out"
}
port=$(start "$state.out1")
tls=$(start "$state.out2" --cert "$ca/server.pem" --key "$ca/server.key")
case "$port$tls" in
  *[!0-9]*|"") echo "devservice did not start: $(cat "$state".out*)" >&2; exit 1 ;;
esac
echo "$port $tls" >"$state"
echo "devservice on 127.0.0.1:$port and https $tls"
