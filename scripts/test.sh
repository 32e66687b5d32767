#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds the Linux,
# win64 and win32 targets, runs every Linux test and the win64 tests under
# wine64. Usage: scripts/test.sh [ctest -R regex]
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

echo "== ctest win64 (wine64)"
. scripts/wine-env.sh "$root/build/win64"
volan_wine_boot
rm -rf build/win64/wine-logs
ctest --test-dir build/win64 --output-on-failure --timeout 900 "${filter[@]}" || status=$?
echo "== gtest summaries of the win64 executables under wine64"
for log in build/win64/wine-logs/*.log; do
  [ -f "$log" ] || continue
  grep -E '^\[(  PASSED  |  FAILED  |  SKIPPED )\]|tests? ran' "$log" | sed "s|^|$(basename "$log" .log): |"
done
"$WINESERVER" -k >/dev/null 2>&1 || true
exit $status
