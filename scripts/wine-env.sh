# Sourced: the wine environment for one build tree ($1 = build dir).
# The prefix lives inside the build tree; Mono and Gecko downloads are off.
export WINEPREFIX="$1/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
export WINE=/usr/lib/wine/wine64
export WINESERVER=/usr/lib/wine/wineserver64
volan_wine_boot() {
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 120 "$WINE" wineboot -i </dev/null >/dev/null 2>&1 || true
    # Without a window manager, unmanaged windows keep DestroyWindow fast.
    timeout 60 "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >/dev/null 2>&1 || true
  fi
  # A running wineserver keeps each test from waiting on lingering services.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true
  timeout 120 "$WINE" wineboot </dev/null >/dev/null 2>&1 || true
}
