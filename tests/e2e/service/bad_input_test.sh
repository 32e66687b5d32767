#!/bin/bash
# Bad service input, met by the real volan on GTK by X input under a private
# Xvfb. The account is remembered, so each start needs one click on "Sign
# in"; each start's version file names the bad login URL. For each case the
# window shows the failure text and nothing is half-written:
#  0. a version file cut short: the update check's failure message, then
#     the sign-in window;
#  1. a reply that is no service reply at all (no "|");
#  2. a reply body over 16 MiB (an accepted reply, so swallowing it would
#     sign in): refused, and the process stays small;
#  3. a stalled server: the client's time-out, the window answering clicks
#     meanwhile;
#  4. nodes whose fields would break a file or a command (line breaks,
#     quotes, "../", shell text in name, address and port): the main window
#     opens; connecting each of them fails with the failure text and starts
#     nothing; no file holds their text.
# As root, volan and the devservice run in a network namespace of their own
# (nothing a faulty connect started could touch this machine's network).
# Usage: bad_input_test.sh <source dir> <build dir> <output dir>
set -u
src="$1"; build="$2"; out_arg="$3"
. "$src/tests/e2e/e2e_common.sh"
e2e_require_display_tools
command -v tesseract >/dev/null || e2e_need "tesseract is not installed (scripts/install-deps.sh)"
. "$src/scripts/lib/stage.sh"
. "$src/scripts/lib/xdrive.sh"
. "$src/tests/e2e/service/service_lib.sh"
svc_begin bad_input
svc_private_netns
stage_xvfb

USER_NAME=carol; PASSWORD=carol2026
pwned="/tmp/volan-e2e-pwned-$$"
rm -f "$pwned"
# The raw replies, in the data file of the devservice.
python3 - "$out/data.json" "$USER_NAME" "$PASSWORD" "$pwned" <<'PY' || e2e_fail "cannot write the data file"
import json, sys
path, user, password, pwned = sys.argv[1:]
account = "yes|srvtype,vip|expiration,2030-01-01 00:00:00|srvid,1001_"
def node(name, ip, ports, area="jp"):
    return (f"area,{area}|nasname,{name}|IP,{ip}|info,e2e|allow,1|onlineusers,1|maxusers,100|"
            f"connecttype,{ports}")
evil = [
    node(f'Evil "quoted" $(touch {pwned})', f"10.0.0.1\nup /bin/sh -c touch {pwned}", "OVPN-UDP=1194#"),
    node("../../../tmp/evil-name", "../../etc/passwd", "OVPN-UDP=1194#"),
    node("Port trick", "10.0.0.3", f"OVPN-UDP=1194\nscript-security 2\nup /bin/touch {pwned}#"),
    node("Line\r\nbreak `id` name", f"10.0.0.4 `touch {pwned}`", "OVPN-UDP=1194#"),
]
good = node("Good node", "10.0.0.5", "OVPN-UDP=1194#")
# Over 16 MiB of well-formed nodes.
big = account + ";".join(node(f"Node {i:06d}", f"10.9.{i // 250 % 250}.{1 + i % 250}", "OVPN-UDP=1194#")
                         for i in range(150000))
assert len(big) > (16 << 20), len(big)
json.dump({"accounts": [{"username": user, "password": password, "srvtype": "vip",
                         "expiration": "+720h", "srvid": "1001"}],
           "nodes": [],
           "raw_replies": {"/raw/nobar": "this is not a reply of the service",
                           "/raw/evil": account + ";".join(evil + [good]),
                           "/raw/big": big}},
          open(path, "w"))
PY
stage_devservice "$out/data.json"
scurl() { in_ns curl -fsS "$@"; }
stage_remember "$USER_NAME" "$PASSWORD" eng

# A version file of its own per case, served from the devservice's folder:
# no update, and the login URL of the case.
use_login() { serve_version_file "$1" "$2"; }

# LoginFrame.xml: login_btn y 318..358, the tips line y 368..412 of the form
# column x 410..730; remeberbox at x 410..430, y 274..298.
TIPS=(410 366 320 48)
# What a case leaves behind is compared with what was there before.
# config.ini is compared by its settings, the stored password aside: every
# sign-in stores it again, protected, so its bytes may differ.
state() {
  sums "$app" | grep -v ' \./config/config\.ini$'
  ini_section Setting "$app/config/config.ini" | grep -v '^password='
}

sign_in_fails() {
  local name="$1"
  before=$(state)
  cp "$app/config/version.ini" "$out/version.ini.before"
  start_volan
  login=$(window_of LoginFrame 30) || e2e_fail "$name: no sign-in window"
  press_at "$login" 570 338
  t_click=$(date +%s.%N)
}

expect_failure_text() {
  local name="$1" limit="$2" text
  text=$(until_text "$limit" 'sign-in failed' "$login" "${TIPS[@]}" "$name") ||
    e2e_fail "$name: no failure text in the sign-in window (read: \"$text\")"
  step "$name: \"$text\" after $(awk -v a="$t_click" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
  shot "$name"
  window_shown VolanFrame && e2e_fail "$name: a main window opened"
  kill -0 "$volan_pid" 2>/dev/null || e2e_fail "$name: volan ended"
}

stop_volan() {
  kill "$volan_pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$volan_pid" 2>/dev/null || { volan_pid=""; return 0; }; sleep 0.1; done
  e2e_fail "volan does not end 10 s after SIGTERM"
}

unchanged() {
  local after
  after=$(state)
  [ "$after" = "$before" ] || e2e_fail "$1 changed files: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')
$(diff "$out/version.ini.before" "$app/config/version.ini" | cat -A)"
  [ -z "$(find "$app" -name '*.part' -o -name 'new_version.ini' -o -name 'update.ini')" ] ||
    e2e_fail "$1 left work files: $(find "$app" -name '*.part' -o -name 'new_version.ini' -o -name 'update.ini')"
}

