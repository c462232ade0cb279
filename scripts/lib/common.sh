# Shared by the scripts: where the project is, and installing Debian packages on demand.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# Installs the given Debian packages that are not installed yet (sudo only when not root).
ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q \
        || { echo "apt-get update failed" >&2; return 1; }
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}" || { echo "apt-get install failed" >&2; return 1; }
}

# What building and running the saver needs, and all that scripts/run installs (the settings
# dialog needs a font for its text). Everything else builds only with the tests or benchmarks.
build_packages=(build-essential cmake pkg-config libgl-dev libglu1-mesa-dev libosmesa6-dev
                libpng-dev libgtk-3-dev fonts-dejavu-core libx11-dev libxss-dev
                libwayland-dev libwayland-bin libegl-dev wayland-protocols)
# The window and dialog tests run a private X server and drive it with real input and
# screenshots, and read window properties with xprop; windres (with the MinGW preprocessor)
# checks that the Windows resource compiler reads the dialog template as the Linux build does;
# the package test builds the Debian package (cpack -G DEB needs dpkg-shlibdeps and file) and
# checks it with lintian; the registry file reader is fuzzed with clang's libFuzzer; the
# registry's name matching is tested under a Turkish locale built from the locales package's
# sources; XScreenSaver's daemon hosts the saver in the tests of its list and preview; headless
# sway (with grim for screenshots, wtype for keys, swayidle as the idle daemon and swaylock as
# the locker), weston, KWin (about 180 MB), gnome-shell with mutter (about 370 MB) and cage host
# the Wayland saver, with private D-Bus daemons where a desktop needs its buses.
test_packages=(googletest libgtest-dev xvfb libgl1-mesa-dri xdotool x11-apps libxfixes-dev
               libxdamage-dev dpkg-dev file lintian binutils-mingw-w64-x86-64
               gcc-mingw-w64-x86-64-win32 clang libclang-rt-14-dev locales xscreensaver
               x11-utils sway weston grim wtype swayidle dbus-daemon swaylock kwin-wayland
               gnome-shell cage)
bench_packages=(libbenchmark-dev)
# The whole-saver benchmark runs the saver on a private X server, and on headless sway.
saver_bench_packages=(xvfb libgl1-mesa-dri sway swaylock)

# What the Windows cross build needs, and what its tests under Wine need.
windows_build_packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64)
windows_test_packages=(wine wine64 xvfb xdotool libx11-dev libxcomposite-dev libxfixes-dev)

# Configures and builds the given build folder with the given extra CMake arguments. It is
# configured every time, which takes a moment, so that arguments given apply to a folder
# configured before too.
build_project() {
    local dir=$1
    shift
    cmake -S "$project_root" -B "$dir" "$@" || return 1
    cmake --build "$dir" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
}

# Prints one of Debian's build flags (dpkg-buildflags) with every hardening feature on. It runs
# in the project, so that the build paths in the debugging information are relative.
debian_build_flag() {
    (cd "$project_root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1")
}

# Sets debian_flags to the CMake arguments that build with Debian's compiler and linker flags:
# optimisation with debugging information, stack protection, _FORTIFY_SOURCE, format checks,
# read-only relocations bound at start.
set_debian_flags() {
    local cflags cxxflags cppflags ldflags
    cflags=$(debian_build_flag CFLAGS) && cxxflags=$(debian_build_flag CXXFLAGS) &&
        cppflags=$(debian_build_flag CPPFLAGS) && ldflags=$(debian_build_flag LDFLAGS) ||
        return 1
    # CMake has no preprocessor flags of its own: they go with both compilers' flags.
    debian_flags=("-DCMAKE_C_FLAGS=$cflags $cppflags" "-DCMAKE_CXX_FLAGS=$cxxflags $cppflags"
                  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags")
}

# Builds the Release configuration the Debian package is made from, in build-release/: Debian's
# build flags, no tests. Extra arguments go to the CMake configuration.
build_release() {
    set_debian_flags || return 1
    build_project "$project_root/build-release" -DCMAKE_BUILD_TYPE=Release -DGLOWMITES_TESTS=OFF \
        "${debian_flags[@]}" "$@"
}
