#!/usr/bin/env bash
# Installs every Debian package the build and the tests use. Idempotent; quiet
# when everything is already there.
set -euo pipefail

PKGS=(
  # toolchains
  build-essential cmake ninja-build ccache pkg-config python3 zip clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64
  binutils-mingw-w64-i686 mingw-w64-tools
  # test and bench libraries
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # header-only libraries shared by both targets
  librapidxml-dev libstb-dev nlohmann-json3-dev libutfcpp-dev
  # linux back ends
  libcurl4-openssl-dev libssl-dev libsecret-1-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libayatana-appindicator3-dev fonts-noto-cjk
  # a private session bus and Secret Service for the stored-password tests
  dbus-daemon gnome-keyring
  # the local service
  libcpp-httplib-dev
  # windows tests and GUI runs
  wine64 xvfb x11-apps x11-utils imagemagick xdotool
  # reading the texts the end-to-end tests see on screen (English and Chinese)
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-chi-sim
  # a compositor, so the shaped window's per-pixel alpha is tested as users see it
  xcompmgr
  # a window manager, for the tests of minimise and restore done by one
  openbox
  # the i686 test programs: 32-bit wine, from Debian's i386 architecture
  wine32:i386
  # tray and balloon stand-ins on a private bus in the GTK tests
  python3-dbus python3-gi
  # tunnels and routes
  openvpn iproute2 openssl iputils-ping procps psmisc curl
  # the dialer protocols on Linux: IKEv2 through strongSwan, PPTP/L2TP/SSTP through pppd
  strongswan-charon strongswan-swanctl strongswan-pki libcharon-extra-plugins
  libcharon-extauth-plugins libstrongswan-standard-plugins
  ppp pptp-linux xl2tpd sstp-client
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
multiarch_added=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  multiarch_added=1
fi
if [ $multiarch_added = 1 ] || ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/volan-apt.log 2>&1; then
  apt-get update -qq >/dev/null 2>&1 || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/tmp/volan-apt.log 2>&1 || {
    tail -n 40 /tmp/volan-apt.log; exit 1; }
fi
