#!/bin/bash
# The Windows program (volan.exe) under wine (wine64, or 32-bit wine for an
# x86 build: scripts/wine-env.sh) against the devservice, driven by X input events at the places the layouts give the
# controls: update check -> sign-in window -> typed account, "Sign in" ->
# main window with the service's nodes (and its notice, whose page stays
# empty: wine has no browser engine) -> a node, "Connect" -> the failure
# text (no OpenVPN and no adapter driver in a program folder built here) ->
# PPTP chosen, "Connect" -> the dialer's failure text (wine has no remote
# access service) -> close, confirm -> the program ends. Screenshots of each step go to <out>.
# Usage: wine_start_to_main_test.sh <deploy dir> <devservice> <source dir> <out> <build dir>
# Needs wine, Xvfb, xdotool and ImageMagick (scripts/install-deps.sh) and
# the Linux build's devservice: without them it fails in CI and skips (77)
# elsewhere. Runs on a display and in a wine prefix of its own.
set -u
deploy="$1"; devservice="$2"; src="$3"; out="$4"; build="$5"

. "$src/tests/e2e/e2e_common.sh"
need() { e2e_need "$@"; }
. "$src/scripts/wine-env.sh" "$build"
# Its own prefix: the font replacement below stays out of the other tests'.
export WINEPREFIX="$build/wineprefix-e2e"
[ -x "$WINE" ] || need "wine is not installed ($WINE)"
for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || need "$tool is not installed"
done
[ -x "$devservice" ] || need "the Linux build's devservice is missing ($devservice): build the linux preset"
[ -f "$deploy/volan.exe" ] || { echo "FAIL: no volan.exe in $deploy" >&2; exit 1; }

rm -rf "$out"; mkdir -p "$out"
out="$(cd "$out" && pwd)"
app="$out/app"
pids=()
cleanup() {
  [ -n "${volan_pid:-}" ] && kill "$volan_pid" 2>/dev/null
  "$WINESERVER" -k >/dev/null 2>&1
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/failed.png" 2>/dev/null
  [ -f "$app/Zepra.log" ] && { echo "--- Zepra.log" >&2; tail -30 "$app/Zepra.log" >&2; }
  exit 1
}

# A display of its own.
Xvfb -displayfd 4 -screen 0 1280x1024x24 -nolisten tcp 4>"$out/xvfb.display" >"$out/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/xvfb.display" ] && break; sleep 0.05; done
[ -s "$out/xvfb.display" ] || fail "Xvfb did not start: $(cat "$out/xvfb.log")"
export DISPLAY=":$(head -1 "$out/xvfb.display")"
. "$src/scripts/lib/xdrive.sh"

# The prefix, once per build tree. The skin asks for Microsoft YaHei, which
# a Linux box lacks: Noto CJK stands in, so node names in Chinese show.
if [ ! -f "$WINEPREFIX/.volan-ready" ]; then
  volan_wine_boot
  if fc-list 'Noto Sans CJK SC' family 2>/dev/null | grep -q .; then
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Microsoft YaHei' \
      /d 'Noto Sans CJK SC' /f </dev/null >/dev/null 2>&1
  fi
  "$WINESERVER" -k >/dev/null 2>&1  # writes the registry out
  [ -f "$WINEPREFIX/system.reg" ] || fail "the wine prefix $WINEPREFIX could not be made"
  touch "$WINEPREFIX/.volan-ready"
fi

"$devservice" --port 0 --root "$src/tests/http/data/www" --data "$src/tests/http/data/accounts.json" \
  --site "$src/tools/devservice/site" >"$out/devservice.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/devservice.out" ] && break; sleep 0.05; done
port=$(head -1 "$out/devservice.out")
case "$port" in *[!0-9]*|"") fail "devservice did not start: $(cat "$out/devservice.out")";; esac
service="http://127.0.0.1:$port"
seen() { curl -fsS "$service/_seen/$1"; }

