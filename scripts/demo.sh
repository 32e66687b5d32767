#!/usr/bin/env bash
# Runs volan on this machine against everything it needs: the devservice
# with a demo account, an OpenVPN lab (servers in a network namespace of their
# own, a throwaway CA) and the client in a client namespace joined to it.
#
#   bash scripts/demo.sh [--no-build] [--tour] [--out DIR] [--build-dir DIR]
#
# With a working display it leaves you at the sign-in window with the demo
# account filled in and waits until volan ends. Without one (or with --tour)
# it starts Xvfb and drives a scripted tour (scripts/demo_tour.sh), writing
# screenshots and report.txt to the output folder. Everything it starts is
# removed again on exit and on Ctrl-C.
#
# --no-build   use the build folder as it is (no install, no build)
# --tour       the scripted tour even when a display is there
# --out DIR    output folder (default build/demo/run-<time>)
# --build-dir  the linux preset's build folder (default build/linux)
set -uo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$src/build/linux"
do_build=1
tour=0
out=""
while [ $# -gt 0 ]; do
  case "$1" in
    --no-build) do_build=0 ;;
    --tour) tour=1 ;;
    --out) out="$2"; shift ;;
    --build-dir) build="$2"; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "demo: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

# The demo account (the lab's OpenVPN servers accept it too).
DEMO_USER=demo1
DEMO_PASSWORD=demo2026

say() { echo "demo: $*" >&2; }
die() { say "$*"; exit 1; }

# --- build ---
if [ "$do_build" = 1 ]; then
  bash "$src/scripts/install-deps.sh" || die "installing the packages failed"
  export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/volan-ccache}" CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=true
  (cd "$src" && cmake --preset linux >/dev/null) || die "cmake configure failed"
  targets=(volan update devservice volan-lab volan-remember deploy)
  (cd "$src" && cmake --build --preset linux --target "${targets[@]}") || die "build failed"
fi
# shellcheck source=lib/stage.sh
. "$src/scripts/lib/stage.sh"
stage_name=demo
[ -n "$out" ] || out="$src/build/demo/run-$(date +%Y%m%d-%H%M%S)-$$"
stage_init "$src" "$build" "$out"

display_works() {
  [ -n "${DISPLAY:-}" ] && { xdpyinfo >/dev/null 2>&1 || xwininfo -root >/dev/null 2>&1; }
}
if [ "$tour" = 0 ] && ! display_works; then
  say "no working display: running the scripted tour under Xvfb"
  tour=1
fi

stage_lab "$DEMO_USER" "$DEMO_PASSWORD"
[ -n "$lab_missing" ] && say "NO REAL TUNNEL: $lab_missing. The windows run against the devservice only."
stage_data "$out/demo-data.json" "$DEMO_USER" "$DEMO_PASSWORD"
stage_devservice "$out/demo-data.json"
stage_version_file noupdate.ini
stage_remember "$DEMO_USER" "$DEMO_PASSWORD"
[ "$tour" = 1 ] && stage_xvfb
start_volan

if [ "$tour" = 0 ]; then
  say "volan is on your display at the sign-in window, account $DEMO_USER filled in (password $DEMO_PASSWORD)."
  if [ -n "$ns" ]; then
    say "Node \"Lab OpenVPN\" connects for real (OVPN-UDP / OVPN-TCP). Try from another shell:"
    say "  sudo ip netns exec $ns ping $LAB_UDP_TUNNEL_SERVER"
  fi
  say "Close volan (or press Ctrl-C here) to end the demo and remove everything."
  wait "$volan_pid"
  exit 0
fi

# shellcheck source=demo_tour.sh
. "$src/scripts/demo_tour.sh"
run_tour
