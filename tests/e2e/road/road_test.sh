#!/bin/bash
# The main road of volan on GTK under Xvfb, driven by X input at the places
# the layouts give the controls, against the devservice and the OpenVPN lab.
# One lab and one signed-in client for every scenario, in this order:
#   1. tour: sign in, node list with latency, connect OVPN-UDP (status line,
#      tray icon 129, routes, ping through the tunnel), disconnect (tunnel
#      gone, routes as before, icon 127);
#   2. AUTO walk: the node's second protocol (the first one tried) is
#      OVPN-TCP on a closed port, its third OVPN-UDP on the lab's port;
#   3. a second instance ends and raises the first one's main window;
#   4. drop: the TCP server dies while connected and stays down until the
#      client has noticed; it comes back and the client reconnects by itself,
#      3 s later; killed again and left down: two automatic attempts, no
#      more; the UDP server restarts: noticed by the keep-alive, reconnected;
#   5. exit while connected: close button, the question, ok: the client
#      waits for the disconnect, routes and tunnel are withdrawn, it ends.
# Screenshots and logs go to the output folder.
# Usage: road_test.sh <source dir> <build dir> <output dir>
set -u
src="$1"; build="$2"; out="$3"
. "$src/tests/e2e/e2e_common.sh"
e2e_require_display_tools
e2e_require_lab
for tool in dbus-daemon tesseract; do
  command -v "$tool" >/dev/null || e2e_need "$tool is not installed"
done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || e2e_need "python3-dbus and python3-gi are not installed"

rm -rf "$out"; mkdir -p "$out"
. "$src/scripts/lib/stage.sh"
. "$src/scripts/lib/xdrive.sh"
. "$src/tests/e2e/road/road_lib.sh"
stage_name=road
stage_init "$src" "$build" "$out"
user=road1; password=road2026

step "set-up: lab, devservice, Xvfb, a session bus with the tray host"
stage_lab "$user" "$password" || e2e_fail "the lab: $lab_missing"
stage_data "$out/data.json" "$user" "$password" 12
# Second row: "Lab AUTO", whose AUTO walk starts at OVPN-TCP on a port
# nothing listens on and goes on to OVPN-UDP on the lab's server.
python3 - "$out/data.json" "$LAB_SERVER_ADDRESS" "$LAB_UDP_PORT" <<'PY' || e2e_fail "cannot write the AUTO node"
import json, sys
path, lab, udp = sys.argv[1:]
data = json.load(open(path))
data["nodes"].insert(1, {"area": "jp", "nasname": "Lab AUTO", "IP": lab, "info": "closed TCP port first",
                         "allow": "1", "onlineusers": "1", "maxusers": "100",
                         "connecttype": f"OVPN-UDP+={udp}#OVPN-TCP=11949#OVPN-UDP={udp}#"})
json.dump(data, open(path, "w"), indent=1)
PY
stage_devservice "$out/data.json"
stage_version_file noupdate.ini
stage_remember "$user" "$password"
stage_xvfb
road_bus || e2e_fail "no session bus or tray host: $(cat "$out/tray_watch.out" 2>/dev/null)"
routes_idle=$(routes)
start_volan DBUS_SESSION_BUS_ADDRESS="$bus_address" NO_AT_BRIDGE=1
first_pid=$volan_pid

# The protocol chooser (protocol.xml): rows of 25 from y 7; picks row $1.
choose_protocol() {
  local chooser
  click_at "$main" 366 500                # btnProtocol
  chooser=$(window_of MenuWnd 10) || { note "no protocol chooser"; return 1; }
  click_at "$chooser" 75 $((7 + ($1 - 1) * 25 + 12))
  window_gone MenuWnd 5
}
delay_row_ms() { [[ "$(delay_text "$main" "$1")" =~ ^[0-9]+ms$ ]]; }
delay_rows_1_2_ms() { delay_row_ms 1 && delay_row_ms 2; }
delay_row4_timeout() { [ "$(delay_text "$main" 4)" = Timeout ]; }
routes_idle_again() { [ "$(routes)" = "$routes_idle" ]; }
protocol_shows_tcp_step() { local t; t=$(protocol_text); [[ "$t" == *TCP* && "$t" == *auto* ]]; }
protocol_shows_udp_step() { local t; t=$(protocol_text); [[ "$t" == *UDP* && "$t" != *UDP+* && "$t" == *auto* ]] ||
  { note "protocol label reads \"$t\""; return 1; }; }