# The program folder as installed: the deployment folder, English, and a
# version file naming the devservice (URLs in their stored form).
cp -a "$deploy" "$app" || fail "cannot copy $deploy"
printf '[Setting]\r\nlanguage=eng\r\n' >"$app/config/config.ini"
{
  printf '[URL]\r\nversionURL=%s\r\nloginURL=%s\r\n[FILES]\r\nvolan.exe=2.0.4.0706\r\n' \
    $(python3 "$src/tests/e2e/stored_url.py" "$service/site/version/noupdate.ini" "$service/login.php")
} >"$app/config/version.ini" || fail "cannot write version.ini"
# A text of the program's English language file (UTF-16).
text_of() {
  python3 - "$app/language/eng.lng" "$1" <<'EOF'
import sys
for line in open(sys.argv[1], encoding="utf-16").read().splitlines():
    k, _, v = line.partition("=")
    if k.strip() == sys.argv[2]:
        print(v.strip()); break
EOF
}
tap_failed=$(text_of str_tap_failed)
[ -n "$tap_failed" ] || fail "no str_tap_failed text in eng.lng"

(cd "$app" && exec timeout 170 "$WINE" volan.exe </dev/null >"$out/volan.out" 2>&1) &
volan_pid=$!

# The windows: wine names every X window's class after the program, so they
# are told apart by title, size and what they show.
brand="srgb(58,134,240)"
titled() { xdotool search --onlyvisible --name '^Volan Accelerator$' 2>/dev/null | head -1; }
sized() {  # a shown window of volan.exe of size $1x$2
  local w
  for w in $(xdotool search --onlyvisible --classname '^volan\.exe$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "geometry $1x$2+" && { echo "$w"; return 0; }
  done
  return 1
}
# The sign-in window: the brand panel left, the form's white band right.
signin_shown() {
  w=$(titled) && [ -n "$w" ] && [ "$(pixel_at "$w" 30 500)" = "$brand" ] &&
    [ "$(pixel_at "$w" 600 30)" = "srgb(255,255,255)" ]
}
# The main window: the blue title band across the top.
main_shown() { w=$(titled) && [ -n "$w" ] && [ "$(pixel_at "$w" 600 30)" = "$brand" ]; }
alive() { kill -0 "$volan_pid" 2>/dev/null; }
wait_for() {  # <seconds> <check>
  for _ in $(seq $(($1 * 5))); do
    "$2" && return 0
    alive || fail "volan.exe ended early"
    sleep 0.2
  done
  return 1
}

# --- update check, sign-in window ---
first_window() { [ -n "$(xdotool search --onlyvisible --classname '^volan\.exe$' 2>/dev/null)" ]; }
wait_for 60 first_window || fail "no window of volan.exe"
signin_shown || shot 0-update-check
wait_for 30 signin_shown || fail "no sign-in window"
shot 1-sign-in
grep -q '^status 200' <(seen site/version/noupdate.ini) || fail "the version file was not fetched"
login=$w
# LoginFrame.xml: the form column starts at x 410 (brand panel 340 + inset
# 70) and y 110 (top band 40 + inset 70).
click_at "$login" 570 185                 # username_edit
type_text carol
click_at "$login" 570 239                 # pwd_edit
type_text carol2026
shot 2-typed
click_at "$login" 570 338                 # login_btn

# --- main window with the nodes; the notice over it ---
wait_for 30 main_shown || fail "no main window after signing in"
main=$w
sign_in=$(seen login.php)
for line in "field username=carol" "field password=carol2026" "field locale=eng" \
            "header User-Agent: VolanClient" "status 200"; do
  grep -qxF "$line" <<<"$sign_in" || fail "the sign-in request lacks \"$line\": $sign_in"
done
notice=""
for _ in $(seq 75); do notice=$(sized 480 360) && break; sleep 0.2; done
shot 3-main-notice
[ -n "$notice" ] || fail "no service notice"
click_at "$notice" 462 18                 # notify.xml: closebtn, top right
for _ in $(seq 25); do sized 480 360 >/dev/null || break; sleep 0.2; done
sized 480 360 >/dev/null && fail "the notice did not close"
wait_for 5 main_shown || fail "the main window is not on top after the notice closed"
shot 4-main
# The magenta margin is the colour key: the screen must not show it.
[ "$(pixel_at "$main" 3 3)" != "srgb(255,0,255)" ] || fail "the main window's colour key is shown"
# main.xml: the node list's rows start at y 126 (inset 8, title 52, tabs
# 36, header 30), 36 pixels each; the two nodes fill two rows, the third is
# empty.
row_ink() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main")"
  import -window root -crop "300x30+$((X + 130))+$((Y + $1))" -format '%[fx:minima<0.8?1:0]' info:
}
[ "$(row_ink 128)" = 1 ] || fail "first node row is empty"
[ "$(row_ink 162)" = 1 ] || fail "second node row is empty"
[ "$(row_ink 202)" = 0 ] || fail "a third row shows where the service sent two nodes"

