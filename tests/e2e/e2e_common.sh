# Sourced first by every end-to-end test script.
#   e2e_need <what> <reason>   fail in CI (it has what the test needs), skip (77) elsewhere
#   e2e_require_display_tools  Xvfb, xdotool, import
#   e2e_require_lab            root, network namespaces, /dev/net/tun, openvpn
#   e2e_fail <message>         fail with the program's log attached
e2e_need() {
  if [ -n "${CI:-}" ] && [ "${CI}" != 0 ] && [ "${CI}" != false ]; then
    echo "FAIL: $1" >&2; exit 1
  fi
  echo "SKIP: $1" >&2; exit 77
}

e2e_require_display_tools() {
  local tool
  for tool in Xvfb xdotool xwininfo import; do
    command -v "$tool" >/dev/null || e2e_need "$tool is not installed"
  done
}

e2e_require_lab() {
  [ "$(id -u)" = 0 ] || e2e_need "needs root for the lab's network namespaces"
  ip netns list >/dev/null 2>&1 || e2e_need "network namespaces are not available"
  [ -c /dev/net/tun ] || e2e_need "/dev/net/tun is missing"
  command -v openvpn >/dev/null || e2e_need "openvpn is not installed"
}

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${app:-}" ] && [ -f "$app/Zepra.log" ]; then
    echo "--- Zepra.log" >&2; tail -40 "$app/Zepra.log" >&2
  fi
  if [ -n "${out:-}" ] && [ -f "$out/volan.out" ]; then
    echo "--- volan output" >&2; tail -20 "$out/volan.out" >&2
  fi
  exit 1
}
