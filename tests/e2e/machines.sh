# shellcheck shell=bash
# Sourced by the two-machine end-to-end tests: starts and drives the program of a machine ("a"
# or "b") through diarymachine over its standard input and output, each machine with a home,
# settings and temporary folder of its own under $work. Needs $work, $machine_binary and a
# fail function; $scenario names the logs.

declare -A machine_pid machine_in machine_out
machines_stop() {
    local name
    for name in "${!machine_pid[@]}"; do
        kill -KILL "${machine_pid[$name]}" 2>/dev/null || true
    done
    machine_pid=()
}

# Starts the program of one machine over the diary given; the rest are its password and the
# answer to questions.
machine_start() {
    local name=$1
    shift
    local home=$work/$scenario-$name-home
    mkdir -p "$home/config" "$home/data" "$home/tmp"
    rm -f "$work/$name.in" "$work/$name.out"
    mkfifo "$work/$name.in" "$work/$name.out"
    env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" TMPDIR="$home/tmp" \
        QT_QPA_PLATFORM=offscreen "$machine_binary" "$@" <"$work/$name.in" >"$work/$name.out" \
        2>>"$work/$scenario-$name.log" &
    machine_pid[$name]=$!
    local in out
    exec {in}>"$work/$name.in"
    exec {out}<"$work/$name.out"
    machine_in[$name]=$in
    machine_out[$name]=$out
    reply "$name" >/dev/null
}

# Ends a machine's program: "quit" asks it, "crash" kills it as a power cut would.
machine_stop() {
    local name=$1 how=${2:-quit}
    if [ "$how" = quit ]; then
        ask "$name" quit >/dev/null || true
    fi
    kill -KILL "${machine_pid[$name]}" 2>/dev/null || true
    wait "${machine_pid[$name]}" 2>/dev/null || true
    unset "machine_pid[$name]"
    eval "exec ${machine_in[$name]}>&- ${machine_out[$name]}<&-"
}

reply() {
    local line
    while IFS= read -r -t 120 line <&"${machine_out[$1]}"; do
        [ "$line" = . ] && return 0
        printf '%s\n' "$line"
    done
    fail "machine $1 gave no answer"
}

ask() {
    printf '%s\n' "$2" >&"${machine_in[$1]}"
    echo "$1> $2" >>"$work/$scenario-actions.log"
    reply "$1" | tee -a "$work/$scenario-actions.log"
}

# The entries' words of a machine's diary, sorted, one per line.
texts() { ask "$1" dump | cut -f3 | sort; }

key_of() { ask "$1" dump | awk -F'\t' -v text="$2" '$3 == text { print $1 }'; }

messages_of() { ask "$1" messages; }

conflict_copies() { find "$SYNC_A_DIR" "$SYNC_B_DIR" -maxdepth 1 -name '*conflict*' | sort; }

# Lets the service and both programs settle: synced, both have looked (taken up the other's
# file, merged conflict copies), until no copy is left and both hold the same entries.
converge() {
    local attempt
    for attempt in 1 2 3 4 5 6 7 8; do
        syncpair_wait_synced 90 >/dev/null || fail "the folders did not come into step"
        ask a look >/dev/null
        ask b look >/dev/null
        syncpair_wait_synced 90 >/dev/null || fail "the folders did not come into step"
        if [ -z "$(conflict_copies)" ] && [ "$(ask a dump)" = "$(ask b dump)" ]; then
            ask a look >/dev/null
            ask b look >/dev/null
            [ "$(ask a dump)" = "$(ask b dump)" ] && return 0
        fi
    done
    fail "the two diaries did not come to the same entries: $(conflict_copies)"
}

expect_texts() {
    local name expected
    expected=$(printf '%s\n' "$@" | sort)
    for name in a b; do
        [ "$(texts $name)" = "$expected" ] || fail "machine $name holds: $(texts $name | tr '\n' '|'), not: $(printf '%s|' "$@")"
    done
}
