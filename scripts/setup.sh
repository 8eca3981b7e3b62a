#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing, and
# configures and builds the program in ./build. Sourced by run.sh and test.sh.
set -euo pipefail

QUILLO_PACKAGES=(
    cmake ninja-build g++ pkg-config libbenchmark-dev libsqlite3-dev
    qt6-base-dev libqt6sql6-sqlite libsodium-dev fonts-liberation libx11-dev libhunspell-dev
)
QUILLO_TEST_PACKAGES=(
    xvfb xauth xdotool poppler-utils imagemagick sqlite3 clang libclang-rt-14-dev
    desktop-file-utils appstream dpkg-dev file lintian man-db libreoffice-writer-nogui openbox x11-utils
    syncthing python3 hunspell-en-us hunspell-de-de hunspell-pl hunspell-en-gb
)

# The Calendar window's chart: Qt Charts, whose CMake package also needs Qt OpenGL's.
QUILLO_PACKAGES+=(qt6-charts-dev libqt6opengl6-dev)

quillo_install_missing() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
        -o DPkg::Lock::Timeout=600 "${missing[@]}"
}

quillo_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel
}
