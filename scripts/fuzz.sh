#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and fuzzes each one in
# turn, then prints executions, executions per second and crashes per target.
#   scripts/fuzz.sh [seconds per target] [target name...]
# Environment: FUZZ_RUNS caps the executions per target (default 10000000);
# FUZZ_NICE is the nice level (default 19); FUZZ_SKIP_BUILD=1 skips the build.
# New inputs go to build/fuzz/corpus/<target>; the seed corpora in the source
# tree are only read. Crash inputs land in build/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
runs=${FUZZ_RUNS:-10000000}
nice_level=${FUZZ_NICE:-19}
build=build/fuzz

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/volan-ccache}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

# Target name and seed corpus, from the short corpus-replay tests the fuzz
# build registers for every target.
list_targets() {
  ctest --test-dir "$build" -N -L fuzz --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command", ["-"])  # no command until the target is built
    corpus = cmd[-1] if len(cmd) > 2 else ""
    print(t["name"], cmd[0], corpus)
'
}

if [[ ${FUZZ_SKIP_BUILD:-0} != 1 ]]; then
  cmake --preset fuzz >/dev/null
  mapfile -t names < <(list_targets | cut -d' ' -f1)
  nice -n "$nice_level" cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target "${names[@]}"
fi

wanted=("$@")
results=()
while read -r name exe seed; do
  if ((${#wanted[@]})) && [[ " ${wanted[*]} " != *" $name "* ]]; then continue; fi
  corpus=$build/corpus/$name
  crashes=$build/crashes/$name
  mkdir -p "$corpus" "$crashes"
  log=$build/fuzz-$name.log
  echo "== $name: up to ${seconds}s or $runs runs (log $log)"
  set +e
  nice -n "$nice_level" "$exe" -max_total_time="$seconds" -runs="$runs" \
    -artifact_prefix="$crashes/" -print_final_stats=1 "$corpus" ${seed:+"$seed"} >"$log" 2>&1
  rc=$?
  set -e
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  ncrash=$(find "$crashes" -type f | wc -l)
  results+=("$(printf '%-22s %12s %10s %8s %6s' "$name" "${execs:-?}" "${rate:-?}" "$ncrash" "$rc")")
done < <(list_targets)

printf '%-22s %12s %10s %8s %6s\n' target executions exec/s crashes exit
printf '%s\n' "${results[@]}"
