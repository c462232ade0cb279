#!/usr/bin/env bash
# Builds the Debian package from the build folder given, checks what it installs, and has
# lintian check it: any error or warning fails. With --hardened the package must also carry
# every hardening feature, which lintian only reports as information (the build folder is then
# one built with Debian's build flags, as scripts/package builds).
set -euo pipefail
source "$(dirname "$0")/installed_tree.sh"
build=$1
hardened=${2:-}
command -v lintian > /dev/null || { echo "lintian is not installed (scripts/test installs it)"; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" > "$out/cpack.log" 2>&1 \
    || { cat "$out/cpack.log"; exit 1; }
package=$(ls "$out"/*.deb)
status=0
# What the package installs, unpacked as it would land under /.
dpkg-deb -x "$package" "$out/root"
check_installed_tree "$out/root" "$(dpkg-deb -f "$package" Version)" || status=1
depends=$(dpkg-deb -f "$package" Depends)
for library in libx11 libwayland-client libwayland-egl libegl; do
    grep -q "$library" <<< "$depends" \
        || { echo "the package does not depend on $library, which it links"; status=1; }
done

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
