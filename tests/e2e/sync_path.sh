#!/usr/bin/env bash
# One diary on two machines through a real Syncthing: two instances on this machine keep two
# folders in step over 127.0.0.1, and in each folder the program (its main window, headless,
# driven by diarymachine) keeps its diary. Scenarios: the file replaced while the program runs,
# then a save; both machines writing apart (added, edited, deleted, the same entry on both);
# an encrypted diary; a draft left by a crash, offered on its own machine only; and random
# rounds of edits on both with the connection cut and restored, after which both diaries hold
# the same entries and every version saved on either machine is accounted for.
#   sync_path.sh DIARYMACHINE ARTIFACTS [SCENARIO...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
machine_binary=$(realpath "$1")
artifacts=$2
shift 2
mkdir -p "$artifacts"
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(replaced_then_saved apart_then_together encrypted draft_stays_home random_rounds)
rounds=${QUILLO_SYNC_ROUNDS:-20}

work=$(mktemp -d)
cleanup() {
    machines_stop
    # What a failure leaves is kept for a look.
    cp -r "$work"/*.log "$artifacts"/ 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
source "$here/syncpair.sh"
source "$here/machines.sh"
syncpair_stop_on_exit

fail() {
    echo "FAILED ($scenario): $*" >&2
    for name in a b; do
        [ -n "${machine_pid[$name]:-}" ] && echo "--- $name:" >&2 && ask "$name" dump >&2 2>/dev/null || true
    done
    ls -la "$SYNC_A_DIR" "$SYNC_B_DIR" >&2 2>/dev/null || true
    exit 1
}

# At rest, nothing but the diary (and the copies in its folder "backups") lies in the folder,
# and nothing in it changes while both programs are idle.
expect_quiet_folders() {
    local before after
    for dir in "$SYNC_A_DIR" "$SYNC_B_DIR"; do
        local stray
        stray=$(find "$dir" -maxdepth 1 -type f -name 'diary.mdb-*')
        [ -z "$stray" ] || fail "files beside the diary at rest: $stray"
    done
    before=$(find "$SYNC_A_DIR" "$SYNC_B_DIR" -path '*/.st*' -prune -o -type f -printf '%p %s %T@\n' | sort)
    ask a "idle 5" >/dev/null
    ask b "idle 5" >/dev/null
    after=$(find "$SYNC_A_DIR" "$SYNC_B_DIR" -path '*/.st*' -prune -o -type f -printf '%p %s %T@\n' | sort)
    [ "$before" = "$after" ] || fail "files changed while idle: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"
}

# A fresh pair of synced folders, machine a's diary made there and sent to b.
begin() {
    syncpair_start "$work/$scenario" >/dev/null
    machine_start a "$SYNC_A_DIR/diary.mdb" "$@"
}

end() {
    machine_stop a
    [ -n "${machine_pid[b]:-}" ] && machine_stop b
    syncpair_stop
}

scenario_replaced_then_saved() {
    begin
    ask a "add first entry" >/dev/null
    syncpair_wait_synced >/dev/null
    machine_start b "$SYNC_B_DIR/diary.mdb"
    local key
    key=$(key_of b "first entry")
    [ -n "$key" ] || fail "machine b does not hold the entry"
    [ "$(ask b "edit $key changed on b")" = "$(printf 'saved\tfirst entry')" ] || fail "b's edit"
    # The service puts b's diary in place of a's while a runs; a then saves, not having looked.
    syncpair_wait_synced >/dev/null
    local saved
    saved=$(ask a "edit $key edited on a")
    [ "$saved" = "$(printf 'saved\tchanged on b')" ] || fail "a's save went over the wrong version: $saved"
    grep -q 'changed this entry' <<<"$(messages_of a)" || fail "a was not told that b changed the entry"
    # The save is in the file at a's path, not in the file that lost its name there.
    grep -qx 'edited on a' <<<"$(texts a)" || fail "a's diary lacks its save"
    converge
    expect_texts "edited on a"
    expect_quiet_folders
    end
}

scenario_apart_then_together() {
    begin
    ask a "add shared entry" >/dev/null
    ask a "add deleted on a" >/dev/null
    ask a "add deleted on b" >/dev/null
    syncpair_wait_synced >/dev/null
    machine_start b "$SYNC_B_DIR/diary.mdb"
    syncpair_pause
    ask a "add added on a" >/dev/null
    ask a "edit $(key_of a "shared entry") shared, edited on a" >/dev/null
    ask a "delete $(key_of a "deleted on a")" >/dev/null
    sleep 1.1
    ask b "add added on b" >/dev/null
    ask b "edit $(key_of b "shared entry") shared, edited on b" >/dev/null
    ask b "delete $(key_of b "deleted on b")" >/dev/null
    syncpair_resume >/dev/null
    converge
    expect_texts "added on a" "added on b" "shared, edited on a" "shared, edited on b"
    grep -q 'were merged: ' <<<"$(messages_of a; messages_of b)" || fail "nobody was told of the merge"
    # The conflict copy is kept with the diary's copies.
    grep -q . <<<"$(find "$SYNC_A_DIR/backups" "$SYNC_B_DIR/backups" -name 'diary.sync-conflict-*.mdb')" ||
        fail "the merged conflict copy was not kept"
    expect_quiet_folders
    end
}

