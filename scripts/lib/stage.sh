# Sets up, on this one machine, everything the client needs to run for real,
# and removes it again: a copy of the deployment folder, the OpenVPN lab
# (servers in a network namespace of their own, a throwaway CA, the client's
# namespace joined to them), the devservice, an Xvfb display, and volan.
# Sourced by scripts/demo.sh and the end-to-end tests.
#
# Call stage_init first; it sets:
#   src, build   source tree and the linux preset's build folder
#   out, app     output folder and the deployment copy inside it ($out/app)
#   lab_missing  why this machine cannot run the lab ("" when it can)
# stage_lab sets ns (the client namespace; "" without the lab) and LAB_*;
# stage_devservice sets port and service; stage_xvfb sets DISPLAY;
# start_volan sets volan_pid. Everything started is ended by stage_cleanup,
# which stage_init installs as the EXIT trap (INT/TERM/HUP exit 130 first).

stage_say() { echo "${stage_name:-stage}: $*" >&2; }
stage_die() { stage_say "$*"; exit 1; }

# stage_init <source dir> <build dir> <output dir>
stage_init() {
  src="$1"; build="$2"; out="$3"
  mkdir -p "$out" || stage_die "cannot make $out"
  out="$(cd "$out" && pwd)"
  local f
  for f in deploy/volan tools/devservice/devservice tools/lab/volan-lab tools/remember/volan-remember; do
    [ -x "$build/$f" ] || stage_die "$build/$f is missing: build first"
  done
  rm -rf "$out/app"
  cp -a "$build/deploy" "$out/app" || stage_die "cannot copy the deployment folder"
  app="$out/app"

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

  ns=""
  pids=()
  lab_pid=""
  xvfb_pid=""
  stage_cleaned=0
  trap stage_cleanup EXIT
  trap 'stage_say "interrupted: cleaning up"; exit 130' INT TERM HUP
}

# Ends everything started, newest first; safe to call more than once.
stage_cleanup() {
  [ "${stage_cleaned:-0}" = 1 ] && return
  stage_cleaned=1
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    for _ in $(seq 50); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
    kill -9 "${pids[i]}" 2>/dev/null
  done
  if [ -n "${lab_pid:-}" ]; then
    # volan-lab stops every process left in its namespaces and deletes them.
    kill "$lab_pid" 2>/dev/null
    for _ in $(seq 150); do kill -0 "$lab_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$lab_pid" 2>/dev/null
    wait "$lab_pid" 2>/dev/null
    "$build/tools/lab/volan-lab" remove-stale 2>/dev/null
  fi
  [ -n "${xvfb_pid:-}" ] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }
  wait 2>/dev/null
}

# Runs a command in the client namespace (or here without the lab).
in_ns() { if [ -n "$ns" ]; then ip netns exec "$ns" "$@"; else "$@"; fi; }

# stage_lab <user> <password>: the OpenVPN lab, accepting that account. On
# failure it sets lab_missing and returns 1; the caller decides.
stage_lab() {
  [ -z "$lab_missing" ] || return 1
  mkdir -p "$out/lab"
  rm -f "$out/lab/lab.env"
  "$build/tools/lab/volan-lab" up --dir "$out/lab" --user "$1" --password "$2" \
    >"$out/lab/volan-lab.log" 2>&1 &
  lab_pid=$!
  for _ in $(seq 600); do
    [ -f "$out/lab/lab.env" ] && break
    kill -0 "$lab_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -f "$out/lab/lab.env" ]; then
    lab_missing="the OpenVPN lab did not start: $(tail -5 "$out/lab/volan-lab.log")"
    lab_pid=""
    return 1
  fi
  # Read as data, not run: only LAB_* keys.
  local key value
  while IFS='=' read -r key value; do
    case "$key" in LAB_[A-Z_]*) printf -v "$key" '%s' "$value" ;; esac
  done <"$out/lab/lab.env"
  ns="$LAB_CLIENT_NS"
  # The lab's CA is this deployment's service CA; the OpenVPN profile names
  # it beside itself.
  cp "$LAB_CA" "$app/cert/ca.crt" && cp "$LAB_CA" "$app/openvpn/ca.crt" ||
    stage_die "cannot install the lab's CA"
  # Pings answered a little later, address by address (scripts/demo_echo.py);
  # the generated nodes that answer live on 10.201.1.0/24 to 10.201.4.0/24.
  ip netns exec "$LAB_SERVER_NS" sysctl -qw net.ipv4.icmp_echo_ignore_all=1 &&
    ip -n "$LAB_SERVER_NS" addr add 10.201.1.0/24 dev lo &&
    ip -n "$LAB_SERVER_NS" addr add 10.201.2.0/24 dev lo &&
    ip -n "$LAB_SERVER_NS" addr add 10.201.3.0/24 dev lo &&
    ip -n "$LAB_SERVER_NS" addr add 10.201.4.0/24 dev lo || stage_die "cannot set up the lab's pings"
  (exec ip netns exec "$LAB_SERVER_NS" python3 "$src/scripts/demo_echo.py") >"$out/lab/echo.log" 2>&1 &
  pids+=($!)
  stage_say "OpenVPN lab up: servers on $LAB_SERVER_ADDRESS (UDP $LAB_UDP_PORT, TCP $LAB_TCP_PORT), client namespace $ns"
}

