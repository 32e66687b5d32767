# Sourced: the wine environment for one build tree ($1 = build dir).
# The prefix lives inside the build tree; Mono and Gecko downloads are off.
# An i686 build runs under 32-bit wine (Debian's wine32:i386) in a 32-bit
# prefix of its own: wine64 alone prints nothing for an i686 program and
# exits 0.
export WINEPREFIX="$1/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG=-all
if grep -q '^CMAKE_TOOLCHAIN_FILE.*mingw-w64-i686' "$1/CMakeCache.txt" 2>/dev/null; then
  export WINEARCH=win32
  export WINE=/usr/lib/wine/wine
  export WINESERVER=/usr/lib/wine/wineserver32
else
  unset WINEARCH
  export WINE=/usr/lib/wine/wine64
  export WINESERVER=/usr/lib/wine/wineserver64
fi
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
