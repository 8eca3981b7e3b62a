#!/usr/bin/env bash
# The Calendar window in the real program: from the menu page, Ctrl+Shift+D opens it on this
# month with today chosen and written days in bold; a click on today, which has one entry, shows
# that entry in the entry view, and what is typed then is saved into it.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\n' >"$settings"

# A first run makes the diary; another tool then writes an entry for today and an older one.
start
main=$(window "Quillo 96")
exit_by_menu "$main"
today=$(date +%F)
sql "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('2001-01-01', 'An older entry')"
sql "INSERT INTO \"Date Sort\" (\"Entry Date\", \"Entry\") VALUES ('$today', 'A kingfisher by the quay')"

start
main=$(window "Quillo 96")
sleep 1
xdotool key --clearmodifiers ctrl+shift+d
calendar=$(window "Calendar")
sleep 0.5
shot calendar

# Today is the chosen day: its square is in the highlight colour, as is the calendar's bar of
# arrows above it, which spans the calendar's width; the rows of the square are the narrower.
/usr/bin/import -window "$calendar" "$work/calendar.png"
read -r cx cy < <(/usr/bin/convert "$work/calendar.png" -fill black +opaque '#308cc6' -fill white -opaque '#308cc6' txt:- |
    awk -F'[,: ]+' '/#FFFFFF/ { n[$2]++; if (!($2 in lo) || $1 < lo[$2]) lo[$2] = $1; if ($1 > hi[$2]) hi[$2] = $1 }
        END { for (y in n) if (n[y] > max) max = n[y];
              for (y in n) if (n[y] < max / 2 && n[y] > 20) { sx += (lo[y] + hi[y]) / 2; sy += y; k++ }
              if (k) printf "%d %d\n", sx / k, sy / k }') || true
[ -n "${cx:-}" ] || fail "today's square was not found"
echo "today at $cx,$cy" >&2
xdotool mousemove --window "$calendar" "$cx" "$cy" click 1
sleep 0.8
shot opened

# The entry view shows today's entry: what is typed now goes into it.
xdotool windowfocus --sync "$main" 2>/dev/null || true
shot main
xdotool key ctrl+End
xdotool type --delay 20 " and a heron"
xdotool key ctrl+s
sleep 0.5
sql "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Entry Date\" = '$today'" | grep -q 'kingfisher by the quay and a heron' ||
    fail "the click on today did not open its entry: $(sql 'SELECT "Entry Date", "Entry" FROM "Date Sort"')"
sql "SELECT \"Entry\" FROM \"Date Sort\" WHERE \"Entry Date\" = '2001-01-01'" | grep -qv 'heron' ||
    fail "the older entry was changed"
exit_by_menu "$main"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "calendar path: passed"
