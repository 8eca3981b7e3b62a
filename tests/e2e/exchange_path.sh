#!/usr/bin/env bash
# A journal brought in and the diary taken out, across a real restart: File > Import Entries
# reads a plain-text journal through the real file dialog, File > Export Diary writes an HTML
# page; after a restart the entries are still there, and the same journal imported again adds
# nothing.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\n' >"$settings"
journal="$work/journal.txt"
printf '[2026-03-05 09:30] Walk\nTo the harbour, a heron on the quay.\n\n2026-03-06\nRain all day.\n' >"$journal"

# Chooses a file in the file dialog with that title: its name box has the focus.
choose_file() {
    window "$1" >/dev/null
    sleep 0.5
    xdotool key ctrl+a
    xdotool type --delay 10 "$2"
    xdotool key Return
}

# Waits for a message box over the window of the same title: two windows of that title.
wait_for_box() {
    for _ in $(seq 50); do
        [ "$(xdotool search --onlyvisible --name "^$1\$" | wc -l)" -ge 2 ] && { sleep 0.3; return 0; }
        sleep 0.2
    done
    fail "no message box \"$1\""
}

import_journal() {
    xdotool windowfocus --sync "$main" 2>/dev/null || true
    xdotool key --clearmodifiers alt+f
    sleep 0.3
    xdotool key i                              # "&Import Entries..."
    window "Import Entries" >/dev/null
    sleep 0.5
    xdotool key --clearmodifiers alt+j          # "A plain-text &journal..."
    sleep 0.3
    shot "source-$1"
    xdotool key Return                         # "&Import..."
    choose_file "Import Entries from a Journal" "$journal"
    wait_for_box "Import Entries"              # the summary
    shot "imported-$1"
    xdotool key Return
    sleep 0.5
}

# First run: the journal in, the diary out.
start
main=$(window "Quillo 96")
import_journal first
[ "$(sql 'SELECT count(*) FROM "Date Sort"')" = 2 ] || fail "the journal was not imported: $(sql 'SELECT * FROM "Date Sort"')"
[ "$(sql 'SELECT count(*) FROM "Entry Words" WHERE "Entry Words" MATCH '\''heron'\''')" = 1 ] ||
    fail "the imported entry is not in the search index"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key --clearmodifiers alt+f
sleep 0.3
xdotool key x                                  # "E&xport Diary..."
window "Export Diary" >/dev/null
shot export
xdotool key Return                             # "&Export..." as an HTML page
wait_for_box "Export Diary"                    # the save dialog, over the window
xdotool key ctrl+a
xdotool type --delay 10 "$work/diary.html"
xdotool key Return
sleep 1
wait_for_box "Export Diary"                    # the message that tells where it went
shot exported
xdotool key Return
sleep 0.5
exit_by_menu "$main"
grep -q 'a heron on the quay' "$work/diary.html" || fail "the HTML page lacks the entry"
grep -q 'href="#m2026-03"' "$work/diary.html" || fail "the HTML page lacks its contents"
[ "$(stat -c %a "$work/diary.html")" = 600 ] || fail "the exported page is not private"

# Second run: the entries are still there; the same journal again adds nothing.
start
main=$(window "Quillo 96")
import_journal again
exit_by_menu "$main"
[ "$(sql 'SELECT count(*) FROM "Date Sort"')" = 2 ] || fail "the second import added entries again"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "exchange path: passed"
