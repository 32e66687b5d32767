#!/bin/bash
# scripts/demo.sh --no-build --tour, twice in a row: each run's report must
# end in PASS with a ping through the tunnel, and no lab namespace, server or
# client may be left after either run.
# Usage: demo_twice_test.sh <source dir> <build dir> <out>
set -u
src="$1"; build="$2"; out="$3"

need() {
  if [ -n "${CI:-}" ] && [ "${CI}" != 0 ] && [ "${CI}" != false ]; then
    echo "FAIL: $1" >&2; exit 1
  fi
  echo "SKIP: $1" >&2; exit 77
}
[ "$(id -u)" = 0 ] || need "needs root for the lab's network namespaces"
ip netns list >/dev/null 2>&1 || need "network namespaces are not available"
[ -c /dev/net/tun ] || need "/dev/net/tun is missing"
for tool in Xvfb xdotool import openvpn; do
  command -v "$tool" >/dev/null || need "$tool is not installed"
done

fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$out"; mkdir -p "$out"

# Lab names carry the pid of the volan-lab that made them: volt<pid>c / s.
lab_names() { ip netns list 2>/dev/null | grep -o "volt$1[cs]"; }

for run in 1 2; do
  dir="$out/run$run"
  bash "$src/scripts/demo.sh" --no-build --tour --build-dir "$build" --out "$dir" \
    >"$out/run$run.log" 2>&1
  rc=$?
  [ -f "$dir/report.txt" ] || fail "run $run wrote no report (exit $rc): $(tail -20 "$out/run$run.log")"
  tail -1 "$dir/report.txt" | grep -q '^result: PASS$' || fail "run $run: $(cat "$dir/report.txt")"
  [ "$rc" = 0 ] || fail "run $run exited $rc"
  grep -q '^ping: ok$' "$dir/report.txt" || fail "run $run: no ping through the tunnel"
  for shot in 1-sign-in 2-main 4-connected; do
    [ -s "$dir/$shot.png" ] || fail "run $run: no screenshot $shot.png"
  done
  lab_pid=$(grep -o 'client namespace volt[0-9]*c' "$out/run$run.log" | grep -o '[0-9]*' | head -1)
  [ -n "$lab_pid" ] || fail "run $run: the lab's namespace is not named in its log"
  left=$(lab_names "$lab_pid")
  [ -z "$left" ] || fail "run $run left namespaces behind: $left"
  [ ! -e "$dir/lab/lab.env" ] || fail "run $run left lab.env (volan-lab did not end cleanly)"
  kill -0 "$lab_pid" 2>/dev/null && fail "run $run: volan-lab $lab_pid still running"
  xdisplay=$(head -1 "$dir/xvfb.display" 2>/dev/null)
  [ -n "$xdisplay" ] || fail "run $run: no Xvfb display recorded"
  [ ! -e "/tmp/.X$xdisplay-lock" ] || fail "run $run left Xvfb :$xdisplay running"
  echo "run $run: PASS (lab $lab_pid removed)"
done
echo "PASS: reports and screenshots in $out"
