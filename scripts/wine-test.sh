#!/usr/bin/env bash
# Runs one Windows gtest executable under wine (wine64, or 32-bit wine for an
# i686 build; see wine-env.sh). Used by ctest.
# Usage: wine-test.sh <build-dir> <test.exe> [gtest args...]
# Passes only when gtest printed its "[  PASSED  ]" line and nothing failed:
# wine can exit 0 without running anything at all.
set -u
build="$1"; exe=$(readlink -f "$2"); shift 2
. "$(dirname "$0")/wine-env.sh" "$build"
[ -f "$WINEPREFIX/system.reg" ] || volan_wine_boot
# Each run's output is kept so the test command can show the gtest summaries.
mkdir -p "$build/wine-logs"
out="$build/wine-logs/$(basename "$exe" .exe).log"
cd "$(dirname "$exe")"
timeout "${VOLAN_WINE_TIMEOUT:-600}" "$WINE" "$exe" --gtest_color=no "$@" </dev/null 2>&1 | tee "$out"
rc=${PIPESTATUS[0]}
if ! grep -q '^\[  PASSED  \]' "$out"; then
  echo "wine-test: no gtest PASSED line (exit $rc)"; exit 1
fi
if grep -q '^\[  FAILED  \]' "$out"; then exit 1; fi
exit "$rc"
