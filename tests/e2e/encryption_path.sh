#!/usr/bin/env bash
# Encrypted entries through the real program in a virtual X server: an entry written, then
# "Encrypt Entries" turned on with Password Protection in the Options; the diary file checked
# to hold no word of the entry; a restart with the login that reads the entry, adds to it and
# saves; encryption turned off again, and the diary checked to hold the longer entry in the
# clear. A screenshot of each step is kept in the artifacts folder.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

key_rows() { sql "SELECT count(*) FROM \"Diary Info\" WHERE \"Name\" = 'Entry Key'"; }
back_to_menu() {
    xdotool key --clearmodifiers alt+f
    sleep 0.3
    xdotool key c                             # "&Close": back to the menu page
    sleep 0.3
}

# First start: an entry, then protection and encryption in the Options.
start
main=$(window "Quillo 96")
click_twips "$main" 1200 5820                 # "To start Quillo 96, Click here"
main=$(window "Quillo 96")
click_twips "$main" 4260 2820                 # "New Entry"
xdotool type --delay 20 "Marigold by the lighthouse"
xdotool key ctrl+s
sleep 0.5
back_to_menu
click_twips "$main" 4260 3540                 # "Options"
window "Quillo 96 Options" >/dev/null
xdotool key space                             # "Password Protection"
xdotool key Tab && xdotool type --delay 20 "Ann"
xdotool key Tab && xdotool type --delay 20 "Blue Sky"
xdotool key Tab space                         # "Encrypt Entries"
shot options-encrypt
xdotool key Tab Tab Tab space                 # "Save"
sleep 4                                       # the digest is made and the key derived from the pass phrase
shot copies-replaced                          # the older copy of the diary gave way
xdotool key Return                            # OK to "... they were replaced by a copy ..."
sleep 0.5
main=$(window "Quillo 96")
click_twips "$main" 4260 3900                 # "Exit" on the menu page
wait_exit
grep -qx 'Encrypt=True' "$settings" || fail "the encryption flag was not saved"
[ "$(key_rows)" = 1 ] || fail "the diary holds no key"
sql 'SELECT "Entry" FROM "Date Sort"' | grep -q '^QENC1:' || fail "the entry is not encrypted"
if grep -q -a 'lighthouse' "$diary"*; then fail "the diary file holds the entry in the clear"; fi
if grep -q -a -r 'lighthouse' "$(dirname "$diary")/backups"; then fail "a copy holds the entry in the clear"; fi
ls "$(dirname "$diary")/backups"/*.backup >/dev/null || fail "no copy of the encrypted diary"

# Second start: the login opens the diary; the entry is read, added to and saved.
start
login=$(window "Quillo 96 Login")
xdotool type --delay 20 "ann"
xdotool key Tab && xdotool type --delay 20 "Blue Sky"
xdotool key Return
sleep 4                                       # the digest is tested and the diary's key unwrapped
main=$(window "Quillo 96")
click_twips "$main" 4260 3180                 # "Read Entry"
shot encrypted-read
click_twips "$main" 3000 3000                 # into the entry
xdotool key ctrl+End
xdotool type --delay 20 " again"
xdotool key ctrl+s
sleep 0.5
shot encrypted-saved
sql 'SELECT "Entry" FROM "Date Sort"' | grep -q '^QENC1:' || fail "the saved entry is not encrypted"

# Encryption off again: every entry is decrypted when the Options are saved.
back_to_menu
click_twips "$main" 4260 3540                 # "Options"
window "Quillo 96 Options" >/dev/null
xdotool key Tab Tab Tab space                 # "Encrypt Entries" off
xdotool key Tab Tab Tab space                 # "Save"
sleep 1
main=$(window "Quillo 96")
click_twips "$main" 4260 3900                 # "Exit" on the menu page
wait_exit
[ "$(key_rows)" = 0 ] || fail "the diary still holds its key"
sql 'SELECT "Entry" FROM "Date Sort"' | grep -q 'Marigold by the lighthouse again' ||
    fail "the entry was not read, added to and decrypted: $(sql 'SELECT "Entry" FROM "Date Sort"')"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "encryption path: passed"
