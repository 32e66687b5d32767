#!/bin/bash
# The language switch of the real volan on GTK, by X input under a private
# Xvfb: signed in (English), the settings button opens the settings window;
# choosing 简体中文 and "ok" signs in again in the background (the service
# sees a refresh with locale=chs), relabels the main window (its captions
# and caption read in Chinese) and stores the language.
# Usage: language_switch_test.sh <source dir> <build dir> <output dir>
set -u
src="$1"; build="$2"; out_arg="$3"
. "$src/tests/e2e/e2e_common.sh"
e2e_require_display_tools
tesseract --list-langs 2>/dev/null | grep -qx chi_sim ||
  e2e_need "tesseract with its Chinese data is not installed (scripts/install-deps.sh)"
. "$src/scripts/lib/stage.sh"
. "$src/scripts/lib/xdrive.sh"
. "$src/tests/e2e/service/service_lib.sh"
svc_begin language_switch
stage_xvfb
stage_data "$out/data.json" carol carol2026 6
stage_devservice "$out/data.json"
stage_remember carol carol2026 eng
serve_version_file lang "$service/login.php"

seen_login() { curl -fsS "$service/_seen/login.php"; }

start_volan
login=$(window_of LoginFrame 30) || e2e_fail "no sign-in window"
click_at "$login" 570 338
main=$(window_of VolanFrame 30) || e2e_fail "no main window"
seen_login | grep -qx 'field locale=eng' || e2e_fail "the sign-in did not carry locale=eng"
sleep 1
shot 1-main-eng
title_before=$(xdotool getwindowname "$main")
# main.xml: the page options from x 18 (frame 8, inset 10), y 60..96; the
# connection band's captions at x 104..200, y 474..560.
text=$(until_text 5 'Lines' "$main" 18 60 460 36 tabs-eng) || e2e_fail "no English captions: \"$text\""
step "main window \"$title_before\", tabs: $text"

# The title band's settingBtn: x 658..690, y 18..50.
click_at "$main" 674 34
settings=$(window_of SettingFrame 10) || e2e_fail "the settings button opened no settings window"
sleep 0.5
shot 2-settings-eng
# setting.xml (560 x 450): the language row y 108..134, chsopt at x 111..127;
# "ok" at x 464..544, y 408..436.
click_at "$settings" 119 121
shot 3-settings-chs-chosen
t_ok=$(date +%s.%N)
click_at "$settings" 504 422
window_gone SettingFrame 10 || e2e_fail "the settings window stays after ok"

refreshed() { seen_login | grep -qx 'field loginLog=0' && seen_login | grep -qx 'field locale=chs'; }
until_ok refreshed 20 || e2e_fail "no refresh with locale=chs after ok: $(seen_login | grep field)"
step "refresh seen after $(awk -v a="$t_ok" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
seen_login | grep -qx 'field username=carol' || e2e_fail "the refresh is not carol's"
text=$(OCR_LANG=chi_sim until_text 10 '线路' "$main" 18 60 460 36 tabs-chs) ||
  e2e_fail "the main window's captions are not Chinese: \"$text\""
sleep 0.5
shot 4-main-chs
title_after=$(xdotool getwindowname "$main")
step "main window \"$title_after\", tabs: $text"
# The caption in the title band (main_title: x 68..328, y 16..38); the
# system title of the window keeps the text it was created with.
text=$(OCR_LANG=chi_sim until_text 5 '沃澜加速器' "$main" 64 12 264 30 caption-chs) ||
  e2e_fail "the main window's caption is not Chinese: \"$text\""
step "caption: $text"
ini_section Setting "$app/config/config.ini" | grep -qx 'language=chs' ||
  e2e_fail "config.ini does not store the language: $(ini_section Setting "$app/config/config.ini")"
window_shown VolanFrame || e2e_fail "the main window closed"
# The settings window opens again, now in Chinese.
click_at "$main" 674 34
settings=$(window_of SettingFrame 10) || e2e_fail "the settings window does not open again"
text=$(OCR_LANG=chi_sim until_text 5 '高级设置' "$settings" 0 0 300 36 settings-chs) ||
  e2e_fail "the settings window's title is not Chinese: \"$text\""
shot 5-settings-chs
step "PASS: screenshots in $out"
exit 0
