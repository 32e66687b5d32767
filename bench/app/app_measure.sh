# shellcheck shell=bash
# Measuring helpers of bench/app/app_bench.sh: times from the screen probe,
# PSS of a process and of its tree, wake-ups of every thread, the table.

# since <t0> <probe line> <field>: seconds from t0 to the probe's field
# ("mapped" or "painted"), three decimals.
since() {
  awk -v t0="$1" -v f="$3" '{ for (i = 1; i < NF; i++) if ($i == f) printf "%.3f\n", $(i + 1) - t0 }' <<<"$2"
}

# Ends one process we started and waits for it.
stop_pid() {
  kill "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
}

# PSS of one process in kB (smaps_rollup).
pss_kb() { awk '$1 == "Pss:" { print $2; exit }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

rss_kb() { awk '$1 == "Rss:" { print $2; exit }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

# The process and all its descendants, one pid a line.
tree_pids() {
  local all=("$1") i=0 kid
  while ((i < ${#all[@]})); do
    for kid in $(pgrep -P "${all[i]}"); do all+=("$kid"); done
    i=$((i + 1))
  done
  printf '%s\n' "${all[@]}"
}

tree_pss_kb() {
  local sum=0 p
  for p in $(tree_pids "$1"); do sum=$((sum + $(pss_kb "$p"))); done
  echo "$sum"
}

# "pid name PSS" of each process of the tree.
tree_list() {
  local p
  for p in $(tree_pids "$1"); do
    printf '%-8s %-24s %8s kB\n' "$p" "$(cat "/proc/$p/comm" 2>/dev/null)" "$(pss_kb "$p")"
  done
}

# wakeups <seconds> <report file> <pid>...: context switches (voluntary and
# involuntary) of every thread of each process over that time. Prints
# "<pid> <name> <per second>" a line; writes the busiest threads to the report.
wakeups() {
  python3 - "$@" <<'PY'
import os, sys, time
seconds, report, pids = float(sys.argv[1]), sys.argv[2], sys.argv[3:]

def sample(pid):
    counts = {}
    try:
        tids = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return counts
    for tid in tids:
        try:
            text = open(f"/proc/{pid}/task/{tid}/status").read()
        except OSError:
            continue
        fields = dict(line.split(":", 1) for line in text.splitlines() if ":" in line)
        switches = int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])
        counts[tid] = (fields["Name"].strip(), switches)
    return counts

def name(pid):
    try:
        return open(f"/proc/{pid}/comm").read().strip()
    except OSError:
        return "?"

names = {pid: name(pid) for pid in pids}
before = {pid: sample(pid) for pid in pids}
time.sleep(seconds)
after = {pid: sample(pid) for pid in pids}
lines = []
for pid in pids:
    total = 0
    for tid, (thread, n) in after[pid].items():
        delta = n - before[pid].get(tid, (thread, 0))[1]
        total += delta
        if delta:
            lines.append((delta, f"{delta / seconds:7.2f}/s  {names[pid]} (pid {pid}) thread {tid} {thread}"))
    print(f"{pid} {names[pid]} {total / seconds:.2f}")
with open(report, "w") as f:
    for _, line in sorted(lines, reverse=True):
        f.write(line + "\n")
PY
}

# From wakeups' lines: wake_of <lines> <pid> | wake_named <lines> <name> |
# wake_others <lines> <pid> <name>: the figure of one process, of the
# processes of a name, of the rest.
wake_of() { awk -v p="$2" '$1 == p { print $3; f = 1 } END { if (!f) print "n/a" }' <<<"$1"; }
wake_named() { awk -v n="$2" '$2 == n { s += $3; f = 1 } END { if (f) printf "%.2f\n", s; else print "n/a" }' <<<"$1"; }
wake_others() {
  awk -v p="$2" -v n="$3" '$1 != p && $2 != n { s += $3 } END { printf "%.2f\n", s }' <<<"$1"
}

# The mappings of a process by PSS, largest first (anonymous memory as [anon]).
pss_by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6) ? $6 : "[anon]" }
       $1 == "Pss:" { pss[name] += $2 }
       END { for (n in pss) printf "%8d kB  %s\n", pss[n], n }' "/proc/$1/smaps" 2>/dev/null | sort -rn
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

row_header() {
  printf '%-50s %10s %10s %7s %10s\n' figure value baseline ratio goal
  printf '%-50s %10s %10s %7s %10s\n' "------" "-----" "--------" "-----" "----"
}

# row <figure> <value> <baseline> <unit> <goal>
row() {
  local ratio
  ratio=$(awk -v v="$2" -v b="$3" 'BEGIN { if (v ~ /^[0-9.]+$/ && b ~ /^[0-9.]+$/ && b > 0) printf "%.2f", v / b; else print "-" }')
  printf '%-50s %10s %10s %7s %10s\n' "$1" "$2 $4" "$3 $4" "$ratio" "$5"
}
