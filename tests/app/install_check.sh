#!/usr/bin/env bash
# `cmake --install` puts the program, the command-line companion, the
# desktop entry and the icon where a desktop finds them.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/velmora bin/velmora-cli share/applications/velmora.desktop \
         share/icons/hicolor/scalable/apps/velmora.svg; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done
grep -q '^Exec=velmora$' "$prefix/share/applications/velmora.desktop"
grep -q '^Icon=velmora$' "$prefix/share/applications/velmora.desktop"
"$prefix/bin/velmora-cli" ephemeris --utc 2000-01-01T12:00:00 --lat 0 --lon 0 | grep -q '^JD 2451545'
echo "install layout ok"
