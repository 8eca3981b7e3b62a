#!/usr/bin/env bash
# A person's path through the real program in a virtual X server: first start, welcome page,
# menu page, a new entry with some bold, Save, the goto panel, Exit; a restart that reads the
# entry back; protection turned on in the Options; a restart that asks for the login, first
# with a wrong and then with the right pass phrase. The diary is checked with sqlite3 between
# the runs, and a screenshot of each page is kept in the artifacts folder.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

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
# The pass phrase's digest takes about a second to make.
for _ in $(seq 50); do grep -qx 'Security=0x01A' "$settings" && break; sleep 0.2; done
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
sleep 2                                       # the digest is tested, about a second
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
