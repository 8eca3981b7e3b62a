#!/usr/bin/env bash
# A person's path through the real program in a virtual X server: first start, welcome page,
# menu page, a new entry with some bold, Save, the goto panel, Exit; a restart that reads the
# entry back; protection turned on in the Options; a restart that asks for the login, first
# with a wrong and then with the right pass phrase. The diary is checked with sqlite3 between
# the runs, and a screenshot of each page is kept in the artifacts folder.
set -euo pipefail
source "$(dirname "$0")/session.sh"

fail() {
    echo "FAILED: $*" >&2
    /usr/bin/import -window root "$artifacts/failure.png" 2>/dev/null || true
    exit 1
}
shot() { sleep 0.4; /usr/bin/import -window root "$artifacts/$1.png" || true; }

start() {
    "$binary" >>"$work/program.log" 2>&1 &
    pid=$!
}

# Waits for a visible window with the exact title and puts the focus on it.
window() {
    local id
    id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || fail "no window \"$1\""
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    echo "$id"
}

# Clicks a point of the main window's client area, given in twips; the menu bar sits above it.
click_twips() {
    local id=$1 x=$2 y=$3
    eval "$(xdotool getwindowgeometry --shell "$id")"
    local menubar=$((HEIGHT - 414))
    xdotool mousemove --window "$id" $((x / 15)) $((menubar + y / 15)) click 1
    sleep 0.3
}

# Waits up to the given tenths of a second for the program to end.
ended_within() {
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt "$1" ] || return 1
    done
    pid=
}

wait_exit() {
    ended_within 100 || fail "the program did not end"
}

# "File > Exit" by the keyboard; a slow machine may miss the first try, so it is tried again.
exit_by_menu() {
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$1" 2>/dev/null || true
        xdotool key --clearmodifiers Escape Escape alt+f
        sleep $((attempt))
        xdotool key Up Return
        ended_within 50 && return 0
    done
    fail "the program did not end"
}

sql() { sqlite3 diary.mdb "$1"; }

# First start: the welcome page, then the menu page by its link.
start
main=$(window "Quillo 96")
shot welcome
grep -qx 'Session=yes' "$settings" || fail "first start not recorded"
click_twips "$main" 1200 5820                 # "To start Quillo 96, Click here"
main=$(window "Quillo 96")
shot menu
click_twips "$main" 4260 2820                 # "New Entry"
xdotool type --delay 20 "Hello diary "
xdotool key ctrl+b
xdotool type --delay 20 "bold"
xdotool key ctrl+b
xdotool key ctrl+s
sleep 0.5
shot entry
click_twips "$main" 7440 660                  # "Goto"
sleep 1
shot goto
click_twips "$main" 5200 700                  # the first date of the list
shot picked
exit_by_menu "$main"
[ "$(sql 'SELECT count(*) FROM "Date Sort"')" = 1 ] || fail "the entry was not stored"
sql 'SELECT "Entry" FROM "Date Sort"' | grep -q '\\b bold' || fail "the entry lost its bold"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"

# Second start: the menu page; "Read Entry" shows the entry.
start
main=$(window "Quillo 96")
click_twips "$main" 4260 3180                 # "Read Entry"
shot read
click_twips "$main" 4260 3540 || true         # nothing there in the entry view
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key c                                 # "&Close": back to the menu page
sleep 0.3
click_twips "$main" 4260 3540                 # "Options"
options=$(window "Quillo 96 Options")
shot options
xdotool key space                             # "Password Protection"
xdotool key Tab && xdotool type --delay 20 "Ann"
xdotool key Tab && xdotool type --delay 20 "Blue Sky"
xdotool key Tab Tab Tab Tab space             # to "Save"
sleep 0.5
grep -qx 'Security=0x01A' "$settings" || fail "protection was not saved"
grep -q '^PassPhrase="\?\$argon2id\$' "$settings" || fail "the pass phrase was not stored as a digest"
click_twips "$main" 4260 3900                 # "Exit" on the menu page
wait_exit

# Third start: the login window, a wrong and then the right pass phrase.
start
login=$(window "Quillo 96 Login")
shot login
xdotool type --delay 20 "ann"
xdotool key Tab && xdotool type --delay 20 "wrong"
xdotool key Return
sleep 0.5
shot wrong-login
xdotool key Return                            # closes the message box
sleep 0.3
xdotool windowfocus --sync "$login" 2>/dev/null || true
xdotool key ctrl+a && xdotool type --delay 20 "Blue Sky"
xdotool key Return
main=$(window "Quillo 96")
shot after-login
exit_by_menu "$main"
[ "$(sql 'SELECT count(*) FROM "Date Sort"')" = 1 ] || fail "the diary changed"
echo "a person's path: passed"
