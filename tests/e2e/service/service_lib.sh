# shellcheck shell=bash
# Sourced by the service-side end-to-end tests after e2e_common.sh,
# scripts/lib/stage.sh and scripts/lib/xdrive.sh.
#   stored_url <url>               the stored form version files hold a URL in
#   write_version_ini <versionURL> <loginURL> [FILES lines...]
#                                  config/version.ini of the deployment copy
#   serve_version_file <name> <loginURL>
#                                  a version file offering no update, with no
#                                  notices, served as $service/v/<name>.ini
#                                  and installed as config/version.ini
#   ocr_text <window> <x> <y> <w> <h> <name>
#                                  the text shown in that part of the window
#                                  (screenshot, enlarged, read by tesseract
#                                  in the language OCR_LANG, default eng)
#   until_text <seconds> <regex> <window> <x> <y> <w> <h> <name>
#   ini_section <name> <file>      the lines of one INI section
#   sums <dir>                     the checksum of every file under <dir>
#   press_at <window> <x> <y>      click_at, the pointer moved away first
#   step <message>                 a timed progress line
#   svc_begin <name>               a fresh run folder ($out_arg) staged by
#                                  stage_init; a failure first shows this
#                                  run's state (diagnose)

svc_t0=$(date +%s.%N)
step() {
  echo "[$(awk -v a="$svc_t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%6.2f", b - a }') s] $*" >&2
}
note() { step "$*"; }

stored_url() { python3 "$src/tests/e2e/stored_url.py" "$1"; }

write_version_ini() {
  local version="$1" login="$2"; shift 2
  {
    printf '[URL]\r\nsite=%s\r\nversionURL=%s\r\nloginURL=%s\r\n[FILES]\r\n' \
      "$(stored_url "$service")" "$(stored_url "$version")" "$(stored_url "$login")"
    local line
    for line in "$@"; do printf '%s\r\n' "$line"; done
  } >"$app/config/version.ini"
}

serve_version_file() {
  local name="$1" login="$2"
  mkdir -p "$out/www/v"
  {
    printf '[URL]\r\nsite=%s\r\nversionURL=%s\r\nloginURL=%s\r\ndownloadURL=%s\r\n' \
      "$(stored_url "$service")" "$(stored_url "$service/v/$name.ini")" \
      "$(stored_url "$login")" "$(stored_url "$service/_update/files")"
    printf '[FILES]\r\nvolan.exe=2.0.4.0706\r\n'
  } >"$out/www/v/$name.ini"
  cp "$out/www/v/$name.ini" "$app/config/version.ini"
}

ocr_text() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root "$out/ocr-$6-screen.png" 2>/dev/null || return 1
  convert "$out/ocr-$6-screen.png" -crop "${4}x${5}+$((X + $2))+$((Y + $3))" +repage \
    -colorspace Gray -resize 300% -sharpen 0x1 "$out/ocr-$6.png" 2>/dev/null || return 1
  rm -f "$out/ocr-$6-screen.png"
  tesseract "$out/ocr-$6.png" - -l "${OCR_LANG:-eng}" --psm 6 2>/dev/null | tr '\n' ' '
}

# Waits until the OCR of the region matches the (extended, case-blind)
# regex; prints the last text read.
until_text() {
  local limit="$1" re="$2" text=""; shift 2
  for _ in $(seq "$limit"); do
    text=$(ocr_text "$@")
    # Chinese comes back with blanks between the characters.
    if echo "$text" | grep -Eiq "$re" || echo "$text" | tr -d ' ' | grep -Eiq "$re"; then
      echo "$text"; return 0
    fi
    sleep 1
  done
  echo "$text"
  return 1
}

# The lines of section [$1] of INI file $2, without CRs.
ini_section() {
  tr -d '\r' <"$2" | awk -v s="[$1]" '/^\[/ { on = ($0 == s); next } on && NF'
}

# Clicks like click_at, after a motion elsewhere: a window that just
# appeared under the resting pointer then sees the pointer arrive.
press_at() {
  xdotool mousemove 1 1
  sleep 0.1
  click_at "$@"
}

sums() { (cd "$1" && find . -type f ! -name '*.log' -print0 | sort -z | xargs -0 sha256sum); }

# As root with network namespaces: a namespace of this run for the client
# and the devservice (loopback only), removed at exit. Sets ns; otherwise
# leaves ns empty and everything runs here.
svc_private_netns() {
  [ "$(id -u)" = 0 ] && ip netns list >/dev/null 2>&1 || return 0
  local name="volan-e2esvc-$$"
  ip netns add "$name" || return 0
  ip -n "$name" link set lo up
  ns="$name"
  trap 'stage_cleanup; ip netns del "'"$name"'" 2>/dev/null' EXIT
}

# What ran when a step failed: the programs of this run and the screen.
diagnose() {
  echo "--- processes" >&2
  local p list="${pids[*]:-}"
  # Also what runs in the deployment copy (the client and `update`).
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/cwd" 2>/dev/null)" = "$app" ] && list="$list ${p#/proc/}"
  done
  # shellcheck disable=SC2086
  list=$(echo $list | tr ' ' ,)
  [ -n "$list" ] && ps -o pid,ppid,stat,etime,args -p "$list" >&2
  shot "failure-$(date +%s)" 2>/dev/null
  xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r w; do
    echo "window $w: $(xdotool getwindowname "$w" 2>/dev/null)" >&2
  done
}

svc_begin() {
  eval "orig_$(declare -f e2e_fail)"
  e2e_fail() { diagnose; orig_e2e_fail "$@"; }
  stage_name=$1
  rm -rf "$out_arg"
  stage_init "$src" "$build" "$out_arg"
}