# stage_data <file> <user> <password> [generated nodes, default 40, at most
# 2000]: the
# devservice's data: the account, the lab's node "Lab OpenVPN" first, then
# generated nodes of which half answer pings in the lab.
stage_data() {
  python3 - "$1" "$2" "$3" "${LAB_SERVER_ADDRESS:-10.201.0.1}" \
    "${LAB_UDP_PORT:-11940}" "${LAB_TCP_PORT:-11941}" "${4:-40}" <<'PY' || stage_die "cannot write the service data"
import json, sys
path, user, password, lab, udp, tcp, count = sys.argv[1:]
nodes = [{"area": "jp", "nasname": "Lab OpenVPN", "IP": lab,
          "info": "the local lab: real OpenVPN servers", "allow": "1", "onlineusers": "3",
          "maxusers": "100", "connecttype": f"OVPN-UDP={udp}#OVPN-TCP={tcp}#"}]
areas = ["us", "jp", "hk", "tw", "kr", "cn", "eu", "free"]
kinds = ["PPTP=1723#L2TP=1701#", "OVPN-UDP=1194#", "IPSEC=500#SSTP=443#", "OVPN-TCP=443#PPTP=1723#"]
for i in range(int(count)):
    # Answering nodes on 10.201.1-4.x, silent ones on 10.201.9-12.x: 250 a subnet.
    k = i // 2
    ip = f"10.201.{(1 if i % 2 == 0 else 9) + k // 250}.{1 + k % 250}"
    nodes.append({"area": areas[i % len(areas)], "nasname": f"Node {i + 1:02d}", "IP": ip,
                  "info": "generated", "allow": "1", "onlineusers": str((i * 7) % 90),
                  "maxusers": "100", "connecttype": kinds[i % len(kinds)]})
json.dump({"bad_login_message": "Wrong user name or password",
           "accounts": [{"username": user, "password": password, "srvtype": "vip",
                         "expiration": "+720h", "srvid": "1001"}],
           "nodes": nodes}, open(path, "w"), indent=1)
PY
}

# stage_devservice <data file> [more devservice arguments]: the service,
# where the client runs (it listens on 127.0.0.1 of the client namespace).
stage_devservice() {
  local data="$1"; shift
  mkdir -p "$out/www"
  (exec ${ns:+ip netns exec "$ns"} "$build/tools/devservice/devservice" --port 0 --root "$out/www" \
    --data "$data" --site "$src/tools/devservice/site" "$@" >"$out/devservice.out" 2>&1) &
  pids+=($!)
  devservice_pid=$!
  for _ in $(seq 100); do [ -s "$out/devservice.out" ] && break; sleep 0.05; done
  port=$(head -1 "$out/devservice.out")
  case "$port" in *[!0-9]*|"") stage_die "the devservice did not start: $(cat "$out/devservice.out")" ;; esac
  service="http://127.0.0.1:$port"
  stage_say "devservice on $service${ns:+ (in $ns)}"
}

# stage_version_file <name>: the deployment's version file, as the site
# renders it (e.g. noupdate.ini, update.ini, broken.ini).
stage_version_file() {
  in_ns curl -fsS "$service/site/version/$1" -o "$app/config/version.ini" ||
    stage_die "cannot fetch the version file $1 from the devservice"
}

# stage_remember <user> <password> [language, default eng]: config.ini with
# that account remembered, protected as the client stores it, with a key
# file of this run (no keyring is asked: the session bus is left out).
stage_remember() {
  export VOLAN_SECRET_KEY_FILE="$out/secret.key"
  printf '[Setting]\r\nlanguage=%s\r\n' "${3:-eng}" >"$app/config/config.ini"
  echo "$2" | env -u DBUS_SESSION_BUS_ADDRESS \
    "$build/tools/remember/volan-remember" "$app/config/config.ini" "$1" ||
    stage_die "cannot store the account in config.ini"
}

# A private Xvfb; sets DISPLAY.
stage_xvfb() {
  Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>"$out/xvfb.display" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$out/xvfb.display" ] && break; sleep 0.05; done
  [ -s "$out/xvfb.display" ] || stage_die "Xvfb did not start: $(cat "$out/xvfb.log")"
  export DISPLAY=":$(head -1 "$out/xvfb.display")"
  stage_say "Xvfb on $DISPLAY"
}

# Starts ./volan in the deployment copy (in the client namespace with the
# lab); its output goes to $out/volan.out (appended). Extra arguments are
# environment assignments for it (e.g. DBUS_SESSION_BUS_ADDRESS=...), which
# also decide whether it sees a session bus: none unless given.
start_volan() {
  mkdir -p "$out/xdg" && chmod 700 "$out/xdg"
  (cd "$app" && exec env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$out/xdg" \
     DISPLAY="$DISPLAY" VOLAN_SECRET_KEY_FILE="${VOLAN_SECRET_KEY_FILE:-$out/secret.key}" "$@" \
     ${ns:+ip netns exec "$ns"} ./volan >>"$out/volan.out" 2>&1) &
  volan_pid=$!
  pids+=("$volan_pid")
}
