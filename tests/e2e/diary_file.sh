#!/usr/bin/env bash
# The diary file as a person copies it: after Exit, while the program is idle, and after the
# session ends the program (SIGTERM), a copy of the diary file alone holds every saved entry.
# The diary lives in the per-user data folder, the same one whichever folder the program was
# started from, and nothing is written to the folder it was started from.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

new_entry_and_save() {
    local id=$1 text=$2
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key --clearmodifiers ctrl+n
    sleep 0.3
    xdotool type --delay 20 "$text"
    xdotool key ctrl+s
    sleep 0.5
}

# First start, from one folder: a saved entry, then Exit.
mkdir -p "$work/first" "$work/second"
cd "$work/first"
start
main=$(window "Quillo 96")
click_twips "$main" 1200 5820                 # "To start Quillo 96, Click here"
main=$(window "Quillo 96")
click_twips "$main" 4260 2820                 # "New Entry"
xdotool type --delay 20 "written from the first folder"
xdotool key ctrl+s
sleep 0.5
exit_by_menu "$main"
[ "$(count_in_copy_alone)" = 1 ] || fail "a copy of the diary file alone lacks the entry after Exit"
[ "$(stat -c %a "$XDG_DATA_HOME/Quillo 96")" = 700 ] || fail "the data folder is not private"
[ -z "$(ls -A "$work/first")" ] || fail "something was written to the folder the program started from"

# Second start, from another folder: the same diary; a copy taken while it runs idle after a
# save is complete, and so is one taken after the session ended the program.
cd "$work/second"
start
main=$(window "Quillo 96")
click_twips "$main" 4260 3180                 # "Read Entry"
shot same-diary
new_entry_and_save "$main" "written from the second folder"
sleep 5
[ "$(count_in_copy_alone)" = 2 ] || fail "a copy of the diary file alone lacks the entry saved while running"
new_entry_and_save "$main" "saved just before the session ended"
kill -TERM "$pid"
wait_exit
[ "$(count_in_copy_alone)" = 3 ] || fail "a copy of the diary file alone lacks the entry after SIGTERM"
[ -z "$(ls -A "$work/second")" ] || fail "something was written to the folder the program started from"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "the diary file: passed"
