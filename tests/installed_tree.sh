# Checks an install of the saver under the prefix /usr, in a folder that stands for the root of
# the file system (a DESTDIR install, or the Debian package unpacked): sourced by the tests.

# check_installed_tree ROOT VERSION: prints each fault and fails when there is any.
check_installed_tree() {
    local root=$1 version=$2 status=0 path
    for path in usr/bin/glowmites usr/share/xscreensaver/config/glowmites.xml \
                usr/share/applications/glowmites.desktop usr/share/man/man6/glowmites.6.gz \
                usr/share/doc/glowmites/changelog.gz usr/share/doc/glowmites/copyright \
                usr/lib/systemd/user/glowmites-idle.service \
                usr/share/doc/glowmites/glowmites-idle.desktop; do
        [ -f "$root/$path" ] || { echo "not installed: /$path"; status=1; }
    done
    # XScreenSaver runs the saver from its own folder: the one program, through a relative link.
    local link=usr/libexec/xscreensaver/glowmites
    [ "$(readlink "$root/$link")" = ../../bin/glowmites ] \
        || { echo "/$link is not a link to ../../bin/glowmites"; status=1; }
    [ "$("$root/$link" --version 2>&1)" = "glowmites $version" ] \
        || { echo "the installed program does not run as glowmites $version"; status=1; }
    grep -q '<command arg="-root"/>' "$root/usr/share/xscreensaver/config/glowmites.xml" \
        2> /dev/null || { echo "XScreenSaver's entry does not use -root"; status=1; }
    grep -qx 'Exec=glowmites /c' "$root/usr/share/applications/glowmites.desktop" 2> /dev/null \
        || { echo "the menu entry does not open the settings"; status=1; }
    # The changelog's latest entry is this version's, and the manual page carries its number too.
    # Each is read whole before it is searched: grep -q would stop reading early, and under
    # pipefail the writer's SIGPIPE would fail the check.
    local changelog manual
    changelog=$(gzip -dc "$root/usr/share/doc/glowmites/changelog.gz" 2> /dev/null) || true
    [[ $changelog == "glowmites ($version) "* ]] \
        || { echo "the changelog's latest entry is not for version $version"; status=1; }
    manual=$(gzip -dc "$root/usr/share/man/man6/glowmites.6.gz" 2> /dev/null) || true
    grep -q "^\.TH GLOWMITES 6 \"[0-9-]*\" \"Glowmites $version\"" <<< "$manual" \
        || { echo "the manual page is not dated or not for version $version"; status=1; }
    return $status
}
