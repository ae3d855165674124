#!/bin/bash
# Shared set-up of test.sh and run.sh: install what is missing, configure
# and build. Sourced; BUILD_DIR may be set by the caller.
set -e
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}

install_packages() {
    local missing=()
    local p
    for p in $(grep -v '^#' "$ROOT/packages.txt"); do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y \
        --no-install-recommends "${missing[@]}"
}

build_project() {
    cmake -S "$ROOT" -B "$BUILD_DIR"
    cmake --build "$BUILD_DIR" -j"${BUILD_JOBS:-$(nproc)}"
}

install_packages
build_project
