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
  targets=(volan devservice volan-lab volan-remember deploy)
  # The update program joins the deployment folder once it is part of the build.
  (cd "$src" && cmake --build --preset linux --target help | grep -q '^update:') && targets+=(update)
  (cd "$src" && cmake --build --preset linux --target "${targets[@]}") || die "build failed"
fi
for f in deploy/volan tools/devservice/devservice tools/lab/volan-lab tools/remember/volan-remember; do
  [ -x "$build/$f" ] || die "$build/$f is missing: build first (without --no-build)"
done

# --- the output folder: a copy of the deployment, so runs never touch the build ---
[ -n "$out" ] || out="$src/build/demo/run-$(date +%Y%m%d-%H%M%S)-$$"
mkdir -p "$out" || die "cannot make $out"
out="$(cd "$out" && pwd)"
rm -rf "$out/app"
cp -a "$build/deploy" "$out/app" || die "cannot copy the deployment folder"
app="$out/app"

# --- what this machine allows ---
lab_missing=""
if [ "$(id -u)" != 0 ]; then
  lab_missing="not root: no network namespaces, so no real tunnel"
elif ! ip netns list >/dev/null 2>&1; then
  lab_missing="network namespaces are not available (ip netns list fails)"
elif [ ! -c /dev/net/tun ]; then
  lab_missing="/dev/net/tun is missing"
elif ! command -v openvpn >/dev/null; then
  lab_missing="openvpn is not installed"
fi
display_works() {
  [ -n "${DISPLAY:-}" ] && { xdpyinfo >/dev/null 2>&1 || xwininfo -root >/dev/null 2>&1; }
}
if [ "$tour" = 0 ] && ! display_works; then
  say "no working display: running the scripted tour under Xvfb"
  tour=1
fi

# --- clean-up of everything started here, on any exit ---
pids=()       # started processes, stopped in reverse order
lab_pid=""
xvfb_pid=""
cleaned=0
cleanup() {
  [ "$cleaned" = 1 ] && return
  cleaned=1
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${pids[i]}" 2>/dev/null
  done
  if [ -n "$lab_pid" ]; then
    # volan-lab stops every process left in its namespaces and deletes them.
    kill "$lab_pid" 2>/dev/null
    for _ in $(seq 150); do kill -0 "$lab_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$lab_pid" 2>/dev/null
    wait "$lab_pid" 2>/dev/null
    "$build/tools/lab/volan-lab" remove-stale 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
  wait 2>/dev/null
}
trap cleanup EXIT
trap 'say "interrupted: cleaning up"; exit 130' INT TERM HUP

# --- the lab ---
ns=""   # the client namespace; empty without the lab
in_ns() { if [ -n "$ns" ]; then ip netns exec "$ns" "$@"; else "$@"; fi; }
if [ -z "$lab_missing" ]; then
  mkdir -p "$out/lab"
  rm -f "$out/lab/lab.env"
  "$build/tools/lab/volan-lab" up --dir "$out/lab" --user "$DEMO_USER" --password "$DEMO_PASSWORD" \
    >"$out/lab/volan-lab.log" 2>&1 &
  lab_pid=$!
  for _ in $(seq 600); do
    [ -f "$out/lab/lab.env" ] && break
    kill -0 "$lab_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -f "$out/lab/lab.env" ]; then
    # Read as data, not run: only LAB_* keys.
    while IFS='=' read -r key value; do
      case "$key" in LAB_[A-Z_]*) printf -v "$key" '%s' "$value" ;; esac
    done <"$out/lab/lab.env"
    ns="$LAB_CLIENT_NS"
    # The lab's CA is this deployment's service CA; the OpenVPN profile
    # names it beside itself.
    cp "$LAB_CA" "$app/cert/ca.crt" && cp "$LAB_CA" "$app/openvpn/ca.crt" ||
      die "cannot install the lab's CA"
    # Pings answered a little later, address by address (scripts/demo_echo.py);
    # the generated nodes that answer live on 10.201.1.0/24 there.
    ip netns exec "$LAB_SERVER_NS" sysctl -qw net.ipv4.icmp_echo_ignore_all=1 &&
      ip -n "$LAB_SERVER_NS" addr add 10.201.1.0/24 dev lo || die "cannot set up the lab's pings"
    (exec ip netns exec "$LAB_SERVER_NS" python3 "$src/scripts/demo_echo.py") >"$out/lab/echo.log" 2>&1 &
    pids+=($!)
    say "OpenVPN lab up: servers on $LAB_SERVER_ADDRESS (UDP $LAB_UDP_PORT, TCP $LAB_TCP_PORT), client namespace $ns"
  else
    lab_missing="the OpenVPN lab did not start: $(tail -5 "$out/lab/volan-lab.log")"
    lab_pid=""
  fi
