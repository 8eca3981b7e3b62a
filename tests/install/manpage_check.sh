#!/usr/bin/env bash
# Renders the manual page as man does and fails on any warning of the formatter, or when the
# page lacks what it must tell: where the settings, the diary and its copies live, and the
# environment that moves them.
set -euo pipefail
page=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A locale the machine lacks would make man itself complain; the page is checked in C.UTF-8.
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings.txt"
if [ -s "$work/warnings.txt" ]; then
    echo "the manual page renders with warnings:"
    cat "$work/warnings.txt"
    exit 1
fi
grep -q '^ *quillo96 - desktop diary' "$work/page.txt" || { echo "the manual page has no NAME line"; exit 1; }
for section in SYNOPSIS DESCRIPTION BACKUPS ENVIRONMENT FILES; do
    grep -qx "$section" "$work/page.txt" || { echo "the manual page has no section $section"; exit 1; }
done
# The text is filled, so a phrase may be split over lines: search it with the lines joined.
text=$(tr -s ' \n' '  ' <"$work/page.txt")
for phrase in "~/.config/Quillo 96/Quillo 96.ini" "~/.local/share/Quillo 96/" "backups/diary.mdb." \
              XDG_CONFIG_HOME XDG_DATA_HOME QT_QPA_PLATFORM "Restoring a copy"; do
    [[ $text == *"$phrase"* ]] || { echo "the manual page does not mention $phrase"; exit 1; }
done
echo "manual page: renders without warnings ($(wc -l <"$work/page.txt") lines)"
