# Sourced by the end-to-end tests after session.sh: drives the real program with xdotool and
# keeps screenshots in the artifacts folder.

fail() {
    echo "FAILED: $*" >&2
    /usr/bin/import -window root "$artifacts/failure.png" 2>/dev/null || true
    exit 1
}
shot() { sleep 0.4; /usr/bin/import -window root "$artifacts/$1.png" || true; }

start() {
    "$binary" >>"$work/program.log" 2>&1 &
    pid=$!
}

# Waits for a visible window with the exact title and puts the focus on it.
window() {
    local id
    id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || fail "no window \"$1\""
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    echo "$id"
}

# Clicks a point of the main window's client area, given in twips; the menu bar sits above it.
click_twips() {
    local id=$1 x=$2 y=$3
    eval "$(xdotool getwindowgeometry --shell "$id")"
    local menubar=$((HEIGHT - 414))
    xdotool mousemove --window "$id" $((x / 15)) $((menubar + y / 15)) click 1
    sleep 0.3
}

# Waits up to the given tenths of a second for the program to end.
ended_within() {
    local waited=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -lt "$1" ] || return 1
    done
    pid=
}

wait_exit() {
    ended_within 100 || fail "the program did not end"
}

# "File > Exit" by the keyboard; a slow machine may miss the first try, so it is tried again.
exit_by_menu() {
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$1" 2>/dev/null || true
        xdotool key --clearmodifiers Escape Escape alt+f
        sleep $((attempt))
        xdotool key Up Return
        ended_within 50 && return 0
    done
    fail "the program did not end"
}

sql() { sqlite3 "$diary" "$1"; }

# What a copy of the diary file alone, without its log, holds: the entries' count.
count_in_copy_alone() {
    cp "$diary" "$work/copy.mdb"
    sqlite3 "$work/copy.mdb" 'SELECT count(*) FROM "Date Sort"'
    rm -f "$work/copy.mdb"
}
