# What the road tests look at, as a user would: windows, the status line and
# the protocol label (read from the screen), the tray icon and balloons (as
# the desktop's tray host gets them), the client namespace's tunnel, routes
# and OpenVPN processes. Sourced after scripts/lib/stage.sh and xdrive.sh.
#
# main.xml puts the connection band (104 high, inset 12,8) at the bottom of
# the 800 x 572 window inside its 8 px frame: rows of 22 from y 468, labels
# from x 206 (after the 90 px captions): "curtype" y 490..512 (150 wide),
# "vpnstate" y 534..556 (up to x 416). btnProtocol x 356..376, y 490..510;
# btn_connect x 416..516, y 474..510. List rows of 35 from y 126; the delay
# column x 596..671. The close button x 754..786, y 18..50.

road_t0=$(date +%s.%N)
failures=()
elapsed() { awk -v a="$road_t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%6.1f", b - a }'; }
step() { echo "[$(elapsed) s] == $*" >&2; }
note() { echo "[$(elapsed) s]    $*" >&2; }
check() {  # check <what> <command...>: records a failure, goes on
  local what="$1"; shift
  if "$@"; then note "ok: $what"; return 0; fi
  failures+=("$what"); note "FAILED: $what"; return 1
}

# within <seconds> <command...>: runs the command until it succeeds or the
# time is up (by the clock: one reading of the screen may take a while).
within() {
  local end=$(($(date +%s) + $1)); shift
  while true; do
    "$@" && return 0
    [ "$(date +%s)" -ge "$end" ] && return 1
    sleep 0.2
  done
}

# --- reading the screen ---

# The text shown in window $1's rectangle x y w h, read by OCR from a
# screenshot enlarged four times (the fonts are 12-13 px).
screen_text() {
  local X Y WIDTH HEIGHT SCREEN WINDOW name="$out/ocr-$$-$RANDOM"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${4}x${5}+$((X + $2))+$((Y + $3))" png:- 2>/dev/null |
    convert - -colorspace gray -resize 400% -normalize "$name.png" 2>/dev/null || return 1
  tesseract "$name.png" - --psm 7 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ *//; s/ *$//'
  rm -f "$name.png"
}
# The same for a block of lines.
screen_text_block() {
  local X Y WIDTH HEIGHT SCREEN WINDOW name="$out/ocr-$$-$RANDOM"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${4}x${5}+$((X + $2))+$((Y + $3))" png:- 2>/dev/null |
    convert - -colorspace gray -resize 400% -normalize "$name.png" 2>/dev/null || return 1
  tesseract "$name.png" - --psm 6 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ *//; s/ *$//'
  rm -f "$name.png"
}
status_text() { screen_text "$main" 206 534 210 22; }
# The status line as a screenshot ($out/$1.png, the whole screen) shows it.
status_in_shot() {
  local X Y WIDTH HEIGHT SCREEN WINDOW name="$out/ocr-$$-$RANDOM"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  convert "$out/$1.png" -crop "210x22+$((X + 206))+$((Y + 534))" +repage -colorspace gray \
    -resize 400% -normalize "$name.png" 2>/dev/null || return 1
  tesseract "$name.png" - --psm 7 2>/dev/null | tr -s ' \n' ' ' | sed 's/^ *//; s/ *$//'
  rm -f "$name.png"
}
protocol_text() { screen_text "$main" 206 490 150 22; }
# The delay cell of list row $2 (1-based).
# OCR reads this font's "1" before "m" as "i" ("41ms" as "4ims"): a cell
# ending in "ms" holds digits only.
delay_text() {
  local t digits
  t=$(screen_text "$1" 596 $((126 + ($2 - 1) * 35)) 75 35)
  if [[ "$t" == *ms ]]; then digits=${t%ms}; echo "${digits//[ilI|]/1}ms"; else echo "$t"; fi
}

# Waits up to $2 s until the status line reads $1 (case and blanks aside).
status_now() {
  seen_status=$(status_text)
  [ "$(echo "$seen_status" | tr -d ' .' | tr 'A-Z' 'a-z')" = "$(echo "$1" | tr -d ' .' | tr 'A-Z' 'a-z')" ]
}
status_is() {
  within "${2:-10}" status_now "$1" && return 0
  note "status line reads \"$seen_status\", expected \"$1\""
  return 1
}

