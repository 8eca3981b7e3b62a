#!/usr/bin/env bash
# Spelling as a person meets it, with the system's en_US dictionary, across a real restart: a
# misspelt word typed gets a red wave under it, a right-click on it offers the right word, which
# is saved; a word added to the dictionary is no longer marked in the next run.
set -euo pipefail
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/driving.sh"
# The dictionary follows the locale; this machine need not have the locale itself.
export LANG=en_US LC_ALL= LC_MESSAGES=

mkdir -p "$(dirname "$settings")"
printf '[%%General]\nSession=yes\n' >"$settings"

# The entry box's place on the screen: 240, 1320 twips in the client area, 7815 x 4455 twips.
entry_box() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local menubar=$((HEIGHT - 414))
    box_x=$((X + 240 / 15)) box_y=$((Y + menubar + 1320 / 15))
    echo "521x297+$box_x+$box_y"
}
# How many pixels of the entry box are the red of the underline.
red_pixels() {
    /usr/bin/import -window root "$artifacts/$2.png"
    # The wave is drawn smooth: its pixels are reds and pinks, no grey of the text.
    /usr/bin/convert "$artifacts/$2.png" -crop "$(entry_box "$1")" +repage \
        -fx '(r > 0.75 && g < 0.75 && b < 0.75 && r - g > 0.25) ? 0 : 1' "$artifacts/$2-red.png"
    /usr/bin/convert "$artifacts/$2-red.png" -format '%[fx:round(w*h*(1-mean))]' info:
}

start
main=$(window "Quillo 96")
click_twips "$main" 4260 2820                 # "New Entry" on the menu page
xdotool type --delay 30 "The garden is "
sleep 1
[ "$(red_pixels "$main" correct)" -lt 5 ] || fail "a word spelt right is marked"
xdotool type --delay 30 "beautifull today"
sleep 1
red=$(red_pixels "$main" misspelt)
[ "$red" -gt 6 ] || fail "the misspelt word has no red underline ($red red pixels)"

# A right-click on the word: the first item is the dictionary's word.
geometry=$(/usr/bin/convert "$artifacts/misspelt-red.png" -negate -trim -format '%w %h %X %Y' info:)
read -r width height left top <<<"$geometry"
entry_box "$main" >/dev/null
xdotool mousemove $((box_x + left + width / 2)) $((box_y + top - 4)) click 3
sleep 0.8
shot menu
xdotool key Down Return
sleep 0.5
red=$(red_pixels "$main" corrected)
[ "$red" -lt 5 ] || fail "the corrected word is still marked ($red red pixels)"

# A word of one's own, added from the menu by the keyboard.
xdotool key End
xdotool type --delay 30 " with Quillozz"
xdotool key Left shift+F10
sleep 0.8
shot keyboard-menu
xdotool key y                                 # "Add to Dictionar&y"
sleep 0.3
xdotool key ctrl+s
sleep 0.5
exit_by_menu "$main"
entry=$(sql 'SELECT "Entry" FROM "Date Sort"')
echo "$entry" | grep -q 'The garden is beautiful today' || fail "the corrected word was not saved: $entry"
echo "$entry" | grep -q 'beautifull' && fail "the misspelt word was saved: $entry"
echo "$entry" | grep -qi 'ulwave\|ulc' && fail "the underline was saved with the entry: $entry"
words="$XDG_DATA_HOME/Quillo 96/spelling/words-en_US.txt"
[ -f "$words" ] || fail "no list of the person's words"
grep -qx 'Quillozz' "$words" || fail "the word added is not in the list: $(cat "$words")"
[ "$(stat -c %a "$words")" = 600 ] || fail "the list of words is not private"
grep -q 'Language' "$settings" && fail "a language was stored without being chosen"

# Second run: the added word is known, a new wrong one is marked.
start
main=$(window "Quillo 96")
click_twips "$main" 4260 2820
xdotool type --delay 30 "Quillozz is here "
sleep 1
[ "$(red_pixels "$main" added)" -lt 5 ] || fail "the word added in the last run is marked"
xdotool type --delay 30 "agian "
sleep 1
[ "$(red_pixels "$main" second)" -gt 6 ] || fail "spelling is not checked in the second run"
xdotool key ctrl+s
sleep 0.5
exit_by_menu "$main"
[ "$(sql 'PRAGMA integrity_check')" = ok ] || fail "the diary is damaged"
echo "spelling path: passed"