fi
[ -n "$lab_missing" ] && say "NO REAL TUNNEL: $lab_missing. The windows run against the devservice only."

# --- the devservice, where the client runs (it listens on 127.0.0.1) ---
python3 - "$out/demo-data.json" "$DEMO_USER" "$DEMO_PASSWORD" "${LAB_SERVER_ADDRESS:-10.201.0.1}" \
  "${LAB_UDP_PORT:-11940}" "${LAB_TCP_PORT:-11941}" <<'EOF' || die "cannot write the demo data"
import json, sys
path, user, password, lab, udp, tcp = sys.argv[1:]
nodes = [{"area": "jp", "nasname": "Lab OpenVPN", "IP": lab,
          "info": "the local lab: real OpenVPN servers", "allow": "1", "onlineusers": "3",
          "maxusers": "100", "connecttype": f"OVPN-UDP={udp}#OVPN-TCP={tcp}#"}]
# Generated nodes: half answer pings (in the lab), half do not.
areas = ["us", "jp", "hk", "tw", "kr", "cn", "eu", "free"]
kinds = ["PPTP=1723#L2TP=1701#", "OVPN-UDP=1194#", "IPSEC=500#SSTP=443#", "OVPN-TCP=443#PPTP=1723#"]
for i in range(40):
    ip = f"10.201.{1 if i % 2 == 0 else 9}.{1 + i}"
    nodes.append({"area": areas[i % len(areas)], "nasname": f"Node {i + 1:02d}", "IP": ip,
                  "info": "generated", "allow": "1", "onlineusers": str((i * 7) % 90),
                  "maxusers": "100", "connecttype": kinds[i % len(kinds)]})
json.dump({"bad_login_message": "Wrong user name or password",
           "accounts": [{"username": user, "password": password, "srvtype": "vip",
                         "expiration": "+720h", "srvid": "1001"}],
           "nodes": nodes}, open(path, "w"), indent=1)
EOF
mkdir -p "$out/www"
(exec ${ns:+ip netns exec "$ns"} "$build/tools/devservice/devservice" --port 0 --root "$out/www" --data "$out/demo-data.json" \
  --site "$src/tools/devservice/site" >"$out/devservice.out" 2>&1) &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/devservice.out" ] && break; sleep 0.05; done
port=$(head -1 "$out/devservice.out")
case "$port" in *[!0-9]*|"") die "the devservice did not start: $(cat "$out/devservice.out")" ;; esac
service="http://127.0.0.1:$port"
say "devservice on $service${ns:+ (in $ns)}"

# The deployment's version file, naming this service (the site renders it).
in_ns curl -fsS "$service/site/version/noupdate.ini" -o "$app/config/version.ini" ||
  die "cannot fetch the version file from the devservice"

# The remembered sign-in, stored as the client stores it: protected with a
# key file of this run (no keyring is asked: the session bus is left out).
export VOLAN_SECRET_KEY_FILE="$out/secret.key"
printf '[Setting]\r\nlanguage=eng\r\n' >"$app/config/config.ini"
echo "$DEMO_PASSWORD" | env -u DBUS_SESSION_BUS_ADDRESS \
  "$build/tools/remember/volan-remember" "$app/config/config.ini" "$DEMO_USER" ||
  die "cannot store the demo account in config.ini"

# --- the display ---
if [ "$tour" = 1 ]; then
  Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$out/xvfb.display" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$out/xvfb.display" ] && break; sleep 0.05; done
  [ -s "$out/xvfb.display" ] || die "Xvfb did not start: $(cat "$out/xvfb.log")"
  export DISPLAY=":$(head -1 "$out/xvfb.display")"
  say "Xvfb on $DISPLAY"
fi

# --- the client ---
mkdir -p "$out/xdg" && chmod 700 "$out/xdg"
start_volan() {
  (cd "$app" && exec env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$out/xdg" \
     DISPLAY="$DISPLAY" VOLAN_SECRET_KEY_FILE="$VOLAN_SECRET_KEY_FILE" \
     ${ns:+ip netns exec "$ns"} ./volan >"$out/volan.out" 2>&1) &
  volan_pid=$!
  pids+=("$volan_pid")
}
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
