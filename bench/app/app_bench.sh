#!/usr/bin/env bash
# Figures of the whole program as a user meets it: the real `volan` of the
# deployment folder, driven by X input against the devservice and the OpenVPN
# lab (scripts/lib/stage.sh, xdrive.sh), each figure against a baseline
# measured in the same run (a bare GTK window of the client's size,
# bench/app/bare_window). Prints a table; asserts nothing.
#
#   sudo bash bench/app/app_bench.sh [--build-dir DIR] [--out DIR] [--runs N] [--nodes N]
#                                    [--strace]
#
# 1. start to the sign-in window painted (its brand panel and title drawn);
# 2. the sign-in click to the main window with the node rows painted;
# 3. memory as PSS (smaps_rollup) at rest with the main window shown, and
#    the whole process tree (volan and its web processes) with the four web
#    panes opened;
# 4. wake-ups per second at rest (context switches of every thread over
#    20 s), disconnected and connected over OVPN-UDP. With --strace, each
#    rest is followed by 20 s of `strace -f -tt` of volan (strace-*.txt in
#    the output folder) to show who wakes.
# Needs root (the lab's namespaces: the generated nodes are pinged there, not
# on this machine's network) and the linux preset built with the targets
# volan, devservice, volan-lab, volan-remember, deploy, screen_probe and
# bare_window.
set -uo pipefail

src="$(cd "$(dirname "$0")/../.." && pwd)"
build="$src/build/linux"
out=""
runs=3
nodes=500
rest_seconds=20
trace=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$(cd "$2" && pwd)"; shift ;;
    --out) out="$2"; shift ;;
    --runs) runs="$2"; shift ;;
    --nodes) nodes="$2"; shift ;;
    --strace) trace=1 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "app_bench: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ -n "$out" ] || out="$build/bench/app/run-$(date +%Y%m%d-%H%M%S)"
probe="$build/bench/app/screen_probe"
bare="$build/bench/app/bare_window"
for f in "$probe" "$bare"; do
  [ -x "$f" ] || { echo "app_bench: $f is missing: build screen_probe and bare_window" >&2; exit 1; }
done

USER_NAME=demo1
USER_PASSWORD=demo2026

# shellcheck source=../../scripts/lib/stage.sh
. "$src/scripts/lib/stage.sh"
# shellcheck source=../../scripts/lib/xdrive.sh
. "$src/scripts/lib/xdrive.sh"
# shellcheck source=app_measure.sh
. "$src/bench/app/app_measure.sh"
stage_name=app_bench
stage_init "$src" "$build" "$out"
stage_lab "$USER_NAME" "$USER_PASSWORD" || stage_die "needs the OpenVPN lab: $lab_missing"
stage_data "$out/data.json" "$USER_NAME" "$USER_PASSWORD" "$nodes"
stage_devservice "$out/data.json"
stage_version_file noupdate.ini
stage_remember "$USER_NAME" "$USER_PASSWORD"
stage_xvfb
log() { echo "app_bench: $*" >&2; }
# After a rest was counted: what woke volan, traced (it slows what it sees).
trace_rest() {
  [ "$trace" = 1 ] || return 0
  timeout -s INT "$rest_seconds" strace -f -tt -p "$volan_pid" -o "$out/strace-$1.txt" 2>/dev/null
  log "strace of the rest ($1): $out/strace-$1.txt"
}

# Layout points (window coordinates). LoginFrame.xml: brand panel x 0..340,
# "volanacc" title y 232..288; login_btn around (570, 338). update.xml: the
# caption band is 36 high. main.xml: an 8 px frame, caption 52 (blank band
# x 538..658), page tabs at y 60..96 (110 wide from x 18, 4 apart), rows of
# 35 from y 126 in the list column from x 104.
LOGIN_PAINTED=(--pixel "100,100,3a86f0" --varied "20,232,300,56")
UPDATE_PAINTED=(--pixel "300,10,3a86f0" --varied "10,4,200,28")
MAIN_PAINTED=(--pixel "600,12,3a86f0" --varied "150,130,130,26" --varied "150,375,130,26")

