#!/usr/bin/env bash
# Installs what is missing, builds Quillo 96 and its tests, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

quillo_install_missing "${QUILLO_PACKAGES[@]}" "${QUILLO_TEST_PACKAGES[@]}"
quillo_build build
cd build
ctest --output-on-failure --timeout 600
