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

# What building the project needs.
build_packages=(build-essential cmake pkg-config libgl-dev libglu1-mesa-dev libosmesa6-dev
                libpng-dev libgtk-3-dev fonts-dejavu-core libx11-dev)
# The window and dialog tests run a private X server and drive it with real input and
# screenshots; windres (with the MinGW preprocessor) checks that the Windows resource compiler
# reads the dialog template as the Linux build does; the package test builds the Debian package
# (cpack -G DEB needs dpkg-shlibdeps and file); the registry file reader is fuzzed with clang's
# libFuzzer.
test_packages=(googletest libgtest-dev xvfb libgl1-mesa-dri xdotool x11-apps libxfixes-dev
               libxdamage-dev
               dpkg-dev file binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32
               clang libclang-rt-14-dev)
bench_packages=(libbenchmark-dev)

# What the Windows cross build needs, and what its tests under Wine need.
windows_build_packages=(g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64)
windows_test_packages=(wine wine64 xvfb xdotool libx11-dev libxcomposite-dev libxfixes-dev)

# Configures (once) and builds the given build folder with the given extra CMake arguments.
build_project() {
    local dir=$1
    shift
    if [ ! -f "$dir/CMakeCache.txt" ]; then
        cmake -S "$project_root" -B "$dir" "$@" || return 1
    fi
    cmake --build "$dir" -j "$(nproc)"
}