# --- 0. a version file cut short: the check fails, says so, and the sign-in
# window opens; nothing of the cut file stays ---
write_version_ini "$service/_x/drop/2000/300/version.ini" "$service/login.php" 'volan.exe=2.0.4.0706'
before=$(state)
cp "$app/config/version.ini" "$out/version.ini.before"
start_volan
box=$(window_of PopBox 40) || e2e_fail "cut version file: no message"
text=$(until_text 5 'checking for updates failed' "$box" 20 54 320 66 check-failed) ||
  e2e_fail "cut version file: the message does not say so: \"$text\""
step "cut version file: \"$text\""
shot 0-check-failed
window_of LoginFrame 10 >/dev/null || e2e_fail "cut version file: no sign-in window"
[ "$(scurl "$service/_hits/_x/drop/2000/300/version.ini")" -ge 1 ] || e2e_fail "the client did not ask for the version file"
stop_volan
unchanged "a version file cut short"

# --- 1. no service reply ---
use_login nobar "$service/raw/nobar"
sign_in_fails nobar
expect_failure_text 1-no-reply 15
scurl "$service/_seen/raw/nobar" | grep -q '^status 200' || e2e_fail "the client did not ask /raw/nobar"
base_hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$volan_pid/status")
stop_volan
unchanged "a reply without \"|\""

# --- 2. over 16 MiB ---
use_login big "$service/raw/big"
sign_in_fails big
expect_failure_text 2-over-16mib 30
grep -q 'dwRet:1011' "$app/Zepra.log" || e2e_fail "big: the log names no read failure (1011)"
hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$volan_pid/status")
step "big: peak resident memory ${hwm} kB (${base_hwm} kB after a short reply)"
# The body is read up to its cap (16 MiB) and dropped; a client that kept
# reading, or held copies of it, would grow by far more.
[ $((hwm - base_hwm)) -lt 49152 ] || e2e_fail "big: volan grew by $((hwm - base_hwm)) kB"
stop_volan
unchanged "a reply over 16 MiB"

# --- 3. a stalled server ---
use_login stall "$service/_x/stall/25000/login.php"
sign_in_fails stall
# While the request waits, the window answers: a click on the remember box
# shows its mark.
sleep 1
box_before=$(pixel_at "$login" 418 286)
click_at "$login" 419 286
sleep 0.5
box_after=$(pixel_at "$login" 418 286)
[ "$box_before" != "$box_after" ] || e2e_fail "stall: the window did not answer a click while signing in ($box_before)"
shot 3-stall-waiting
text=$(until_text 3 'signing in' "$login" "${TIPS[@]}" stall-waiting) ||
  e2e_fail "stall: no progress text while waiting (read: \"$text\")"
expect_failure_text 3-stalled 30
stop_volan

# --- 4. nodes that would break a file or a command ---
use_login evil "$service/raw/evil"
before=$(state)
start_volan
login=$(window_of LoginFrame 30) || e2e_fail "evil: no sign-in window"
press_at "$login" 570 338
main=$(window_of VolanFrame 30) || e2e_fail "evil: no main window for a reply with odd nodes"
sleep 1.5
shot 4-odd-nodes
# main.xml: rows of 35 from y 126 in the list column; btnProtocol at
# x 356..376, y 490..510 (the chooser's first row is OVPN-UDP); btn_connect
# x 416..516, y 474..510; the error line above the connection band.
click_at "$main" 366 500
chooser=$(window_of MenuWnd 10) || e2e_fail "evil: no protocol chooser"
click_at "$chooser" 75 19
window_gone MenuWnd 5 || e2e_fail "evil: the protocol chooser stays"
for row in 0 1 2 3; do
  click_at "$main" 300 $((143 + 35 * row))
  click_at "$main" 466 492
  t_click=$(date +%s.%N)
  text=$(until_text 10 'connection failed' "$main" 104 330 688 242 "4-row$row") ||
    e2e_fail "evil: connecting row $row shows no failure text (read: \"$text\")"
  step "evil row $row: \"$text\""
  shot "4-row$row-failed"
done
sleep 1
[ ! -e "$pwned" ] || e2e_fail "a command from the service's node data ran ($pwned exists)"
if [ -n "$ns" ]; then
  # Besides the two programs, only the web panes' helpers may run.
  others=$(ip netns pids "$ns" | grep -v -x -e "$volan_pid" -e "$devservice_pid" |
    xargs -r -n1 sh -c 'cat /proc/$0/comm 2>/dev/null' | grep -v '^WebKit' | tr '\n' ' ')
  [ -z "$others" ] || e2e_fail "evil: connecting started processes: $others"
fi
[ "$(grep -c '节点地址或端口无效' "$app/Zepra.log")" = 4 ] ||
  e2e_fail "evil: the log does not name the four refused nodes"
stop_volan
# No file (the log aside) holds the nodes' text; the client's own files
# are as they were.
hits=$(grep -rlI -e 'evil-name' -e 'etc/passwd' -e 'script-security' -e "$pwned" "$app" | grep -v '/Zepra\.log$')
[ -z "$hits" ] || e2e_fail "evil: node text written to $hits"
after=$(state)
changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]')
[ -z "$changed" ] || e2e_fail "evil: files changed: $changed"
# Every log entry starts with its own text: no line of the log is one the
# service wrote.
forged=$(grep -E '^(break|up |script-security)' "$app/Zepra.log")
[ -z "$forged" ] || e2e_fail "evil: the service's text forged log lines: $forged"
step "PASS: screenshots in $out"
exit 0
