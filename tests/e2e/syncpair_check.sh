#!/usr/bin/env bash
# Checks syncpair.sh with plain files, before any diary test relies on it: two real
# Syncthings come up connected; a file written on either side arrives on the other (by the
# file watcher alone, and through syncpair_wait_synced); a file replaced by a rename
# arrives; ignored files stay where they are; the same file changed on both sides while
# they are apart ends the same on both with one conflict copy; a deletion travels; and
# syncpair_stop leaves no Syncthing behind. Prints how long each step took.
# Exits non-zero on the first failure. Usage: syncpair_check.sh [ROUNDS]
set -euo pipefail

# The whole check is bounded, whatever hangs.
if [ -z "${SYNCPAIR_CHECK_BOUNDED:-}" ]; then
    export SYNCPAIR_CHECK_BOUNDED=1
    exec timeout --kill-after=15 300 bash "$0" "$@"
fi

rounds=${1:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/syncpair.sh"

work=$(mktemp -d)
cleanup() {
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
syncpair_stop_on_exit

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
    XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$TMPDIR"

timings=()
fail() {
    echo "FAIL: $*" >&2
    syncpair_log_tail 30
    exit 1
}
pass() {
    echo "ok: $*"
}
now() {
    date +%s.%N
}
since() {
    awk -v from="$1" -v to="$(now)" 'BEGIN { printf "%.2f", to - from }'
}
timing() {
    timings+=("$(printf '%-44s %6ss' "$1" "$2")")
    echo "   ($1: $2 s)"
}
# The content of a file, or a note that it is missing.
content() {
    if [ -f "$1" ]; then cat "$1"; else echo "<missing $1>"; fi
}
expect_content() {
    local got
    got=$(content "$1")
    [ "$got" = "$2" ] || fail "$1 holds \"$got\", not \"$2\""
}
# Polls until that file holds that text, for at most $3 seconds.
wait_for_content() {
    local deadline
    deadline=$(awk -v t="$(now)" -v s="$3" 'BEGIN { printf "%.3f", t + s }')
    while [ "$(content "$1")" != "$2" ]; do
        awk -v t="$(now)" -v d="$deadline" 'BEGIN { exit !(t > d) }' &&
            fail "$1 did not come to hold \"$2\" within $3 s"
        sleep 0.05
    done
}
synced() {
    syncpair_wait_synced "${1:-60}" || fail "the folders did not come into step"
}

ignores=$work/ignore-patterns
printf '// Files the diary program keeps to itself\n*.lock\n/scratch\n' >"$ignores"

# --- Start
started=$(now)
syncpair_start "$work/pair" "$ignores"
timing "start (both up and connected)" "$(since "$started")"
[ -d "$SYNC_A_DIR" ] && [ -d "$SYNC_B_DIR" ] && [ "$SYNC_A_DIR" != "$SYNC_B_DIR" ] ||
    fail "the folders are not set: \"$SYNC_A_DIR\" \"$SYNC_B_DIR\""
case "$SYNC_A_DIR$SYNC_B_DIR" in
    "$work/pair"/*"$work/pair"/*) ;;
    *) fail "the folders are not inside the working folder" ;;
esac
cmp -s "$ignores" "$SYNC_A_DIR/.stignore" && cmp -s "$ignores" "$SYNC_B_DIR/.stignore" ||
    fail "the ignore patterns are not .stignore in both folders"
[ "$SYNCPAIR_A_ID" != "$SYNCPAIR_B_ID" ] || fail "both Syncthings have the same device ID"
for side in a b; do
    connections=$(syncpair_api "$side" GET /rest/system/connections)
    peer=$SYNCPAIR_B_ID
    [ "$side" = b ] && peer=$SYNCPAIR_A_ID
    echo "$connections" | grep -q "\"$peer\"" || fail "$side does not know its peer"
    echo "$connections" | grep -q '"address": "127.0.0.1:' || fail "$side is not connected over 127.0.0.1"
    options=$(syncpair_api "$side" GET /rest/config/options)
    for setting in '"globalAnnounceEnabled": false' '"localAnnounceEnabled": false' \
        '"relaysEnabled": false' '"natEnabled": false' '"urAccepted": -1' \
        '"autoUpgradeIntervalH": 0' '"crashReportingEnabled": false'; do
        echo "$options" | grep -qF "$setting" || fail "$side does not have $setting"
    done
    echo "$options" | grep -A2 '"listenAddresses"' | grep -q '"tcp://127.0.0.1:' ||
        fail "$side listens elsewhere than 127.0.0.1"
    folder=$(syncpair_api "$side" GET "/rest/config/folders/$SYNCPAIR_FOLDER_ID")
    echo "$folder" | grep -qF '"fsWatcherEnabled": true' || fail "$side has no file watcher"
done
# Every process of the pair: its home and its HOME inside the working folder.
pair_processes() {
    local f
    for f in /proc/[0-9]*/cmdline; do
        tr '\0' ' ' <"$f" 2>/dev/null | grep -qF -- "--home=$work/pair/" || continue
        f=${f#/proc/}
        echo "${f%/cmdline}"
    done
}
processes=$(pair_processes)
[ -n "$processes" ] || fail "no Syncthing process has its home in the working folder"
for pid in $processes; do
    tr '\0' '\n' <"/proc/$pid/environ" | grep -qE "^HOME=$work/pair/[ab]/home\$" ||
        fail "Syncthing $pid runs with HOME outside the working folder"
done
[ -z "$(ls -A "$HOME")" ] || fail "something was written in the test's HOME: $(ls -A "$HOME")"
pass "two Syncthings up, connected to each other over 127.0.0.1, nothing else on"

# --- A to B, first by the file watcher alone, then through wait_synced
started=$(now)
echo "written on A" >"$SYNC_A_DIR/note-a.txt"
wait_for_content "$SYNC_B_DIR/note-a.txt" "written on A" 20
timing "A -> B by the file watcher alone" "$(since "$started")"
synced
timing "A -> B, then wait_synced" "$SYNCPAIR_SYNC_SECONDS"
pass "a file written in A arrives in B"

# --- B to A
started=$(now)
echo "written on B" >"$SYNC_B_DIR/note-b.txt"
mkdir -p "$SYNC_B_DIR/sub/deeper"
echo "nested on B" >"$SYNC_B_DIR/sub/deeper/nested.txt"
synced
timing "B -> A (wait_synced)" "$(since "$started")"
expect_content "$SYNC_A_DIR/note-b.txt" "written on B"
expect_content "$SYNC_A_DIR/sub/deeper/nested.txt" "nested on B"
pass "files written in B arrive in A"

# --- A file replaced by a rename, as a program saving safely does
echo "first version" >"$SYNC_A_DIR/diary.mdb"
synced
expect_content "$SYNC_B_DIR/diary.mdb" "first version"
started=$(now)
echo "second version, saved through a rename" >"$SYNC_A_DIR/diary.mdb.new"
mv "$SYNC_A_DIR/diary.mdb.new" "$SYNC_A_DIR/diary.mdb"
synced
timing "replaced by rename in A -> B" "$(since "$started")"
expect_content "$SYNC_B_DIR/diary.mdb" "second version, saved through a rename"
[ ! -e "$SYNC_B_DIR/diary.mdb.new" ] || fail "the temporary name stayed in B"
pass "a file replaced by rename in A arrives in B"

# --- Ignored files stay on their side, and do not keep the folders from being in step
echo "held by A" >"$SYNC_A_DIR/diary.lock"
mkdir -p "$SYNC_B_DIR/scratch"
echo "B's own" >"$SYNC_B_DIR/scratch/work.txt"
synced
[ ! -e "$SYNC_B_DIR/diary.lock" ] || fail "an ignored file went from A to B"
[ ! -e "$SYNC_A_DIR/scratch" ] || fail "an ignored folder went from B to A"
pass "ignored files stay on their side"

# --- Rounds as the diary tests will run them: a change on one side, wait, the other side
round_times=()
for round in $(seq "$rounds"); do
    if [ $((round % 2)) = 1 ]; then from=$SYNC_A_DIR to=$SYNC_B_DIR; else from=$SYNC_B_DIR to=$SYNC_A_DIR; fi
    echo "round $round" >"$from/diary.mdb.tmp"
    mv "$from/diary.mdb.tmp" "$from/diary.mdb"
    synced 30
    expect_content "$to/diary.mdb" "round $round"
    round_times+=("$SYNCPAIR_SYNC_SECONDS")
done
summary=$(printf '%s\n' "${round_times[@]}" | awk '
    NR == 1 || $1 < min { min = $1 } $1 > max { max = $1 } { sum += $1 }
    END { printf "min %.2f, mean %.2f, max %.2f", min, sum / NR, max }')
timing "$rounds alternating rounds (s per round)" "$summary"
pass "$rounds rounds of changes alternating between A and B"

# --- The same file changed on both sides while they are apart
echo "common ancestor" >"$SYNC_A_DIR/entry.txt"
synced
expect_content "$SYNC_B_DIR/entry.txt" "common ancestor"
started=$(now)
syncpair_pause
timing "pause" "$(since "$started")"
for side in a b; do
    syncpair_api "$side" GET /rest/system/connections | grep -q '"connected": true' &&
        fail "$side is still connected while paused"
done
echo "changed on A while apart" >"$SYNC_A_DIR/entry.txt"
echo "changed on B while apart" >"$SYNC_B_DIR/entry.txt"
# B's change is the later one, by a minute.
touch -d "@$(($(date +%s) - 60))" "$SYNC_A_DIR/entry.txt"
sleep 2 # long enough for both watchers to have seen them
differences=$(syncpair_diff) && fail "syncpair_diff finds no difference while the folders differ"
echo "$differences" | grep -qx 'differs: entry.txt .*' || fail "syncpair_diff does not name entry.txt: $differences"
pass "syncpair_diff names the file that differs: $differences"
if syncpair_wait_synced 2 2>"$work/paused-wait.txt"; then
    fail "syncpair_wait_synced says the folders are in step while paused"
fi
grep -q "not connected" "$work/paused-wait.txt" || fail "a wait while paused does not say why it failed"
pass "syncpair_wait_synced fails, saying why, while the two are apart"
started=$(now)
syncpair_resume 60
timing "resume (connected again)" "$(since "$started")"
synced
timing "conflict resolved, resume included" "$(since "$started")"
expect_content "$SYNC_B_DIR/entry.txt" "$(content "$SYNC_A_DIR/entry.txt")"
shopt -s nullglob
copies_a=("$SYNC_A_DIR"/entry.sync-conflict-*)
copies_b=("$SYNC_B_DIR"/entry.sync-conflict-*)
shopt -u nullglob
copies_a=("${copies_a[@]##*/}")
copies_b=("${copies_b[@]##*/}")
[ "${#copies_a[@]}" = 1 ] || fail "A holds ${#copies_a[@]} conflict copies: ${copies_a[*]:-}"
[ "${copies_a[*]}" = "${copies_b[*]:-}" ] || fail "the conflict copies differ: A ${copies_a[*]}, B ${copies_b[*]:-}"
copy=${copies_a[0]}
[[ $copy =~ ^entry\.sync-conflict-([0-9]{8})-([0-9]{6})-([A-Z2-7]{7})\.txt$ ]] ||
    fail "the conflict copy's name has another shape: $copy"
stamp="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
by=${BASH_REMATCH[3]}
date -d "${stamp:0:4}-${stamp:4:2}-${stamp:6:2} ${stamp:9:2}:${stamp:11:2}:${stamp:13:2}" >/dev/null 2>&1 ||
    fail "the conflict copy's date and time are no date: $stamp"
winner=$(content "$SYNC_A_DIR/entry.txt")
loser=$(content "$SYNC_A_DIR/$copy")
echo "   conflict copy: $copy"
echo "   entry.txt now holds \"$winner\"; the copy holds \"$loser\""
echo "   A is ${SYNCPAIR_A_ID:0:7}, B is ${SYNCPAIR_B_ID:0:7}; the copy names $by"
# Syncthing keeps the later change. A, whose change lost, moves its own version aside
# when B's arrives, and names the copy after the device of the arriving change: B.
[ "$winner" = "changed on B while apart" ] || fail "the later change (B's) did not win: \"$winner\""
[ "$loser" = "changed on A while apart" ] || fail "the conflict copy does not hold A's change: \"$loser\""
[ "$by" = "${SYNCPAIR_B_ID:0:7}" ] || fail "the conflict copy names $by, not B (${SYNCPAIR_B_ID:0:7})"
pass "a conflict ends the same on both sides: the later change (B's) wins, A's is $copy"

# --- A deletion travels
started=$(now)
rm "$SYNC_B_DIR/note-a.txt" "$SYNC_B_DIR/$copy"
synced
timing "deletion in B -> A" "$(since "$started")"
[ ! -e "$SYNC_A_DIR/note-a.txt" ] || fail "note-a.txt is still in A"
[ ! -e "$SYNC_A_DIR/$copy" ] || fail "the conflict copy is still in A"
expect_content "$SYNC_A_DIR/note-b.txt" "written on B"
pass "a deletion in B travels to A"

# --- Stopping, twice
started=$(now)
syncpair_stop
timing "stop" "$(since "$started")"
left=$(pair_processes)
[ -z "$left" ] || fail "Syncthing still runs after syncpair_stop: $left"
syncpair_stop || fail "a second syncpair_stop fails"
pass "syncpair_stop stops both and can be called again"

echo
echo "Timings:"
printf '  %s\n' "${timings[@]}"
echo "All syncpair checks passed."