scenario_encrypted() {
    local password="Blue Sky at Night"
    begin "$password"
    ask a "add shared entry" >/dev/null
    [ "$(ask a "encrypt $password")" = done ] || fail "the diary was not encrypted"
    syncpair_wait_synced >/dev/null
    machine_start b "$SYNC_B_DIR/diary.mdb" "$password"
    syncpair_pause
    ask a "add added on a" >/dev/null
    ask a "edit $(key_of a "shared entry") shared, edited on a" >/dev/null
    sleep 1.1
    ask b "add added on b" >/dev/null
    ask b "edit $(key_of b "shared entry") shared, edited on b" >/dev/null
    syncpair_resume >/dev/null
    converge
    expect_texts "added on a" "added on b" "shared, edited on a" "shared, edited on b"
    # No word of an entry is in either folder in the clear.
    if grep -rl --exclude-dir='.st*' -e 'added on' -e 'shared' "$SYNC_A_DIR" "$SYNC_B_DIR"; then
        fail "an entry's words are in the clear"
    fi
    # Both copies are under one key: nobody was asked for a password to merge.
    if grep -q 'another password' <<<"$(messages_of a; messages_of b)"; then
        fail "a copy under the same key asked for its password"
    fi
    end
}

scenario_draft_stays_home() {
    begin
    ask a "add the entry" >/dev/null
    syncpair_wait_synced >/dev/null
    ask a "edit $(key_of a "the entry") the entry" >/dev/null
    ask a "type , typed on a" >/dev/null
    machine_stop a crash
    # The diary, with a's draft in it, reaches b: b does not offer it.
    syncpair_wait_synced >/dev/null
    machine_start b "$SYNC_B_DIR/diary.mdb" "" yes
    if grep -q 'Recover' <<<"$(messages_of b)"; then fail "b offered a's draft"; fi
    machine_stop b
    # a offers it, and the text comes back to be saved.
    machine_start a "$SYNC_A_DIR/diary.mdb" "" yes
    grep -q 'Recover them' <<<"$(messages_of a)" || fail "a did not offer its draft"
    [ "$(ask a shown)" = "the entry, typed on a" ] || fail "the draft's text: $(ask a shown)"
    ask a save >/dev/null
    syncpair_wait_synced >/dev/null
    machine_start b "$SYNC_B_DIR/diary.mdb"
    converge
    expect_texts "the entry, typed on a"
    end
}

# Random rounds: each round, with the connection cut or not, each machine adds, edits or deletes
# entries at random; then the connection is restored and both settle. Every text saved is, at
# the end, in both diaries exactly once, unless a machine wrote over it or deleted it knowing it.
scenario_random_rounds() {
    begin
    machine_start b "$SYNC_B_DIR/diary.mdb"
    RANDOM=${QUILLO_SYNC_SEED:-1214}
    local saved=$work/saved superseded=$work/superseded
    : >"$saved"
    : >"$superseded"
    local round name action count key answer number=0
    for ((round = 1; round <= rounds; round++)); do
        local apart=$((RANDOM % 3 != 0))
        [ "$apart" = 1 ] && syncpair_pause
        for name in a b; do
            for ((count = RANDOM % 3 + 1; count > 0; count--)); do
                number=$((number + 1))
                action=$((RANDOM % 10))
                key=$(ask "$name" dump | cut -f1 | shuf -n 1 --random-source=<(yes $number))
                if [ -z "$key" ] || [ $action -lt 4 ]; then
                    local text="round $round: added on $name ($number)"
                    [ "$(ask "$name" "add $text")" != failed ] || fail "an add failed"
                    echo "$text" >>"$saved"
                elif [ $action -lt 8 ]; then
                    local text="round $round: edited on $name ($number)"
                    answer=$(ask "$name" "edit $key $text")
                    case $answer in
                    saved*)
                        echo "$text" >>"$saved"
                        printf '%s\n' "${answer#saved$'\t'}" >>"$superseded"
                        ;;
                    missing) ;;
                    *) fail "an edit was refused: $answer" ;;
                    esac
                else
                    answer=$(ask "$name" "delete $key")
                    case $answer in
                    deleted*) printf '%s\n' "${answer#deleted$'\t'}" >>"$superseded" ;;
                    refused* | missing) ;;
                    *) fail "a delete: $answer" ;;
                    esac
                fi
            done
            sleep 0.02
        done
        [ "$apart" = 1 ] && syncpair_resume >/dev/null
        converge
    done
    texts a >"$work/final"
    # Nothing the diary holds was never saved, and nothing is there twice.
    [ -z "$(sort "$work/final" | uniq -d)" ] || fail "texts held twice: $(sort "$work/final" | uniq -d | tr '\n' '|')"
    local missing
    missing=$(sort -u "$saved" | comm -23 - <(sort -u "$work/final" "$superseded"))
    [ -z "$missing" ] || fail "saved and lost: $(echo "$missing" | tr '\n' '|')"
    local invented
    invented=$(sort -u "$work/final" | comm -23 - <(sort -u "$saved"))
    [ -z "$invented" ] || fail "held but never saved: $(echo "$invented" | tr '\n' '|')"
    echo "random rounds: $rounds rounds, $(wc -l <"$saved") texts saved, $(wc -l <"$work/final") entries in the end"
    expect_quiet_folders
    end
}

for scenario in "${scenarios[@]}"; do
    started=$SECONDS
    "scenario_$scenario"
    echo "$scenario: passed in $((SECONDS - started)) s"
done
echo "sync path: passed"