# --- tray (tray_watch.py's log) ---

tray_icon() { grep '"event": "icon"' "$out/tray.log" 2>/dev/null | tail -1 | sed 's/.*"icon": "\([^"]*\)".*/\1/'; }
icon_events() { grep -c -F "\"icon\": \"$1\"" "$out/tray.log" 2>/dev/null; }
icon_now() { [ "$(tray_icon)" = "$1" ]; }
tray_icon_is() {
  within "${2:-5}" icon_now "$1" && return 0
  note "tray icon is \"$(tray_icon)\", expected \"$1\""
  return 1
}
balloon_count() { grep -c -F "\"body\": \"$1\"" "$out/tray.log" 2>/dev/null; }
balloon_more() { [ "$(balloon_count "$1")" -gt "$2" ]; }
# balloon_seen <text> <seconds> <count before>: a new balloon with that text.
balloon_seen() {
  within "${2:-5}" balloon_more "$1" "${3:-0}" && return 0
  note "no balloon \"$1\""
  return 1
}

# A private session bus at a path (an abstract socket would stay in the
# namespace that made it) with the tray host on it; sets bus_address.
road_bus() {
  local info
  info=$(dbus-daemon --session --address="unix:path=$out/bus" --fork --print-address=1 --print-pid=1) ||
    return 1
  bus_address=$(echo "$info" | head -1)
  pids+=("$(echo "$info" | sed -n 2p)")
  rm -f "$out/tray.log"
  (DBUS_SESSION_BUS_ADDRESS="$bus_address" exec /usr/bin/python3 "$src/tests/e2e/road/tray_watch.py" "$out/tray.log") \
    >"$out/tray_watch.out" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do grep -q '"ready"' "$out/tray.log" 2>/dev/null && return 0; sleep 0.1; done
  return 1
}

# --- the client namespace ---

tunnel_up() { ip -n "$ns" -o link show type tun 2>/dev/null | grep -q tun; }
tunnel_down() { ! tunnel_up; }
routes() { ip -n "$ns" route show table all 2>/dev/null | grep -v '^local\|^broadcast\|^multicast\|fe80::\|^ff00::\|^anycast' | sort; }
openvpn_pids() { ip netns pids "$ns" 2>/dev/null | while read -r p; do
  [ "$(cat /proc/"$p"/comm 2>/dev/null)" = openvpn ] && echo "$p"; done; }
no_openvpn() { [ -z "$(openvpn_pids)" ]; }
ping_through() { ip netns exec "$ns" ping -c 2 -W 2 "$1" >/dev/null 2>&1; }

# Lines of Zepra.log (without the byte order mark).
zepra() { sed '1s/^\xef\xbb\xbf//' "$app/Zepra.log" 2>/dev/null; }
zepra_count() { zepra | grep -c -F -- "$1"; }
# Waits up to $2 s for the log to hold more than $3 lines with $1.
zepra_more() { [ "$(zepra_count "$1")" -gt "$2" ]; }
zepra_wait() { within "$2" zepra_more "$1" "${3:-0}"; }

# --- the lab's servers ---

# The pid of the lab's UDP or TCP server ($1 udp|tcp).
lab_server_pid() {
  local p
  for p in $(ip netns pids "$LAB_SERVER_NS" 2>/dev/null); do
    tr '\0' ' ' </proc/"$p"/cmdline 2>/dev/null | grep -q "openvpn --config .*/$1.conf" && echo "$p"
  done
}
# Starts the server $1 again from the configuration the lab wrote; volan-lab
# ends it with everything else in the namespace.
lab_server_start() {
  local dir
  dir="$(dirname "$(dirname "$LAB_CA")")/server"
  : >"$out/lab/$1-again.log"
  (exec ip netns exec "$LAB_SERVER_NS" openvpn --config "$dir/$1.conf") >>"$out/lab/$1-again.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q 'Initialization Sequence Completed' "$out/lab/$1-again.log" && return 0
    sleep 0.1
  done
  return 1
}
