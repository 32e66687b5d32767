#!/bin/bash
# The update chain with the real programs, by X input under a private Xvfb:
#  1. version.ini names a version file that offers newer files: volan offers
#     the update; accepting it starts `update`, which fetches the files (the
#     subfolder file a\b.dll lands as a/b.dll), promotes new_version.ini;
#     its finish button starts volan again, which finds no update and opens
#     the sign-in window;
#  2. an update whose file fails: the message, and the program folder keeps
#     its old version.ini and files (only a file fetched completely before
#     the failure may be new); no work files or partial files are left;
#  3. a version file listing "..\evil.dll": the check refuses it and says
#     so, the sign-in window opens, the update program never starts.
# Usage: update_chain_test.sh <source dir> <build dir> <output dir>
set -u
src="$1"; build="$2"; out_arg="$3"
. "$src/tests/e2e/e2e_common.sh"
e2e_require_display_tools
tesseract --list-langs 2>/dev/null | grep -qx chi_sim ||
  e2e_need "tesseract with its Chinese data is not installed (scripts/install-deps.sh)"
. "$src/scripts/lib/stage.sh"
. "$src/scripts/lib/xdrive.sh"
. "$src/tests/e2e/service/service_lib.sh"
svc_begin update_chain
[ -x "$build/deploy/update" ] || e2e_fail "$build/deploy/update is missing: build the update program"
stage_xvfb
stage_data "$out/data.json" carol carol2026 4
stage_devservice "$out/data.json"

# adopted = the pid of the program showing window $1 (GTK sets
# _NET_WM_PID); it joins the processes the clean-up ends. Not called in a
# subshell, so that the clean-up sees it.
adopt() {
  adopted=$(xdotool getwindowpid "$1" 2>/dev/null) || e2e_fail "no pid for window $1"
  pids+=("$adopted")
}
exited() {
  for _ in $(seq $(($2 * 10))); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  return 1
}
fresh_app() {
  rm -rf "$app"; cp -a "$build/deploy" "$app"
  printf '[Setting]\r\nlanguage=eng\r\n' >"$app/config/config.ini"
  mkdir -p "$app/a"; printf 'old a\\b.dll 1.0\n' >"$app/a/b.dll"
}
served() { curl -fsS "$service/_update/files/$1"; }

# Message box (ok.xml, update_now.xml: 360 x 180): its text, its "ok".
BOX_TEXT=(20 54 320 66)
BOX_OK=(304 150)
# The update window (updater.xml, 420 x 340): finish and cancel.
FINISH=(274 310)
CANCEL=(364 310)

# --- 1. the update offered, fetched, the client restarted without one ---
step "1. update offered"
fresh_app
write_version_ini "$service/site/version/update.ini" "$service/login.php" \
  'volan.exe=2.0.4.0706' 'a\b.dll=1.0'
start_volan
window_of UpdateFrame 20 >/dev/null || e2e_fail "no update-check window"
offer=$(window_of PopBox 30) || e2e_fail "no update offer"
shot 1-offer
text=$(until_text 5 'new version|update' "$offer" "${BOX_TEXT[@]}" offer) ||
  e2e_fail "the offer does not say so: \"$text\""
step "offer: $text"
window_shown LoginFrame && e2e_fail "sign-in window despite the update"
[ -f "$app/config/new_version.ini" ] && [ -f "$app/config/update.ini" ] ||
  e2e_fail "the check left no work list for the update program"
new_version=$(cat "$app/config/new_version.ini")
grep -q '^a\\b.dll=1.1' "$app/config/update.ini" || e2e_fail "a\\b.dll not in the work list: $(cat "$app/config/update.ini")"
first=$volan_pid
press_at "$offer" "${BOX_OK[@]}"
exited "$first" 10 || e2e_fail "volan still runs after accepting the update"
volan_pid=""
form=$(window_of UpdateForm 30) || e2e_fail "the update program did not start"
adopt "$form"; updater=$adopted
# Started with the client's language code as its only argument.
args=$(tr '\0' ' ' <"/proc/$updater/cmdline")
[ "$args" = "$app/update eng " ] || e2e_fail "the update program was started as: $args"
step "update program runs (pid $updater): $args"
promoted() { [ "$(cat "$app/config/version.ini")" = "$new_version" ]; }
until_ok promoted 30 || e2e_fail "version.ini not promoted: $(cat "$app/config/version.ini")"
sleep 0.5
shot 2-update-done
[ "$(cat "$app/a/b.dll")" = "$(served a/b.dll)" ] || e2e_fail "a/b.dll is not the served file: $(cat "$app/a/b.dll")"
[ "$(cat "$app/volan.exe")" = "$(served volan.exe)" ] || e2e_fail "volan.exe is not the served file"
[ ! -e "$app/config/update.ini" ] && [ ! -e "$app/config/new_version.ini" ] ||
  e2e_fail "work files left after the update: $(ls "$app/config")"
[ ! -e "$app/a\\b.dll" ] || e2e_fail "a\\b.dll written as one name with a backslash"
left=$(find "$app" -name '*.part')
[ -z "$left" ] || e2e_fail "partial files left: $left"
cmp -s "$build/deploy/volan" "$app/volan" || e2e_fail "the client program was changed"
click_at "$form" "${FINISH[@]}"
exited "$updater" 10 || e2e_fail "update still runs after its finish button"
step "finish clicked; the client starts again"
login=$(window_of LoginFrame 40) || e2e_fail "the restarted client reached no sign-in window"
adopt "$login"; volan_pid=$adopted
shot 3-restarted-sign-in
window_shown PopBox && e2e_fail "the restarted client offers an update again"
[ "$(curl -fsS "$service/_hits/site/version/update.ini")" = 2 ] ||
  e2e_fail "the version file was not checked twice"