# --- baseline: the bare window, started the same way (in the client namespace)
bare_times=()
for ((i = 0; i < runs; i++)); do
  t0=$(date +%s.%N)
  (exec ip netns exec "$ns" env DISPLAY="$DISPLAY" "$bare") &
  bare_pid=$!
  pids+=("$bare_pid")
  r=$("$probe" --class BareWindow --pixel 100,100,3a86f0 --pixel 500,100,ffffff --timeout 30) ||
    stage_die "the bare window was not painted"
  bare_times+=("$(since "$t0" "$r" painted)")
  if ((i < runs - 1)); then stop_pid "$bare_pid"; fi
done
sleep 3
bare_pss=$(pss_kb "$bare_pid")
bare_rss=$(rss_kb "$bare_pid")
bare_wake=$(wake_of "$(wakeups "$rest_seconds" "$out/threads-bare.txt" "$bare_pid")" "$bare_pid")
log "bare window: start to painted $(printf '%s ' "${bare_times[@]}")s, PSS $bare_pss kB, wake-ups $bare_wake"
stop_pid "$bare_pid"

# --- 1. start to the sign-in window painted; 2. the sign-in click to the
# main window with its rows painted. Each run starts volan afresh.
login_times=()
update_times=()
main_times=()
for ((i = 0; i < runs; i++)); do
  t0=$(date +%s.%N)
  start_volan
  "$probe" --class UpdateFrame "${UPDATE_PAINTED[@]}" --timeout 30 >"$out/update.probe" &
  update_probe=$!
  r=$("$probe" --class LoginFrame "${LOGIN_PAINTED[@]}" --timeout 60) ||
    stage_die "no painted sign-in window (see $out/volan.out)"
  login_times+=("$(since "$t0" "$r" painted)")
  wait "$update_probe" && update_times+=("$(since "$t0" "$(cat "$out/update.probe")" painted)")
  if ((i == runs - 1)); then
    # The sign-in window has the bare window's size and no web pane.
    sleep 3
    login_pss=$(pss_kb "$volan_pid")
    login_rss=$(rss_kb "$volan_pid")
    pss_by_mapping "$volan_pid" >"$out/pss-mappings-sign-in.txt"
    shot bench-1-sign-in
  fi
  login=$(window_of LoginFrame 10) || stage_die "no sign-in window"
  eval "$(xdotool getwindowgeometry --shell "$login")"
  xdotool mousemove --sync $((X + 570)) $((Y + 338))
  "$probe" --class VolanFrame "${MAIN_PAINTED[@]}" --timeout 60 >"$out/main.probe" &
  main_probe=$!
  sleep 0.5
  t_click=$(date +%s.%N)
  xdotool click 1
  wait "$main_probe" || stage_die "no painted main window after the sign-in click"
  main_times+=("$(since "$t_click" "$(cat "$out/main.probe")" painted)")
  if ((i < runs - 1)); then stop_pid "$volan_pid"; fi
done
log "start to sign-in painted: $(printf '%s ' "${login_times[@]}")s"
log "sign-in click to main window painted: $(printf '%s ' "${main_times[@]}")s"
main=$(window_of VolanFrame 5) || stage_die "no main window"
shot bench-2-main
# The service's notice comes about 5 s after sign-in; closed as a user would.
if notice=$(window_of PopWnd 12); then click_at "$notice" 462 18; fi
# The latency pass (five echoes, 1 s each at most) ends; then the rest.
sleep 10

# --- 3. memory at rest; 4. wake-ups at rest, disconnected
rest_pss=$(pss_kb "$volan_pid")
rest_rss=$(rss_kb "$volan_pid")
rest_tree=$(tree_pss_kb "$volan_pid")
pss_by_mapping "$volan_pid" >"$out/pss-mappings.txt"
mapfile -t tree < <(tree_pids "$volan_pid")
wake_idle=$(wakeups "$rest_seconds" "$out/threads-idle.txt" "${tree[@]}")
log "at rest: PSS $rest_pss kB, tree $rest_tree kB, wake-ups: $(tr '\n' ' ' <<<"$wake_idle")"
trace_rest disconnected

# The four web panes: the account pane is in the node page; the tabs show the
# other three. Back to the node list afterwards.
for x in 187 301 415; do click_at "$main" "$x" 78; sleep 3; done
click_at "$main" 73 78
sleep 5
shot bench-3-panes-back
panes_pss=$(pss_kb "$volan_pid")
panes_tree=$(tree_pss_kb "$volan_pid")
tree_list "$volan_pid" >"$out/tree-panes.txt"
log "four panes: PSS $panes_pss kB, tree $panes_tree kB"

