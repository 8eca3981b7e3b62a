#!/usr/bin/env bash
# Starts the real program in a virtual X server with an empty settings folder, waits for the
# main window and checks that the first start was recorded in the settings file.
set -euo pipefail
source "$(dirname "$0")/session.sh"

"$binary" >"$work/stdout.log" 2>&1 &
pid=$!

# The splash window has no title; the main window is "Quillo 96".
if ! window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Quillo 96$' | head -n 1); then
    echo "the main window did not appear"; cat "$work/stdout.log"; exit 1
fi
sleep 0.5
/usr/bin/import -window root "$artifacts/first_start.png" || true

if ! grep -qx 'Session=yes' "$settings"; then
    echo "the settings file does not record the first start:"; cat "$settings" || true; exit 1
fi
mode=$(stat -c %a "$settings")
if [ "$mode" != 600 ]; then
    echo "the settings file is not private: mode $mode"; exit 1
fi
kill -0 "$pid" || { echo "the program ended by itself"; exit 1; }
echo "main window $window shown; Session=yes recorded"
