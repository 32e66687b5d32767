#!/usr/bin/env bash
# The devservice program as the wine fixture runs it: starts plain and https,
# serves a file and nothing outside its folder, answers a sign-in body it
# cannot read with 400, and is
# gone after "stop". Usage: devservice_program_test.sh <devservice> <source dir> <work dir>
set -euo pipefail
bin="$1"; src="$2"; work="$3"
mkdir -p "$work"
state="$work/state"
fixture="$src/tests/http/devservice_fixture.sh"
trap '"$fixture" stop "$state" >/dev/null 2>&1 || true' EXIT
"$fixture" start "$state" "$bin" "$src" "$work/ca" >/dev/null
read -r port tls <"$state"
pids=$(cat "$state.pids")
want="$src/tests/http/data/www/version.ini"
curl -sf "http://127.0.0.1:$port/version.ini?1" | cmp - "$want"
curl -sf --cacert "$work/ca/ca.pem" "https://localhost:$tls/version.ini?1" | cmp - "$want"
code=$(curl -s -o /dev/null -w '%{http_code}' -A VolanClient --data-binary 'm=windows&a=login&p=garbage' \
  "http://127.0.0.1:$port/login.php?$(date +%s)")
[ "$code" = 400 ] || { echo "unreadable sign-in gave $code"; exit 1; }
code=$(curl -s -o /dev/null -w '%{http_code}' --path-as-is "http://127.0.0.1:$port//etc/passwd")
case "$code" in 403|404) ;; *) echo "//etc/passwd gave $code"; exit 1 ;; esac
code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port/_x/status/418/a")
[ "$code" = 418 ] || { echo "status rule gave $code"; exit 1; }
"$fixture" stop "$state"

for pid in $pids; do
  if kill -0 "$pid" 2>/dev/null; then echo "devservice $pid still running"; exit 1; fi
done
echo "devservice program ok"