# --- 4. connected: "Lab OpenVPN" (the first row) over OVPN-UDP
tunnel_up() { ip -n "$ns" -o link show type tun 2>/dev/null | grep -q tun; }
click_at "$main" 300 143
click_at "$main" 366 500
if chooser=$(window_of MenuWnd 10); then click_at "$chooser" 75 19; fi
click_at "$main" 466 492
wake_conn=""
if until_ok tunnel_up 45; then
  sleep 5
  shot bench-4-connected
  mapfile -t tree < <(tree_pids "$volan_pid")
  wake_conn=$(wakeups "$rest_seconds" "$out/threads-connected.txt" "${tree[@]}")
  log "connected: wake-ups: $(tr '\n' ' ' <<<"$wake_conn")"
  trace_rest connected
else
  log "no tunnel 45 s after connecting: the connected figure is missing"
  shot bench-4-connect-failed
fi

# --- the table
med() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
bare_t=$(med "${bare_times[@]}")
login_t=$(med "${login_times[@]}")
main_time=$(med "${main_times[@]}")
update_t=$( ((${#update_times[@]})) && med "${update_times[@]}" || echo n/a)
{
  echo "volan figures, $(date -u '+%Y-%m-%d %H:%M:%S UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "times: median of $runs starts (each: start, sign-in click); baseline: bare GTK window 800x572 started and painted the same way"
  row_header
  row "start -> first window (update check) painted" "$update_t" "$bare_t" s "-"
  row "start -> sign-in window painted" "$login_t" "$bare_t" s "-"
  # The update window acts on its check at its 2 s poll timer, by design.
  row "  the same less the update window's 2 s poll" \
    "$(awk -v t="$login_t" 'BEGIN { printf "%.3f", t - 2 }')" "$bare_t" s "-"
  row "sign-in click -> main window, $nodes nodes painted" "$main_time" "$bare_t" s "-"
  row "PSS at the sign-in window (no web pane)" "$(mb "$login_pss")" "$(mb "$bare_pss")" MB "-"
  row "PSS at rest, main window (volan alone)" "$(mb "$rest_pss")" "$(mb "$bare_pss")" MB "<= 1.2x"
  row "PSS at rest, process tree (+ web processes)" "$(mb "$rest_tree")" "$(mb "$bare_pss")" MB "-"
  row "PSS, four web panes opened, process tree" "$(mb "$panes_tree")" "$(mb "$bare_pss")" MB "<= 200 MB"
  row "wake-ups/s at rest, disconnected: volan" "$(wake_of "$wake_idle" "$volan_pid")" "$bare_wake" /s "<= 1"
  row "  its web processes" "$(wake_others "$wake_idle" "$volan_pid" openvpn)" "$bare_wake" /s "-"
  row "wake-ups/s at rest, connected: volan" "$(wake_of "$wake_conn" "$volan_pid")" "$bare_wake" /s "<= 1"
  row "  its openvpn child" "$(wake_named "$wake_conn" openvpn)" "$bare_wake" /s "-"
  row "  its web processes" "$(wake_others "$wake_conn" "$volan_pid" openvpn)" "$bare_wake" /s "-"
  echo "the test command's time on 2 cores: not run here (see scripts/test.sh; CI goal < 45 min)"
  echo "RSS: bare window $(mb "$bare_rss") MB, volan at the sign-in window $(mb "$login_rss") MB, at rest $(mb "$rest_rss") MB"
  echo "runs: bare ${bare_times[*]}; update check ${update_times[*]:-}; sign-in ${login_times[*]}; main ${main_times[*]}"
  echo "busiest threads at rest (disconnected):"; head -8 "$out/threads-idle.txt" | sed 's/^/  /'
  if [ -f "$out/threads-connected.txt" ]; then
    echo "busiest threads at rest (connected):"; head -8 "$out/threads-connected.txt" | sed 's/^/  /'
  fi
  echo "process tree with the panes:"; sed 's/^/  /' "$out/tree-panes.txt"
  echo "volan's PSS at the sign-in window by mapping (largest 6):"
  head -6 "$out/pss-mappings-sign-in.txt" | sed 's/^/  /'
  echo "volan's PSS at rest by mapping (largest 12):"; head -12 "$out/pss-mappings.txt" | sed 's/^/  /'
} | tee "$out/figures.txt"