promoted || e2e_fail "the second check changed version.ini"
[ ! -e "$app/config/update.ini" ] || e2e_fail "the second check left update.ini"
[ "$(xdotool getwindowname "$login")" != "" ] || e2e_fail "sign-in window without a title"
kill "$volan_pid"; exited "$volan_pid" 10 || e2e_fail "the restarted client does not end"
volan_pid=""

# --- 2. an update whose file fails keeps the old files ---
step "2. failing update"
fresh_app
write_version_ini "$service/_update/fail/version.ini" "$service/login.php" \
  'volan.exe=2.0.4.0706' 'a\b.dll=1.0'
before=$(sums "$app")
files_before=$(ini_section FILES "$app/config/version.ini")
start_volan
offer=$(window_of PopBox 30) || e2e_fail "no update offer (failing update)"
first=$volan_pid
press_at "$offer" "${BOX_OK[@]}"
exited "$first" 10 || e2e_fail "volan still runs after accepting the update"
volan_pid=""
form=$(window_of UpdateForm 30) || {
  shot 4-no-update-program
  e2e_fail "the update program did not start (failing update); config: $(ls "$app/config")"
}
adopt "$form"; updater=$adopted
box=$(window_of UpdateMessage 30) || e2e_fail "no failure message from the update program"
sleep 0.3
shot 4-update-failed
text=$(OCR_LANG=chi_sim until_text 5 '更新失败' "$box" "${BOX_TEXT[@]}" update-failed) ||
  e2e_fail "the failure message does not say so: \"$text\""
step "failure message: $text"
press_at "$box" "${BOX_OK[@]}"
window_gone UpdateMessage 10 || e2e_fail "the failure message stays after its ok"
kill -0 "$updater" 2>/dev/null || e2e_fail "the update window ended with the message"
click_at "$form" "${CANCEL[@]}"
exited "$updater" 10 || e2e_fail "update still runs after cancel"
sleep 0.5
window_shown LoginFrame && e2e_fail "cancel started the client"
after=$(sums "$app")
# What may differ: a/b.dll, fetched completely before fail.dll failed;
# config.ini, which the client writes at its exit; version.ini's [URL],
# which every check copies from the service's version file. Its [FILES]
# stays.
changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' |
  grep -v -e ' \./a/b\.dll$' -e ' \./config/config\.ini$' -e ' \./config/version\.ini$')
[ -z "$changed" ] || e2e_fail "the program folder changed: $changed"
[ "$(ini_section FILES "$app/config/version.ini")" = "$files_before" ] ||
  e2e_fail "version.ini's [FILES] changed: $(cat "$app/config/version.ini")"
[ "$(ini_section URL "$app/config/version.ini")" = "$(curl -fsS "$service/_update/fail/version.ini" |
  ini_section URL /dev/stdin)" ] || e2e_fail "version.ini's [URL] is not the service's"
case "$(cat "$app/a/b.dll")" in
  "old a\\b.dll 1.0"|"$(served a/b.dll)") ;;
  *) e2e_fail "a/b.dll is neither the old nor the served file" ;;
esac
left=$(find "$app" -name '*.part' -o -name 'fail.dll' -o -name 'volan.exe')
[ -z "$left" ] || e2e_fail "left after the failed update: $left"

# --- 3. a file name that leads out of the program folder: the client's
# check refuses the list itself, says the check failed and goes on to the
# sign-in window; the update program never starts ---
step "3. update naming ..\\evil.dll"
fresh_app
write_version_ini "$service/_update/badname/version.ini" "$service/login.php" \
  'volan.exe=2.0.4.0706' 'a\b.dll=1.0'
before=$(sums "$app")
files_before=$(ini_section FILES "$app/config/version.ini")
start_volan
box=$(window_of PopBox 30) || e2e_fail "no message for a list naming ..\\evil.dll"
text=$(until_text 5 'checking for updates failed' "$box" "${BOX_TEXT[@]}" bad-name) ||
  e2e_fail "the bad-name message does not say so: \"$text\""
step "bad name: \"$text\""
shot 5-bad-name
window_of LoginFrame 10 >/dev/null || e2e_fail "no sign-in window after refusing the list"
window_shown UpdateForm && e2e_fail "the update program started for a list naming ..\\evil.dll"
grep -q 'evil.dll' "$app/Zepra.log" || e2e_fail "the log does not name the refused file"
kill "$volan_pid"; exited "$volan_pid" 10 || e2e_fail "volan does not end"
volan_pid=""
[ ! -e "$out/evil.dll" ] || e2e_fail "a file was written outside the program folder"
after=$(sums "$app")
changed=$(diff <(echo "$before") <(echo "$after") | grep '^[<>]' |
  grep -v -e ' \./config/config\.ini$' -e ' \./config/version\.ini$')
[ -z "$changed" ] || e2e_fail "the program folder changed (bad name): $changed"
[ "$(ini_section FILES "$app/config/version.ini")" = "$files_before" ] ||
  e2e_fail "version.ini's [FILES] changed (bad name)"
step "PASS: screenshots in $out"
exit 0
