#!/usr/bin/env bash
# Finding an entry by its words across a real restart: an entry saved in one run and one added
# by another tool in between are both found in the next run, in the diary's order; Enter opens
# the first, and what is typed then is saved into that entry.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\n' >"$settings"

# First run: one entry, saved.
start
main=$(window "Quillo 96")
click_twips "$main" 4260 2820                 # "New Entry" on the menu page
xdotool type --delay 20 "Heron at the quay"
xdotool key ctrl+s
sleep 0.5
exit_by_menu "$main"
[ "$(sql 'SELECT count(*) FROM "Entry Words" WHERE "Entry Words" MATCH '\''heron'\''')" = 1 ] ||
    fail "the saved entry is not in the search index"

# Another tool adds an entry, dated before the first, and knows nothing of the index.
sql "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2001-01-01', 'A kingfisher by the quay')"

# Second run: the index is brought up to the diary as it opens; the search finds both.
start
main=$(window "Quillo 96")
sleep 1
[ "$(sql 'SELECT "Value" FROM "Diary Info" WHERE "Name" = '\''Search Index'\''')" = \
  "$(sql 'SELECT "Value" FROM "Diary Info" WHERE "Name" = '\''Entry Changes'\''')" ] ||
    fail "the index was not built again at the start"
xdotool key --clearmodifiers ctrl+shift+f
search=$(window "Search Entries")
xdotool type --delay 20 "QUAY"
sleep 1
shot results
xdotool key Return                            # opens the first row: the oldest entry
sleep 0.5
shot opened
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key ctrl+End
xdotool type --delay 20 " and a heron"
xdotool key ctrl+s
sleep 0.5
sql 'SELECT "Entry" FROM "Date Sort" WHERE "Entry Date" = '\''2001-01-01'\''' | grep -q 'kingfisher by the quay and a heron' ||
    fail "Enter did not open the first entry found: $(sql 'SELECT "Entry Date", "Entry" FROM "Date Sort"')"
[ "$(sql 'SELECT count(*) FROM "Entry Words" WHERE "Entry Words" MATCH '\''heron'\''')" = 2 ] ||
    fail "the save did not reach the search index"
exit_by_menu "$main"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "search path: passed"
