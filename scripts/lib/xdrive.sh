# X input helpers for driving the real programs through their windows, as a
# user would: by clicks and keys at the places the layouts give the controls,
# never by calling their code. Sourced by scripts/demo_tour.sh and the
# end-to-end tests. Needs xdotool, xwininfo and ImageMagick's import.
#
# Variables read: DISPLAY; out (screenshots go there); volan_pid (optional:
# waits give up early when that process has ended). If a function `note` is
# defined, screenshots are reported through it.

# Waits up to $2 seconds (default 30) for a shown window of class $1; prints
# its id. Fails when it does not come or the watched program ended.
window_of() {
  local id
  for _ in $(seq $((${2:-30} * 10))); do
    id=$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { sleep 0.5; echo "$id"; return 0; }
    [ -n "${volan_pid:-}" ] && ! kill -0 "$volan_pid" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

# Succeeds when a window of class $1 is shown now.
window_shown() { xdotool search --onlyvisible --classname "^$1\$" >/dev/null 2>&1; }

# Waits up to $2 seconds (default 10) until no window of class $1 is shown.
window_gone() {
  for _ in $(seq $((${2:-10} * 10))); do
    window_shown "$1" || return 0
    sleep 0.1
  done
  return 1
}

# Screenshot of the whole screen to $out/$1.png.
shot() {
  import -window root "$out/$1.png" 2>/dev/null || return 1
  if declare -F note >/dev/null; then note "screenshot $1.png"; fi
}

# Clicks the point (x, y) of window $1, in layout pixels.
click_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  local tx=$((X + $2)) ty=$((Y + $3))
  # --sync waits for a pointer motion, and there is none when the pointer
  # already rests there (a second click on the same button).
  if [ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:$tx y:$ty" ]; then
    xdotool click 1
  else
    xdotool mousemove --sync "$tx" "$ty" click 1
  fi
  sleep 0.3
}

# Double-clicks the point (x, y) of window $1.
double_click_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) 2>/dev/null || true
  xdotool click --repeat 2 --delay 80 1
  sleep 0.3
}

# Types the text $1 into whatever has the keyboard focus.
type_text() { xdotool type --delay 40 "$1"; sleep 0.2; }

# Presses the keys named in the arguments (xdotool key names).
press_keys() { xdotool key --delay 60 "$@"; sleep 0.2; }

# The colour of the screen pixel at window $1's point (x, y), e.g.
# "srgb(255,255,255)" or "white".
pixel_at() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "1x1+$((X + $2))+$((Y + $3))" -format '%[pixel:p{0,0}]' info: 2>/dev/null
}

# Waits up to $2 seconds for the command $1 to succeed.
until_ok() {
  for _ in $(seq $(($2 * 5))); do "$1" && return 0; sleep 0.2; done
  return 1
}

# "yes" when window $1 is stacked above window $2 (both children of the root;
# xwininfo lists them top first; no window manager runs under Xvfb).
stacked_above() {
  local a b
  a=$(printf '0x%x' "$1"); b=$(printf '0x%x' "$2")
  xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tr -d ' ' |
    awk -v a="$a" -v b="$b" '$0 == a { ia = NR } $0 == b { ib = NR } END { print (ia && ib && ia < ib) ? "yes" : "no" }'
}
