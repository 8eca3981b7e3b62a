#!/usr/bin/env bash
# The real program on one machine, its diary in a folder a real Syncthing keeps in step with a
# second machine (the program's main window there, driven by diarymachine): the person reads an
# entry, the other machine's diary arrives by rename while the program runs, the person types,
# saves with Ctrl+S and exits. The save is in the file at the diary's path, beside the other
# machine's entries, and reaches the other machine.
#   sync_gui_path.sh QUILLO96 ARTIFACTS DIARYMACHINE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
machine_binary=$(realpath "$3")
source "$here/session.sh"
source "$here/driving.sh"
source "$here/syncpair.sh"
source "$here/machines.sh"
scenario=gui
trap 'machines_stop; cleanup' EXIT
syncpair_stop_on_exit

syncpair_start "$work/sync" >/dev/null
diary=$SYNC_A_DIR/diary.mdb
mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\nDataPath=%s\n' "$diary" >"$settings"

# The diary, with one entry, on both machines.
machine_start a "$diary"
ask a "add the first entry" >/dev/null
machine_stop a
syncpair_wait_synced >/dev/null
machine_start b "$SYNC_B_DIR/diary.mdb"

start
main=$(window "Quillo 96")
click_twips "$main" 4260 3180                 # "Read Entry"
shot read-entry

# The other machine adds an entry; the service puts its diary in place of this one by rename.
ask b "add written on the laptop" >/dev/null
syncpair_wait_synced >/dev/null

click_twips "$main" 3000 3000                 # into the entry's text
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 20 " edited on the desk"
xdotool key --clearmodifiers ctrl+s
sleep 1
shot saved
exit_by_menu "$main"

grep -q 'the first entry edited on the desk' <<<"$(sql 'SELECT "Entry" FROM "Date Sort"')" ||
    fail "the save is not in the diary at its path: $(sql 'SELECT "Entry" FROM "Date Sort"' | tr '\n' ' ')"
grep -q 'written on the laptop' <<<"$(sql 'SELECT "Entry" FROM "Date Sort"')" || fail "the laptop's entry is gone"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
for file in "$SYNC_A_DIR"/diary.mdb-*; do
    [ -e "$file" ] && fail "left beside the diary: $file"
done

# The laptop takes up the desk's diary with the edit.
syncpair_wait_synced >/dev/null
ask b look >/dev/null
grep -qx 'the first entry edited on the desk' <<<"$(texts b)" || fail "the laptop lacks the desk's edit: $(texts b | tr '\n' '|')"
machine_stop b
echo "sync with the real program: passed"