protocol_is_auto() { [ "$(protocol_text)" = Automatic ]; }
udp_tunnel_route() { routes | grep -q "^10.198.1.0/24 dev volan-tun"; }
main_above_other() { [ -n "$other" ] && [ "$(stacked_above "$main" "$other")" = yes ]; }
# okcancel.xml: the text between the caption (36) and the buttons' band.
question_names_connection() {
  local t; t=$(screen_text_block "$question" 20 54 320 66)
  [[ "$t" == *"connection is active"* ]] || { note "the question reads \"$t\""; return 1; }
}

# ---------------------------------------------------------------- 1. tour
step "1. sign in"
login=$(window_of LoginFrame 60) || e2e_fail "no sign-in window"
shot 1-sign-in
click_at "$login" 570 338                 # login_btn (LoginFrame.xml)
main=$(window_of VolanFrame 60) || e2e_fail "no main window after signing in"
check "main window title is \"Volan Accelerator\"" test "$(xdotool getwindowname "$main")" = "Volan Accelerator"
check "sign-in window closed" window_gone LoginFrame 5
check "tray icon 127 at rest" tray_icon_is volan-127 10
# The service's notice comes a few seconds after sign-in (notify.xml:
# 480 x 360, close button the caption's last 36 px).
if notice=$(window_of PopWnd 12); then
  shot 1-notice
  click_at "$notice" 462 18
  check "notice closed by its close button" window_gone PopWnd 5
fi

step "1. settings: reconnect after a drop"
# setting.xml (560 x 450): "reconnopt", the check box of the general tab's
# third row, at x 21..37, y 167..183; "ok" at x 464..544, y 408..436. The
# choice holds at once (the drop below shows it) and is saved at exit.
click_at "$main" 674 34                   # settingBtn (x 658..690)
if check "the settings window opens" eval 'settings=$(window_of SettingFrame 10)'; then
  click_at "$settings" 29 175
  shot 1-settings
  click_at "$settings" 504 422
  check "the settings window closes on ok" window_gone SettingFrame 5
fi

step "1. node list with latency"
# Node 01 (row 3) answers in the lab, Node 02 (row 4) never does; Lab
# OpenVPN and Lab AUTO (rows 1, 2) share the lab's server.
check "latency of an answering node is a figure" within 15 delay_row_ms 3
check "latency of a silent node reads Timeout" within 15 delay_row4_timeout
check "latency of both nodes on the lab's server is a figure" within 5 delay_rows_1_2_ms
shot 1-main

step "1. connect Lab OpenVPN over OVPN-UDP"
click_at "$main" 300 143                  # row 1: Lab OpenVPN
choose_protocol 1                         # OVPN-UDP
check "protocol label reads OpenVPN UDP" test "$(protocol_text)" = "OpenVPN UDP"
click_at "$main" 466 492                  # btn_connect
check "status line: Connected" status_is "Connected" 30 && shot 1-connected
check "tray icon 129 while connected" tray_icon_is volan-129
check "balloon: Connected[Lab OpenVPN]" balloon_seen "Connected[Lab OpenVPN]"
routes_up=$(routes)
echo "$routes_up" >"$out/routes-connected.txt"
check "the UDP tunnel's route is in the client namespace" grep -q "^10.198.1.0/24 dev volan-tun" "$out/routes-connected.txt"
check "the connection added its route set" test "$routes_up" != "$routes_idle"
check "ping $LAB_UDP_TUNNEL_SERVER through the tunnel" ping_through "$LAB_UDP_TUNNEL_SERVER"

step "1. disconnect"
click_at "$main" 466 492
check "status line: Not connected" status_is "Not connected" 15 && shot 1-disconnected
check "tunnel gone" within 10 tunnel_down
check "route table as before connecting" within 10 routes_idle_again
check "tray icon 127 after disconnecting" tray_icon_is volan-127
check "no OpenVPN left in the namespace" within 5 no_openvpn

