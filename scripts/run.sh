#!/usr/bin/env bash
# Installs what is missing, builds Quillo 96 and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

quillo_install_missing "${QUILLO_PACKAGES[@]}"
quillo_build build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Quillo 96 is a desktop program and there is no display here (DISPLAY is not set)." >&2
    echo "Start it from a desktop session, or in a virtual X server:" >&2
    echo "    apt-get install xvfb && xvfb-run -a scripts/run.sh" >&2
    exit 1
fi
exec build/src/quillo96
