#!/bin/bash
# Shared set-up of test.sh and run.sh: install what is missing, configure
# and build. Sourced; the caller sets SETUP_FOR to "program" (run.sh: the
# program's packages and the program alone) or "tests" (the tests' packages
# too, and the whole tree). BUILD_DIR may be set by the caller.
set -e
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$ROOT/build}
SUDO=
[ "$(id -u)" -ne 0 ] && SUDO=sudo

# Server packages among the tests' peers, with their system services. The
# tests start their own servers on loopback; an install must leave none of
# these running or enabled.
SERVICE_PACKAGES="openssh-server:ssh inetutils-inetd:inetutils-inetd
    inetutils-syslogd:inetutils-syslogd"

is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"
}

# Installs the missing packages of the given lists with no service started
# meanwhile (a policy-rc.d of our own, gone again however apt ends).
install_packages() {
    local missing=() p list entry
    for list in "$@"; do
        for p in $(grep -v '^#' "$ROOT/$list"); do
            is_installed "$p" || missing+=("$p")
        done
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local new_services=()
    for entry in $SERVICE_PACKAGES; do
        is_installed "${entry%%:*}" || new_services+=("$entry")
    done
    echo "Installing: ${missing[*]}"
    (
        if [ ! -e /usr/sbin/policy-rc.d ]; then
            trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
            printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
            $SUDO chmod 755 /usr/sbin/policy-rc.d
        fi
        $SUDO apt-get update -q
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y \
            --no-install-recommends "${missing[@]}"
    )
    disable_services "${new_services[@]}"
}

# The services of server packages this install brought: stopped and
# disabled, so that nothing listens after the tests.
disable_services() {
    local entry service
    for entry in "$@"; do
        is_installed "${entry%%:*}" || continue
        service=${entry#*:}
        if [ -d /run/systemd/system ]; then
            $SUDO systemctl disable --now "$service" >/dev/null 2>&1 || true
        else
            $SUDO update-rc.d "$service" disable >/dev/null 2>&1 || true
        fi
    done
}

build_project() {
    local jobs=-j"${BUILD_JOBS:-$(nproc)}"
    if [ "$SETUP_FOR" = program ]; then
        # The first configure leaves the tests out: their packages may be
        # missing. A tree that test.sh configured keeps them.
        local tests=
        [ -e "$BUILD_DIR/CMakeCache.txt" ] || tests=-DVEXARO_TESTS=OFF
        cmake -S "$ROOT" -B "$BUILD_DIR" $tests
        cmake --build "$BUILD_DIR" --target vexaro $jobs
    else
        cmake -S "$ROOT" -B "$BUILD_DIR" -DVEXARO_TESTS=ON
        cmake --build "$BUILD_DIR" $jobs
    fi
}

if [ "$SETUP_FOR" = program ]; then
    install_packages packages.txt
else
    install_packages packages.txt packages-test.txt
fi
build_project