# ---------------------------------------------------------- 2. AUTO walk
step "2. AUTO on Lab AUTO: OVPN-TCP on a closed port, then OVPN-UDP"
click_at "$main" 300 178                  # row 2: Lab AUTO
choose_protocol 4                         # OVPN-UDP+, OVPN-TCP, OVPN-UDP, Automatic
check "protocol label reads Automatic" test "$(protocol_text)" = "Automatic"
auto_tcp=$(zepra_count "Lab AUTO | VPN_TYPE 3 |"); auto_udp=$(zepra_count "Lab AUTO | VPN_TYPE 2 |")
click_at "$main" 466 492
check "AUTO tries OVPN-TCP first" zepra_wait "Lab AUTO | VPN_TYPE 3 |" 10 "$auto_tcp"
check "protocol label shows the TCP step" within 5 protocol_shows_tcp_step && shot 2-auto-tcp
check "the TCP attempt fails, then OVPN-UDP is tried" zepra_wait "Lab AUTO | VPN_TYPE 2 |" 40 "$auto_udp"
check "status line: Connected (AUTO)" status_is "Connected" 30 && shot 2-auto-connected
check "protocol label shows the UDP step" protocol_shows_udp_step
check "the tunnel is the UDP server's" within 5 udp_tunnel_route
check "ping $LAB_UDP_TUNNEL_SERVER through the AUTO tunnel" ping_through "$LAB_UDP_TUNNEL_SERVER"
check "tray icon 129 after the AUTO walk" tray_icon_is volan-129

