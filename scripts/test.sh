#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds the Linux,
# win64 and win32 targets, runs every Linux test, the win64 tests under wine64
# and the win32 tests under 32-bit wine. Usage: scripts/test.sh [ctest -R regex]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/volan-ccache}"
export CCACHE_MAXSIZE=5G
# Clones in other folders share the cache: paths are hashed relative to here.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true

filter=()
[ $# -gt 0 ] && filter=(-R "$1")

for preset in linux win64 win32; do
  echo "== build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done

# One virtual display for every window test (GTK on Linux, wine's X11 driver).
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:77
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  sleep 1
fi

status=0
echo "== ctest linux"
ctest --test-dir build/linux --output-on-failure -j2 --timeout 600 "${filter[@]}" || status=$?

# Both Windows bitnesses run, each under its own wine in its own prefix.
for preset in win64 win32; do
  echo "== ctest $preset (wine)"
  (
    . scripts/wine-env.sh "$root/build/$preset"
    volan_wine_boot
    rm -rf "build/$preset/wine-logs"
    rc=0
    ctest --test-dir "build/$preset" --output-on-failure --no-tests=error --timeout 900 "${filter[@]}" || rc=$?
    "$WINESERVER" -k >/dev/null 2>&1 || true
    exit $rc
  ) || status=$?
  echo "== gtest summaries of the $preset executables under wine"
  for log in "build/$preset"/wine-logs/*.log; do
    [ -f "$log" ] || continue
    grep -E '^\[(  PASSED  |  FAILED  |  SKIPPED )\]|tests? ran' "$log" | sed "s|^|$preset $(basename "$log" .log): |"
  done
done
exit $status
