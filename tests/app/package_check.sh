#!/usr/bin/env bash
# `cpack -G DEB` builds the Debian package; unpacked into a scratch root
# with `dpkg -x`, its programs answer --version without a display.
set -euo pipefail
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/velmora_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for need in libqt6widgets6 libqt6opengl6 libqt6network6 libgl1 libgl1-mesa-dri qt6-qpa-plugins; do
  grep -Eq "(^|, )$need( |,|$)" <<<"$depends" || { echo "missing dependency: $need"; exit 1; }
done
dpkg -x "$deb" "$scratch/root"
for f in usr/bin/velmora usr/bin/velmora-cli usr/share/applications/velmora.desktop \
         usr/share/icons/hicolor/scalable/apps/velmora.svg usr/share/doc/velmora/LICENSE \
         usr/share/doc/velmora/NOTICE.md; do
  [ -e "$scratch/root/$f" ] || { echo "missing in the package: $f"; exit 1; }
done
version=$(dpkg-deb -f "$deb" Version)
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$scratch/root/usr/bin/velmora" --version)
[ "$out" = "Velmora $version" ] || { echo "velmora --version said: $out"; exit 1; }
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/root/usr/bin/velmora-cli" --version)
[ "$out" = "velmora-cli $version" ] || { echo "velmora-cli --version said: $out"; exit 1; }
echo "package ok: $(basename "$deb")"