# ------------------------------------------------------ 3. second instance
step "3. second instance: the first one's window comes back and forward"
click_at "$main" 738 34                   # minbtn: while connected, into the tray
check "minimise while connected hides the main window" window_gone VolanFrame 5
check "and its shaped background window" window_gone __IrregularWindowClass 5
# Another program's window over the place where the main window shows.
xlogo -geometry 820x600+230+100 >/dev/null 2>&1 &
pids+=($!); other_pid=$!
other=$(window_of xlogo 10) || true
(cd "$app" && exec env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$out/xdg" DISPLAY="$DISPLAY" \
   DBUS_SESSION_BUS_ADDRESS="$bus_address" NO_AT_BRIDGE=1 ip netns exec "$ns" ./volan >"$out/second.out" 2>&1) &
second_pid=$!
second_ended() { ! kill -0 "$second_pid" 2>/dev/null; }
check "the second instance ends" within 15 second_ended
wait "$second_pid" 2>/dev/null; second_rc=$?
check "the second instance ends with 0" test "$second_rc" = 0
check "the first instance's main window is shown again" window_of VolanFrame 5 >/dev/null
check "and its shaped background window" window_shown __IrregularWindowClass
check "and lies above the other program's window" main_above_other
shot 3-second-instance
check "the first instance still runs" kill -0 "$first_pid"
kill "$other_pid" 2>/dev/null

step "3. disconnect the AUTO connection"
click_at "$main" 466 492
check "status line: Not connected" status_is "Not connected" 15
check "protocol label back to Automatic" within 5 protocol_is_auto
check "tunnel gone" within 10 tunnel_down

# ----------------------------------------------------------------- 4. drop
step "4. connect Lab OpenVPN over OVPN-TCP"
click_at "$main" 300 143                  # row 1
choose_protocol 2                         # OVPN-TCP
click_at "$main" 466 492
check "status line: Connected (TCP)" status_is "Connected" 30
check "ping $LAB_TCP_TUNNEL_SERVER through the tunnel" ping_through "$LAB_TCP_TUNNEL_SERVER"

step "4. the TCP server dies; back once the client has noticed"
attempts=$(zepra_count "Lab OpenVPN | VPN_TYPE 3 |")
breaks=$(balloon_count "The connection was interrupted")
idle_icons=$(icon_events volan-127)
kill -9 "$(lab_server_pid tcp)" || e2e_fail "no TCP server to kill"
check "the client notices the drop" zepra_wait "OVPN异常断开" 60 0
t_drop=$(date +%s.%N)
shot 4-dropped
# Back before the first automatic attempt (3 s); the rest is read afterwards.
lab_server_start tcp &
restart_pid=$!
check "an automatic reconnect" zepra_wait "Lab OpenVPN | VPN_TYPE 3 |" 15 "$attempts"
t_again=$(date +%s.%N)
check "the server started again" wait "$restart_pid"
delay=$(awk -v a="$t_drop" -v b="$t_again" 'BEGIN { printf "%.1f", b - a }')
check "the reconnect comes about 3 s after the drop ($delay s)" awk -v d="$delay" 'BEGIN { exit !(d >= 2.0 && d <= 6.0) }'
dropped_status=$(status_in_shot 4-dropped)
check "status line after the drop: Not connected (\"$dropped_status\")" test "$dropped_status" = "Not connected"
check "balloon: The connection was interrupted" balloon_seen "The connection was interrupted" 5 "$breaks"
check "tray icon 127 after the drop" test "$(icon_events volan-127)" -gt "$idle_icons"
check "status line: Connected again" status_is "Connected" 30 && shot 4-reconnected
check "tray icon 129 after the reconnect" tray_icon_is volan-129
check "ping $LAB_TCP_TUNNEL_SERVER through the new tunnel" ping_through "$LAB_TCP_TUNNEL_SERVER"

step "4. the server dies and stays down: two automatic attempts, no more"
drops=$(zepra_count "OVPN异常断开")
attempts=$(zepra_count "Lab OpenVPN | VPN_TYPE 3 |")
kill -9 "$(lab_server_pid tcp)" || e2e_fail "no TCP server to kill"
check "the client notices the second drop" zepra_wait "OVPN异常断开" 60 "$drops"
failed=$(zepra_count "OVPN连接失败")
check "two attempts fail" zepra_wait "OVPN连接失败" 40 $((failed + 1))
sleep 6
check "then no further attempt" test "$(zepra_count "Lab OpenVPN | VPN_TYPE 3 |")" = $((attempts + 2))
check "status line: Not connected" status_is "Not connected" 5 && shot 4-given-up
check "tray icon 127" tray_icon_is volan-127
check "no OpenVPN left in the namespace" within 5 no_openvpn
check "the server starts again" lab_server_start tcp

step "4. over UDP: the server restarts; the client notices by its keep-alive"
click_at "$main" 300 143                  # row 1
choose_protocol 1                         # OVPN-UDP
click_at "$main" 466 492
check "status line: Connected (UDP)" status_is "Connected" 30
drops=$(zepra_count "OVPN异常断开")
attempts=$(zepra_count "Lab OpenVPN | VPN_TYPE 2 |")
kill -9 "$(lab_server_pid udp)" || e2e_fail "no UDP server to kill"
check "the UDP server starts again" lab_server_start udp
# Nothing tells a UDP client that its server is gone: the profile's
# keep-alive gives up after a minute without an answer.
check "the client notices the drop (keep-alive)" zepra_wait "OVPN异常断开" 90 "$drops"
check "an automatic reconnect over UDP" zepra_wait "Lab OpenVPN | VPN_TYPE 2 |" 10 "$attempts"
check "status line: Connected again (UDP)" status_is "Connected" 30 && shot 4-udp-reconnected
check "ping $LAB_UDP_TUNNEL_SERVER through the new tunnel" ping_through "$LAB_UDP_TUNNEL_SERVER"

# ------------------------------------------------- 5. exit while connected
step "5. exit while connected"
check "status line: Connected" status_is "Connected" 5
question=""
click_at "$main" 770 34                   # closebtn
if check "the exit question comes" eval 'question=$(window_of PopBox 10)'; then
  shot 5-exit-question
  check "it asks about the active connection" question_names_connection
  check "it lies above the main window" test "$(stacked_above "$question" "$main")" = yes
  manual=$(zepra_count "OVPN手动断开")
  click_at "$question" 214 150            # ok
  check "the client disconnects before it ends" zepra_wait "OVPN手动断开" 15 "$manual"
  volan_ended() { ! kill -0 "$first_pid" 2>/dev/null; }
  check "the client ends" within 15 volan_ended
  wait "$first_pid" 2>/dev/null; first_rc=$?
  check "the client ends with 0" test "$first_rc" = 0
  check "the reconnect choice is saved in config.ini" grep -q '^reconn=1' "$app/config/config.ini"
  check "tunnel gone" tunnel_down
  check "route table as before connecting" routes_idle_again
  check "no OpenVPN left in the namespace" no_openvpn
fi

shot 9-end
if [ ${#failures[@]} = 0 ]; then
  echo "PASS ($(elapsed) s): screenshots and logs in $out"
  exit 0
fi
e2e_fail "$(printf '%s; ' "${failures[@]}")"
