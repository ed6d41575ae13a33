#!/usr/bin/env bash
# Builds the Debian package from <build-dir> into a scratch folder and checks what it installs:
# the program, its icons and the desktop entry handling quorvel:// links.
# usage: check_package.sh <build-dir>
set -euo pipefail
build_dir="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/quorvel-desktop_*.deb)"
fail() { echo "package check: $*" >&2; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = quorvel-desktop ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = 0.2.12 ] || fail "wrong version"
# Outputs are read whole before they are searched: `producer | grep -q` fails under pipefail when
# grep stops reading before the producer has written everything.
grep -q libwebkit2gtk-4.1 <<<"$(dpkg-deb -f "$deb" Depends)" || fail "no dependency on WebKitGTK"
contents="$(dpkg-deb -c "$deb")"
for path in ./usr/bin/quorvel ./usr/share/applications/com.quorvel.desktop.desktop \
  ./usr/share/icons/hicolor/32x32/apps/com.quorvel.desktop.png \
  ./usr/share/icons/hicolor/128x128/apps/com.quorvel.desktop.png \
  ./usr/share/icons/hicolor/256x256/apps/com.quorvel.desktop.png; do
  grep -q " $path\$" <<<"$contents" || fail "missing $path"
done

dpkg-deb -x "$deb" "$out/root"
entry="$out/root/usr/share/applications/com.quorvel.desktop.desktop"
grep -qx 'MimeType=x-scheme-handler/quorvel;' "$entry" || fail "quorvel:// is not registered"
grep -qx 'Exec=quorvel %u' "$entry" || fail "the link is not passed as the only argument"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
# The packaged program is the stripped one and still carries the web client.
[ "$(stat -c %s "$out/root/usr/bin/quorvel")" -lt 5000000 ] || fail "the program is not stripped"
grep -q 'QVPK' "$out/root/usr/bin/quorvel" || fail "the web client is not embedded"
grep -q postinst <<<"$(dpkg-deb --ctrl-tarfile "$deb" | tar -t)" || fail "no postinst"
echo "package check: $(basename "$deb") ok"
