# The scripted tour of the demo, sourced by scripts/demo.sh once volan runs
# (variables: out, app, ns, volan_pid, DISPLAY, DEMO_USER, LAB_*). It drives
# the real program by X input at the places the layouts give the controls,
# never by calling its code, takes a screenshot of each window and writes
# $out/report.txt. Its last line is "result: PASS" or "result: FAIL (...)";
# run_tour returns 0 only on PASS.

t0=$(date +%s.%N)
report=()
failures=()
note() {
  local t
  t=$(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN { printf "%6.2f", b - a }')
  report+=("[$t s] $*")
  echo "tour: $*" >&2
}
miss() { failures+=("$*"); note "FAILED: $*"; }

# shellcheck source=lib/xdrive.sh
. "$src/scripts/lib/xdrive.sh"

tunnel_up() { ip -n "$ns" -o link show type tun 2>/dev/null | grep -q tun; }

tunnel_down() { ! tunnel_up; }

run_tour() {
  note "volan started (pid $volan_pid) on $DISPLAY${ns:+ in namespace $ns}"
  [ -n "$lab_missing" ] && note "no real tunnel: $lab_missing"

  # 1. Update check, then the sign-in window with the remembered account.
  if window_of UpdateFrame 10 >/dev/null; then note "window: update check"; fi
  local login main chooser
  if login=$(window_of LoginFrame 60); then
    note "window: sign-in \"$(xdotool getwindowname "$login")\""
    shot 1-sign-in
    # LoginFrame.xml: the form column starts at x 410, y 110; login_btn
    # spans y 318..358.
    click_at "$login" 570 338
  else
    miss "no sign-in window"
  fi

  # 2. The main window: nodes and their latency (five echoes, 1 s each at most).
  if [ ${#failures[@]} = 0 ] && main=$(window_of VolanFrame 60); then
    note "window: main \"$(xdotool getwindowname "$main")\""
    xdotool search --onlyvisible --classname '^LoginFrame$' >/dev/null && miss "sign-in window still open"
    # The service's notice pops up over the main window about 5 s after
    # sign-in (notify.xml: 480 x 360, closebtn the caption's last 36 px).
    local notice
    if notice=$(window_of PopWnd 12); then
      note "window: notice \"$(xdotool getwindowname "$notice")\""
      shot 2-notice
      click_at "$notice" 462 18
      sleep 0.5
      xdotool search --onlyvisible --classname '^PopWnd$' >/dev/null && miss "notice still open after its close button"
    fi
    sleep 2
    shot 2-main
  else
    [ ${#failures[@]} = 0 ] && miss "no main window after signing in"
  fi

  # 3. Connect the lab node over OVPN-UDP, ping through the tunnel, disconnect.
  # main.xml: an 8 px frame, caption 52, tabs 36, list header 30, rows of 35
  # from y 126 in the list column (x 104..792); the connection band (104 high)
  # at the bottom with its inset 12,8: btnProtocol at x 356..376, y 490..510;
  # btn_connect at x 416..516, y 474..510.
  if [ ${#failures[@]} = 0 ] && [ -n "$ns" ]; then
    click_at "$main" 300 143               # the first row: "Lab OpenVPN"
    click_at "$main" 366 500               # btnProtocol
    if chooser=$(window_of MenuWnd 10); then
      shot 3-protocols
      click_at "$chooser" 75 19            # the first row (1 + 6 inset, rows of 25): OVPN-UDP
    else
      miss "no protocol chooser"
    fi
    local t_connect
    t_connect=$(date +%s.%N)
    click_at "$main" 466 492               # btn_connect
    if until_ok tunnel_up 45; then
      note "state: connected (tunnel device up after $(awk -v a="$t_connect" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s)"
      sleep 2
      shot 4-connected
      report+=("route table of $ns while connected:")
      while IFS= read -r line; do report+=("    $line"); done < <(ip -n "$ns" route)
      local ping_out
      if ping_out=$(ip netns exec "$ns" ping -c 3 -W 2 "$LAB_UDP_TUNNEL_SERVER" 2>&1); then
        note "ping $LAB_UDP_TUNNEL_SERVER through the tunnel: ok ($(echo "$ping_out" | grep -o '[0-9]* received'))"
        report+=("ping: ok")
      else
        miss "ping $LAB_UDP_TUNNEL_SERVER through the tunnel failed: $(echo "$ping_out" | tail -2 | tr '\n' ' ')"
      fi
      click_at "$main" 466 492             # btn_connect again: disconnect
      if until_ok tunnel_down 30; then
        note "state: disconnected (tunnel device gone)"
        sleep 1
        shot 5-disconnected
      else
        miss "tunnel still up 30 s after disconnecting"
      fi
    else
      miss "no tunnel 45 s after connecting"
      shot 4-connect-failed
    fi
  elif [ ${#failures[@]} = 0 ]; then
    note "connect skipped: no lab on this machine"
  fi

  # 4. Exit through the window's close button (x 754..786, y 18..50), which
  # asks first (okcancel.xml, 360 x 180: "ok" at x 174..254, y 136..164).
  if [ -n "${main:-}" ]; then
    click_at "$main" 770 34
    local question exited=0
    if question=$(window_of PopBox 10); then
      note "window: exit question \"$(xdotool getwindowname "$question")\""
      shot 6-exit-question
      # It must lie above the main window (no window manager under Xvfb:
      # the root's children are the windows).
      if [ "$(stacked_above "$question" "$main")" != yes ]; then
        miss "exit question hidden: mapped but below the main window; raised by the tour to go on"
        xdotool windowraise "$question"; sleep 0.5; shot 6b-exit-question-raised
      fi
      click_at "$question" 214 150
    else
      miss "no exit question after the close button"
    fi
    for _ in $(seq 100); do kill -0 "$volan_pid" 2>/dev/null || { exited=1; break; }; sleep 0.1; done
    if [ "$exited" = 1 ]; then
      note "volan exited"
    else
      miss "volan still running 10 s after confirming the exit"
      shot 7-after-exit
    fi
  fi

  cp "$app/Zepra.log" "$out/Zepra.log" 2>/dev/null
  report+=("the program's log (Zepra.log):")
  while IFS= read -r line; do report+=("    ${line#$'\xef\xbb\xbf'}"); done <"$out/Zepra.log"
  {
    echo "volan demo tour, $(date -u '+%Y-%m-%d %H:%M:%S UTC')"
    echo "output: $out"
    printf '%s\n' "${report[@]}"
    if [ ${#failures[@]} = 0 ]; then echo "result: PASS"
    else echo "result: FAIL ($(printf '%s; ' "${failures[@]}"))"; fi
  } >"$out/report.txt"
  cat "$out/report.txt" >&2
  [ ${#failures[@]} = 0 ]
}
