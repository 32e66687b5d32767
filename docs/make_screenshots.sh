#!/usr/bin/env bash
# Makes the README's screenshots (docs/demo-*.png) from the run command's
# scripted tour: each window cropped from the screen, scaled to 55 % and
# stored with a 128-colour palette, to keep the repository small.
#
#   sudo bash docs/make_screenshots.sh [tour output folder]
#
# Without a folder it runs `scripts/demo.sh --tour --no-build` first (the
# linux preset must be built). Look at every picture before committing it.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
tour="${1:-}"
if [ -z "$tour" ]; then
  tour="$src/build/demo/screenshots-$(date +%Y%m%d-%H%M%S)"
  bash "$src/scripts/demo.sh" --tour --no-build --out "$tour"
fi
while read -r shot name; do
  [ -f "$tour/$shot.png" ] || { echo "make_screenshots: $tour/$shot.png is missing" >&2; exit 1; }
  convert "$tour/$shot.png" -fuzz 2% -trim +repage -resize 55% -colors 128 "PNG8:$src/docs/$name.png"
  echo "docs/$name.png: $(identify -format '%wx%h' "$src/docs/$name.png"), $(stat -c %s "$src/docs/$name.png") bytes"
done <<'LIST'
1-sign-in demo-sign-in
2-main demo-main
2-notice demo-notice
3-protocols demo-protocols
4-connected demo-connected
LIST
