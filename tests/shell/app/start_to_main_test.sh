#!/bin/bash
# The real volan on GTK against the devservice, driven by X input events:
#  1. a start whose version file offers no update reaches the sign-in window;
#     typing the account and clicking "Sign in" at the places the layout gives
#     the controls reaches the main window;
#  2. a start whose version file offers an update shows the offer;
#  3. a start whose check fails says so and opens the sign-in window.
# Screenshots of each step go to <out>.
# Usage: start_to_main_test.sh <volan> <devservice> <skin.dll> <source dir> <out>
# Needs an X display (CI starts Xvfb) and xdotool and ImageMagick's import
# (scripts/install-deps.sh): without them it fails in CI and skips (77) elsewhere.
set -u
volan="$1"; devservice="$2"; skin="$3"; src="$4"; out="$5"

. "$src/tests/e2e/e2e_common.sh"
need() { e2e_need "$@"; }
[ -n "${DISPLAY:-}" ] || need "no X display"
command -v xdotool >/dev/null || need "xdotool is not installed"
command -v import >/dev/null || need "ImageMagick's import is not installed"
xdpyinfo >/dev/null 2>&1 || xwininfo -root >/dev/null 2>&1 || need "X display $DISPLAY does not answer"

rm -rf "$out"; mkdir -p "$out"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$out/run/Zepra.log" ] && cat "$out/run/Zepra.log" >&2; exit 1; }

"$devservice" --port 0 --root "$src/tests/http/data/www" --data "$src/tests/http/data/accounts.json" \
  --site "$src/tools/devservice/site" >"$out/devservice.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/devservice.out" ] && break; sleep 0.05; done
port=$(head -1 "$out/devservice.out")
case "$port" in *[!0-9]*|"") fail "devservice did not start: $(cat "$out/devservice.out")";; esac
service="http://127.0.0.1:$port"

# The stored form of a URL, as the service's own version files hold it.
stored() { python3 "$src/tests/e2e/stored_url.py" "$1"; }

# A program folder installed at volan.exe 2.0.4.0706, checking `$1`.
install() {
  local dir="$out/run"
  rm -rf "$dir"; mkdir -p "$dir/config" "$dir/language"
  cp "$volan" "$dir/volan"; cp "$skin" "$dir/skin.dll"
  cp "$src"/resources/language/*.lng "$dir/language/"
  printf '[Setting]\r\nlanguage=eng\r\n' >"$dir/config/config.ini"
  printf '[URL]\r\nversionURL=%s\r\nloginURL=%s\r\n[FILES]\r\nvolan.exe=2.0.4.0706\r\n' \
    "$(stored "$service/site/version/$1")" "$(stored "$service/login.php")" >"$dir/config/version.ini"
}

start() {
  (cd "$out/run" && exec env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR="$out/run" \
     VOLAN_SECRET_KEY_FILE="$out/run/secret.key" ./volan >"$out/volan.out" 2>&1) &
  pids+=($!)
  volan_pid=$!
}

# Waits for a window of class $1 to be shown; prints its id.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { sleep 0.5; echo "$id"; return 0; }
    kill -0 "$volan_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

shot() { import -window root "$out/$1.png" || fail "screenshot $1"; }

# Clicks the point (x, y) of window $1 (layout pixels).
click() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click 1
  sleep 0.2
}

# --- 1. no update: sign-in window, sign in, main window ---
install noupdate.ini
start
window UpdateFrame >/dev/null || fail "no update-check window"
shot 0-update-check
login=$(window LoginFrame) || fail "no sign-in window"
shot 1-sign-in
# Where LoginFrame.xml puts the controls: the form column starts at x 410
# (brand panel 340 + inset 70) and y 110 (caption 40 + inset 70); the
# title 36, then each control after its top padding.
click "$login" 570 185                  # username_edit (y 166..204)
xdotool type --delay 40 carol
click "$login" 570 239                  # pwd_edit (y 220..258)
xdotool type --delay 40 carol2026
click "$login" 419 286                  # remeberbox (y 274..298)
shot 2-typed
click "$login" 570 338                  # login_btn (y 318..358)
window VolanFrame >/dev/null || fail "no main window after signing in"
shot 3-main
xdotool search --onlyvisible --classname '^LoginFrame$' >/dev/null && fail "sign-in window still open"
kill "$volan_pid" 2>/dev/null; wait "$volan_pid" 2>/dev/null

# --- 2. an update on offer ---
install update.ini
start
window PopBox >/dev/null || fail "no update offer"
shot 4-update-offer
xdotool search --onlyvisible --classname '^LoginFrame$' >/dev/null && fail "sign-in window despite the update"
kill "$volan_pid" 2>/dev/null; wait "$volan_pid" 2>/dev/null

# --- 3. a check that fails: the message, and the sign-in window all the same ---
install broken.ini
start
window LoginFrame >/dev/null || fail "no sign-in window after a failed check"
box=$(window PopBox) || fail "no message after a failed check"
shot 5-check-failed
# The message lies over the sign-in window, not behind it: its white body
# where the sign-in window has its blue panel (both are centred).
eval "$(xdotool getwindowgeometry --shell "$box")"
pixel=$(convert "$out/5-check-failed.png" -format "%[pixel:p{$((X + 20)),$((Y + 60))}]" info:)
case "$pixel" in white|"srgb(255,255,255)"|"#FFFFFF"*) ;; *) fail "message hidden ($pixel)";; esac
echo "PASS: screenshots in $out"
exit 0
