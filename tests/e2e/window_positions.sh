#!/usr/bin/env bash
# Where the windows open: the splash, login, main, Options and About windows of the real
# program, each centred on the screen by its outer size (frame, title bar and menu bar
# included), measured in a virtual X server. With "openbox" as the third argument a window
# manager frames the windows first.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

if [ "${3:-}" = openbox ]; then
    command -v openbox >/dev/null || fail "openbox is not installed"
    openbox >"$work/openbox.log" 2>&1 &
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
fi

read -r screen_width screen_height < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')

# Checks that the window's frame is centred, within the pixel the rounding of twips may cost.
check_centred() {
    local id=$1 name=$2 x y w h left=0 right=0 top=0 bottom=0 extents
    sleep 0.8                                  # the window manager frames the window, and it is centred again
    read -r x y w h < <(xwininfo -id "$id" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
                                                  /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    if [ -n "$extents" ]; then
        IFS=, read -r left right top bottom <<<"$extents"
    fi
    local outer_x=$((x - left)) outer_y=$((y - top)) outer_w=$((w + left + right)) outer_h=$((h + top + bottom))
    local want_x=$(((screen_width - outer_w) / 2)) want_y=$(((screen_height - outer_h) / 2))
    echo "$name: outer ${outer_w}x${outer_h} at $outer_x,$outer_y; centred at $want_x,$want_y (frame $left,$right,$top,$bottom)"
    [ $((outer_x - want_x)) -ge -1 ] && [ $((outer_x - want_x)) -le 1 ] &&
        [ $((outer_y - want_y)) -ge -1 ] && [ $((outer_y - want_y)) -le 1 ] ||
        fail "$name is not centred: its frame is at $outer_x,$outer_y, not $want_x,$want_y"
}

# Protection on, so the login window shows before the main window.
mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\nSecurity=0x01A\n[Security]\nUserName=Ann\nPassPhrase=left in the clear\n' >"$settings"
chmod 600 "$settings"
start
splash=$(timeout 30 xdotool search --sync --onlyvisible --classname quillo96 | head -n 1) || fail "no splash window"
check_centred "$splash" "the splash window"
login=$(window "Quillo 96 Login")
check_centred "$login" "the login window"
shot login
xdotool type --delay 20 "Ann"
xdotool key Tab
xdotool type --delay 20 "left in the clear"
xdotool key Return
main=$(window "Quillo 96")
check_centred "$main" "the main window"
shot main
xdotool key --clearmodifiers alt+t
sleep 0.3
xdotool key o
options=$(window "Quillo 96 Options")
check_centred "$options" "the Options window"
xdotool key Escape
xdotool windowclose "$options" 2>/dev/null || xdotool windowkill "$options"
sleep 0.3
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers alt+h
sleep 0.3
xdotool key a
about=$(window "About...")
check_centred "$about" "the About window"
shot about
