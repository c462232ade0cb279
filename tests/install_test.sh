#!/usr/bin/env bash
# Installs as a user does, with `cmake --install FOLDER --prefix /usr` into a DESTDIR, and
# checks what lands there: first the build folder given, then a folder of its own built as
# scripts/run builds one (no tests, the program alone), which must install just the same.
set -euo pipefail
source "$(dirname "$0")/installed_tree.sh"
source_dir=$1
build=$2
version=$3
c_compiler=$4
cxx_compiler=$5
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# install_and_check FOLDER NAME: installs FOLDER under $out/NAME and checks the tree.
install_and_check() {
    DESTDIR=$out/$2 cmake --install "$1" --prefix /usr > "$out/$2.log" 2>&1 \
        || { echo "cmake --install $1 failed:"; cat "$out/$2.log"; return 1; }
    check_installed_tree "$out/$2" "$version" || { echo "(in the install of $1)"; return 1; }
}

status=0
install_and_check "$build" whole || status=1

program_only=$out/program-only
{ cmake -S "$source_dir" -B "$program_only" -DGLOWMITES_TESTS=OFF -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER="$c_compiler" -DCMAKE_CXX_COMPILER="$cxx_compiler" &&
  cmake --build "$program_only" -j 4 --target glowmites; } > "$out/build.log" 2>&1 \
    || { echo "building the program alone failed:"; cat "$out/build.log"; exit 1; }
install_and_check "$program_only" program-only || status=1

[ $status -eq 0 ] && echo "both installs hold every file in place"
exit $status
