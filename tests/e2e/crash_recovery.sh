#!/usr/bin/env bash
# A crash while typing loses no word: the real program is killed (SIGKILL) while the entry box
# holds text never saved; the next start offers it back, and Yes puts it in the box to save.
# A second crash, answered No, drops the draft and leaves the entry as it was saved.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"

drafts() { sql 'SELECT count(*) FROM "Drafts"' 2>/dev/null || echo 0; }
# Answers the question box, the newest window titled "Quillo 96", with a key.
answer() {
    local box
    box=$(xdotool search --onlyvisible --name '^Quillo 96$' | tail -n 1)
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key --clearmodifiers "$1"
}
crash() {
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
}

mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\n' >"$settings"

# First run: a new entry typed and never saved, then the program is killed.
start
main=$(window "Quillo 96")
click_twips "$main" 4260 2820                 # "New Entry" on the menu page
xdotool type --delay 20 "Marigold by the lighthouse, typed just before the crash"
sleep 2                                       # typing paused: the draft is written
[ "$(drafts)" = 1 ] || fail "no draft was written while the text was unsaved"
[ "$(sql 'SELECT count(*) FROM "Date Sort"')" = 0 ] || fail "the entry was saved without a Save"
shot before-crash
crash

# Second run: the text is offered back; Yes puts it in the box, Save stores it.
start
sleep 5                                       # the splash window's pause, then the question
shot offered
answer Return                                 # "Yes"
sleep 1
shot recovered
main=$(window "Quillo 96")
xdotool key ctrl+s
sleep 0.5
sql 'SELECT "Entry" FROM "Date Sort"' | grep -q 'Marigold by the lighthouse, typed just before the crash' ||
    fail "the text typed before the crash was not recovered: $(sql 'SELECT "Entry" FROM "Date Sort"')"
[ "$(drafts)" = 0 ] || fail "the draft outlived the save"

# The entry edited and the program killed again; No drops the draft and keeps the saved entry.
xdotool key ctrl+End
xdotool type --delay 20 " and more"
sleep 2
[ "$(drafts)" = 1 ] || fail "no draft of the edited entry"
crash
start
sleep 5
shot offered-again
answer Escape                                 # "No"
sleep 1
[ "$(drafts)" = 0 ] || fail "No did not drop the draft"
if sql 'SELECT "Entry" FROM "Date Sort"' | grep -q 'and more'; then fail "the draft was written over the entry"; fi
main=$(window "Quillo 96")
exit_by_menu "$main"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "crash recovery: passed"
