#!/usr/bin/env bash
# Builds the Debian package from the build folder given and checks what it installs.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" \
    || { cat "$out/cpack.log"; exit 1; }
package=$(ls "$out"/*.deb)
listing=$(dpkg-deb -c "$package")
status=0
for path in usr/bin/glowmites usr/libexec/xscreensaver/glowmites \
            usr/share/xscreensaver/config/glowmites.xml usr/share/applications/glowmites.desktop \
            usr/share/man/man6/glowmites.6; do
    grep -q " \./$path\$" <<< "$listing" || { echo "missing from the package: $path"; status=1; }
done
dpkg-deb -f "$package" Depends | grep -q libx11 \
    || { echo "the package does not depend on the libraries it links"; status=1; }
# Read whole before it is searched: grep -q would stop reading early, and with pipefail the
# writer's SIGPIPE would fail the check.
entry=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/xscreensaver/config/glowmites.xml)
grep -q '<command arg="-root"/>' <<< "$entry" \
    || { echo "XScreenSaver's entry does not use -root"; status=1; }
[ $status -eq 0 ] && echo "$(basename "$package"): every file in place"
exit $status