# --- a node, connect: the failure text ---
click_at "$main" 300 143                  # the first node
click_at "$main" 466 492                  # btn_connect
strip() { [ "$(pixel_at "$main" 600 448)" = "srgb(253,236,236)" ]; }   # error_layout
wait_for 30 strip || fail "no error strip after connecting"
for _ in $(seq 25); do grep -qF "$tap_failed" "$app/Zepra.log" 2>/dev/null && break; sleep 0.2; done
shot 5-connect-failed
grep -qF "$tap_failed" "$app/Zepra.log" || fail "the log lacks the failure text \"$tap_failed\""
# The AUTO sequence's first step on that node: OVPN-UDP (2), smart routes (0).
grep -qF "东京1 | VPN_TYPE 2 | ROUTE_TYPE 0" "$app/Zepra.log" || fail "no connection attempt logged"

# --- the dialer: PPTP from the protocol chooser; wine has no remote access
# service to start ---
ras_failed=$(text_of str_rasservicefail)
[ -n "$ras_failed" ] || fail "no str_rasservicefail text in eng.lng"
click_at "$main" 366 501                  # btnProtocol, beside "curtype"
chooser=""
# As tall as its rows (14 + 25 each): PPTP, OVPN-UDP and Automatic.
for _ in $(seq 50); do chooser=$(sized 150 89) && break; sleep 0.2; done
[ -n "$chooser" ] || fail "no protocol chooser"
shot 6-protocols
click_at "$chooser" 50 18                 # the node's first protocol: PPTP
click_at "$main" 466 492                  # btn_connect
for _ in $(seq 100); do grep -qF "$ras_failed" "$app/Zepra.log" 2>/dev/null && break; sleep 0.2; done
shot 7-dialer-failed
grep -qF "东京1 | VPN_TYPE 0 | ROUTE_TYPE 0" "$app/Zepra.log" || fail "no PPTP attempt logged"
grep -qF "$ras_failed" "$app/Zepra.log" || fail "the log lacks the failure text \"$ras_failed\""
strip || fail "no error strip after the PPTP attempt"

# --- close, confirm: the program ends ---
click_at "$main" 770 34                   # closebtn of the title band
box=""
for _ in $(seq 50); do box=$(sized 360 180) && break; sleep 0.2; done
[ -n "$box" ] || fail "no exit question"
shot 8-exit-question
click_at "$box" 213 149                   # okcancel.xml: "ok"
for _ in $(seq 100); do alive || break; sleep 0.2; done
alive && fail "volan.exe still runs after confirming the exit"
wait "$volan_pid"; rc=$?
volan_pid=""
[ "$rc" = 0 ] || fail "volan.exe exited with $rc"
echo "PASS: screenshots in $out"
exit 0
