#!/usr/bin/env bash
# Builds the Debian package from the build folder given, checks what it installs, and has
# lintian check it: any error or warning fails. With --hardened the package must also carry
# every hardening feature, which lintian only reports as information (the build folder is then
# one built with Debian's build flags, as scripts/package builds).
set -euo pipefail
build=$1
hardened=${2:-}
command -v lintian > /dev/null || { echo "lintian is not installed (scripts/test installs it)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log"; exit 1; }
package=$(ls "$out"/*.deb)
listing=$(dpkg-deb -c "$package")
status=0
for path in usr/bin/glowmites usr/share/xscreensaver/config/glowmites.xml \
            usr/share/applications/glowmites.desktop usr/share/man/man6/glowmites.6.gz \
            usr/share/doc/glowmites/changelog.gz usr/share/doc/glowmites/copyright \
            usr/lib/systemd/user/glowmites-idle.service \
            usr/share/doc/glowmites/glowmites-idle.desktop; do
    grep -q " \./$path\$" <<< "$listing" || { echo "missing from the package: $path"; status=1; }
done
# XScreenSaver runs the saver from its own folder: the package's one program, through a link.
grep -q " \./usr/libexec/xscreensaver/glowmites -> \.\./\.\./bin/glowmites\$" <<< "$listing" \
    || { echo "usr/libexec/xscreensaver/glowmites is not a link to ../../bin/glowmites"; status=1; }
depends=$(dpkg-deb -f "$package" Depends)
for library in libx11 libwayland-client libwayland-egl libegl; do
    grep -q "$library" <<< "$depends" \
        || { echo "the package does not depend on $library, which it links"; status=1; }
done
# Read whole before it is searched: grep -q would stop reading early, and with pipefail the
# writer's SIGPIPE would fail the check.
entry=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/xscreensaver/config/glowmites.xml)
grep -q '<command arg="-root"/>' <<< "$entry" \
    || { echo "XScreenSaver's entry does not use -root"; status=1; }
# The changelog's latest entry is this version's, and the manual page carries its number too.
version=$(dpkg-deb -f "$package" Version)
changelog=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/doc/glowmites/changelog.gz |
            gzip -dc)
[[ $changelog == "glowmites ($version) "* ]] \
    || { echo "the changelog's latest entry is not for version $version"; status=1; }
manual=$(dpkg-deb --fsys-tarfile "$package" | tar -xO ./usr/share/man/man6/glowmites.6.gz |
         gzip -dc)
grep -q "^\.TH GLOWMITES 6 \"[0-9-]*\" \"Glowmites $version\"" <<< "$manual" \
    || { echo "the manual page is not dated or not for version $version"; status=1; }

# Every tag is shown, down to information and pedantic ones; errors and warnings fail.
# (Run as root, lintian says on stderr that it should not be.)
tags=$(lintian --display-info --pedantic --fail-on error,warning "$package" 2> "$out/lintian.err") \
    || { echo "lintian finds faults in the package:"; cat "$out/lintian.err"; status=1; }
[ -z "$tags" ] || echo "$tags"
if [ "$hardened" = --hardened ] && grep -q "hardening-" <<< "$tags"; then
    echo "the package is not built with every hardening feature"
    status=1
fi
[ $status -eq 0 ] && echo "$(basename "$package"): every file in place, and lintian accepts it"
exit $status
