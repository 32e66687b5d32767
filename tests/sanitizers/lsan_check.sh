#!/usr/bin/env bash
# Runs tests of the linux-asan build with leak detection on and WITHOUT the
# system-library suppressions, and fails when a leak report's stack holds a
# frame of our own sources (src/ or tests/): the suppressions may hide only
# what the desktop libraries keep. Reports that touch only system libraries
# are counted and left alone.
#   tests/sanitizers/lsan_check.sh [build-dir] [ctest -R regex]
# Needs DISPLAY for the GTK tests.
set -euo pipefail
build=${1:-build/linux-asan}
regex=${2:-.}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The tests' property puts the suppressions in front of LSAN_OPTIONS; a later
# empty "suppressions=" wins.
LSAN_OPTIONS="detect_leaks=1:suppressions=" ctest --test-dir "$build" -R "$regex" \
  --output-on-failure >"$log" 2>&1 || true
ours=$(awk '/(Direct|Indirect) leak of/ { inleak = 1; blk = $0; next }
            inleak && /^ *$/ { if (blk ~ / \.\.\/\.\.\/(src|tests)\//) { print blk; print "" } inleak = 0; next }
            inleak { blk = blk "\n" $0 }' "$log")
total=$(grep -cE '(Direct|Indirect) leak of' "$log" || true)
echo "leak reports without suppressions: $total"
if [ -n "$ours" ]; then
  echo "leak reports with a frame of our sources:"
  echo "$ours"
  exit 1
fi
echo "none of them has a frame of our sources"
