# shellcheck shell=bash
# Sourced by end-to-end tests that need a diary folder kept in step between two machines:
# runs two real Syncthing instances ("a" and "b") on this machine, each with one folder
# shared with the other, talking only over 127.0.0.1 (no discovery, relays, NAT, usage
# reports, crash reports or upgrades), tuned to sync as fast as Syncthing allows.
#
#   syncpair_start WORKDIR [IGNORE-FILE]   two homes, two folders, both instances up and
#                                          connected; IGNORE-FILE becomes .stignore in both
#   syncpair_stop_on_exit                  puts syncpair_stop in front of the EXIT trap
#   syncpair_wait_synced [SECONDS]         rescans both, waits until both are idle, each sees
#                                          the other complete and the folders hold the same
#                                          files (default 60 s)
#   syncpair_pause                         cuts the connection, waits until they are apart
#   syncpair_resume [SECONDS]              rescans both, restores the connection, waits
#                                          until they are connected again
#   syncpair_stop                          stops both; safe to call twice and from a trap
#   syncpair_diff                          lists the files in which the two folders differ
#   syncpair_api a|b GET|POST PATH         one REST call, prints the answer
#   syncpair_log_tail [LINES]              the end of both logs, on standard error
#
# After syncpair_start: SYNC_A_DIR and SYNC_B_DIR (the synced folders), SYNCPAIR_WORK,
# SYNCPAIR_FOLDER_ID, SYNCPAIR_APIKEY, SYNCPAIR_A_ID / _B_ID (device IDs), SYNCPAIR_A_URL /
# _B_URL (REST), SYNCPAIR_A_LOG / _B_LOG, SYNCPAIR_A_PID / _B_PID, and the seconds taken in
# SYNCPAIR_START_SECONDS (and SYNCPAIR_SYNC_SECONDS after each wait). Set before the start if
# wanted: SYNCPAIR_FOLDER_ID (default quillo-diary), SYNCPAIR_WATCH_DELAY_S (default 1),
# SYNCPAIR_RESCAN_S (default 10), SYNCPAIR_START_TIMEOUT (default 60 seconds).
#
# The folders compare as the same when they hold the same files and links with the same
# contents, leaving out Syncthing's own (.stfolder, .stversions, .stignore, temporary
# files of a pull) and what .stignore leaves out (its usual patterns; #include is not
# followed). Conflict copies count like any file.
#
# Typically:
#   source "$(dirname "$0")/syncpair.sh"
#   syncpair_start "$work/sync" "$ignores"
#   syncpair_stop_on_exit            # after the test's own trap is set
#   ... write in "$SYNC_A_DIR" ...; syncpair_wait_synced; ... read in "$SYNC_B_DIR" ...
#
# Works under "set -euo pipefail": every function returns non-zero on failure after saying
# why on standard error. Needs syncthing (1.19 or later) and python3.

_SYNCPAIR_PYTHON=${SYNCPAIR_PYTHON:-$(command -v /usr/bin/python3 || command -v python3 || true)}

# The REST side and the folder comparison, in Python: one process per wait rather than
# several curl and JSON-parsing processes per poll. Talks to 127.0.0.1 only, never through
# a proxy from the environment.
_SYNCPAIR_PY=$(cat <<'PYEOF'
import hashlib, json, os, random, re, socket, sys, time, urllib.error, urllib.request

ENV = os.environ
OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}))
SIDES = ("a", "b")
PEER = {"a": "b", "b": "a"}


def say(*args):
    print(*args, file=sys.stderr, flush=True)


def var(side, name):
    return ENV.get("SYNCPAIR_%s_%s" % (side.upper(), name), "")


def api(side, path, method="GET", timeout=10.0, body=None):
    headers = {"X-API-Key": ENV["SYNCPAIR_APIKEY"]}
    data = b"" if method == "POST" else None
    if body is not None:
        data = json.dumps(body).encode()
        headers["Content-Type"] = "application/json"
    req = urllib.request.Request(var(side, "URL") + path, method=method, data=data, headers=headers)
    with OPENER.open(req, timeout=max(timeout, 0.5)) as answer:
        text = answer.read().decode("utf-8", "replace")
    try:
        return json.loads(text) if text.strip() else None
    except ValueError:
        return text


def alive(side):
    pid = var(side, "PID")
    try:
        with open("/proc/%s/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state not in ("Z", "X")


def check_alive():
    for s in SIDES:
        if not alive(s):
            say("syncpair: the Syncthing of %s (pid %s) is no longer running" % (s, var(s, "PID")))
            return False
    return True


def free_ports(n):
    # Below the kernel's ephemeral range, so that no outgoing connection (ours or
    # Syncthing's own) can take a port between this check and Syncthing binding it.
    low = 32768
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    top = min(low, 65536) - 1
    bottom = 20000 if top > 21000 else 1024
    held, ports = [], []
    for _ in range(2000):
        if len(ports) == n:
            break
        port = random.randint(bottom, top)
        if port in ports:
            continue
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind(("127.0.0.1", port))
        except OSError:
            s.close()
            continue
        held.append(s)
        ports.append(port)
    while len(ports) < n:           # a crowded range: let the kernel choose
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind(("127.0.0.1", 0))
        held.append(s)
        ports.append(s.getsockname()[1])
    for s in held:
        s.close()
    print(" ".join(str(p) for p in ports))


def wait_up(timeout):
    deadline = time.monotonic() + timeout
    pending = set(SIDES)
    while True:
        if not check_alive():
            return 1
        for s in sorted(pending):
            try:
                if api(s, "/rest/system/ping", timeout=2) == {"ping": "pong"}:
                    pending.discard(s)
            except (OSError, urllib.error.URLError):
                pass
        if not pending:
            return 0
        if time.monotonic() > deadline:
            say("syncpair: no REST answer within %ss from: %s" % (timeout, " ".join(sorted(pending))))
            return 1
        time.sleep(0.1)


def connection(side):
    peer_id = var(PEER[side], "ID")
    return (api(side, "/rest/system/connections", timeout=5) or {}).get("connections", {}).get(peer_id, {})


def wait_connected(want, timeout):
    deadline = time.monotonic() + timeout
    while True:
        if not check_alive():
            return 1
        states = {}
        try:
            for s in SIDES:
                states[s] = bool(connection(s).get("connected"))
        except (OSError, urllib.error.URLError) as e:
            states["error"] = str(e)
        if all(states.get(s) == want for s in SIDES) and "error" not in states:
            return 0
        if time.monotonic() > deadline:
            say("syncpair: still not %s after %ss: %s" % ("connected" if want else "disconnected",
                                                       timeout, states))
            for s in SIDES:
                try:
                    status = api(s, "/rest/system/status", timeout=5)
                    say("syncpair: %s listeners: %s" % (s, json.dumps(status.get("connectionServiceStatus"))))
                    say("syncpair: %s sees %s" % (s, json.dumps(connection(s))))
                except Exception as e:   # only reporting here
                    say("syncpair: %s: %s" % (s, e))
            return 1
        time.sleep(0.1)


# Syncthing's own files, never synced: the folder marker, versions, ignore file and the
# temporary files of a pull in progress.
OWN_TOP = {".stfolder", ".stversions", ".stignore", ".stglobalignore"}
OWN_TEMP = re.compile(r"^(\.syncthing\..*\.tmp|~syncthing~.*\.tmp)$")


def glob_to_regex(glob):
    out, i = [], 0
    while i < len(glob):
        c = glob[i]
        if glob.startswith("**", i):
            out.append(".*")
            i += 2
            continue
        if c == "*":
            out.append("[^/]*")
        elif c == "?":
            out.append("[^/]")
        elif c == "\\" and i + 1 < len(glob):
            i += 1
            out.append(re.escape(glob[i]))
        elif c == "[":
            end = glob.find("]", i + 1)
            if end < 0:
                out.append(re.escape(c))
            else:
                body = glob[i + 1:end]
                if body.startswith("!"):
                    body = "^" + body[1:]
                out.append("[" + body.replace("\\", "\\\\") + "]")
                i = end
        else:
            out.append(re.escape(c))
        i += 1
    return "".join(out)


def ignore_rules(folder):
    # The common part of .stignore: globs with * ** ? [..], "/" anchoring to the folder,
    # "!" to keep, "(?i)" and "(?d)" prefixes, "//" comments. A pattern also covers
    # everything under a directory it matches; the first matching pattern decides.
    rules = []
    try:
        with open(os.path.join(folder, ".stignore"), encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError:
        return rules
    for line in lines:
        line = line.strip()
        if not line or line.startswith("//") or line.startswith("#include"):
            continue
        keep, flags = False, 0
        while True:
            if line.startswith("!"):
                keep, line = True, line[1:]
            elif line.startswith("(?i)"):
                flags, line = re.IGNORECASE, line[4:]
            elif line.startswith("(?d)"):
                line = line[4:]
            else:
                break
        line = line.rstrip("/")
        if not line:
            continue
        if line.startswith("/"):
            regex = "^" + glob_to_regex(line[1:])
        else:
            regex = "^(?:.*/)?" + glob_to_regex(line)
        rules.append((re.compile(regex + "(?:/.*)?$", flags), keep))
    return rules


def ignored(rules, rel):
    for regex, keep in rules:
        if regex.match(rel):
            return not keep
    return False


def tree(folder):
    rules = ignore_rules(folder)
    files = {}
    for root, dirs, names in os.walk(folder):
        rel_root = os.path.relpath(root, folder)
        rel_root = "" if rel_root == "." else rel_root + "/"
        if not rel_root:
            dirs[:] = [d for d in dirs if d not in OWN_TOP]
        dirs[:] = [d for d in dirs if not ignored(rules, rel_root + d)]
        for d in list(dirs):                     # links to directories are synced as links
            path = os.path.join(root, d)
            if os.path.islink(path):
                dirs.remove(d)
                files[rel_root + d] = "link to " + os.readlink(path)
        for name in names:
            rel = rel_root + name
            if (not rel_root and name in OWN_TOP) or OWN_TEMP.match(name) or ignored(rules, rel):
                continue
            path = os.path.join(root, name)
            if os.path.islink(path):
                files[rel] = "link to " + os.readlink(path)
                continue
            digest = hashlib.sha256()
            try:
                with open(path, "rb") as f:
                    for block in iter(lambda: f.read(1 << 20), b""):
                        digest.update(block)
            except OSError as e:
                files[rel] = "unreadable: %s" % e
                continue
            files[rel] = digest.hexdigest()
    return files


def differences():
    a, b = tree(ENV["SYNC_A_DIR"]), tree(ENV["SYNC_B_DIR"])
    found = []
    for rel in sorted(set(a) | set(b)):
        if rel not in b:
            found.append("only in a: " + rel)
        elif rel not in a:
            found.append("only in b: " + rel)
        elif a[rel] != b[rel]:
            found.append("differs: %s (a %s, b %s)" % (rel, a[rel][:12], b[rel][:12]))
    return found


def scan_both(deadline):
    folder = ENV["SYNCPAIR_FOLDER_ID"]
    for s in SIDES:
        # Answers once the scan is over.
        api(s, "/rest/db/scan?folder=" + folder, "POST", timeout=deadline - time.monotonic())


def not_synced():
    folder = ENV["SYNCPAIR_FOLDER_ID"]
    reasons = []
    for s in SIDES:
        status = api(s, "/rest/db/status?folder=" + folder, timeout=5)
        if status.get("state") != "idle":
            reasons.append("%s is %s" % (s, status.get("state") or "in no state"))
        need = status.get("needTotalItems")
        if need is None:
            need = sum(status.get(k, 0) for k in ("needFiles", "needDirectories", "needSymlinks", "needDeletes"))
        if need:
            reasons.append("%s still needs %s items" % (s, need))
        if status.get("pullErrors"):
            reasons.append("%s has %s pull errors" % (s, status.get("pullErrors")))
        if status.get("error") or status.get("invalid"):
            reasons.append("%s: %s" % (s, status.get("error") or status.get("invalid")))
        peer_id = var(PEER[s], "ID")
        done = api(s, "/rest/db/completion?folder=%s&device=%s" % (folder, peer_id), timeout=5)
        if done.get("completion", 0) < 100 or done.get("needItems") or done.get("needDeletes"):
            reasons.append("%s sees %s at %.1f%% (needs %s items, %s deletes)"
                           % (s, PEER[s], done.get("completion", 0), done.get("needItems"),
                              done.get("needDeletes")))
        if not connection(s).get("connected"):
            reasons.append("%s is not connected to %s" % (s, PEER[s]))
    return reasons


def wait_synced(timeout):
    start = time.monotonic()
    deadline = start + timeout
    reasons = []
    try:
        if not check_alive():
            return 1
        scan_both(deadline)
        last_scan = time.monotonic()
        while True:
            if not check_alive():
                return 1
            reasons = not_synced()
            if not reasons:
                reasons = differences()
                if not reasons:
                    return 0
                # Both say they are done yet the files differ: a change (a conflict copy,
                # say) not scanned yet. Scanning again beats waiting for the watcher.
                if time.monotonic() - last_scan > 0.5:
                    scan_both(deadline)
                    last_scan = time.monotonic()
                    continue
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
    except (OSError, urllib.error.URLError, ValueError) as e:
        reasons.append("REST: %s" % e)
    say("syncpair: the folders are not in step after %.1fs:" % (time.monotonic() - start))
    for r in reasons:
        say("  " + r)
    for r in differences():
        say("  " + r)
    for s in SIDES:
        try:
            errors = api(s, "/rest/folder/errors?folder=" + ENV["SYNCPAIR_FOLDER_ID"], timeout=5)
            if errors and errors.get("errors"):
                say("  %s errors: %s" % (s, json.dumps(errors["errors"])))
        except Exception:        # only reporting here
            pass
    return 1


def fresh_addresses():
    # Syncthing 1.19 dials an address again only 5 s (reconnectionIntervalS, which it
    # takes no lower) after its last dial there, and a pair that was just paused has
    # often dialled within that time: a, when b is paused first, redials the moment its
    # connection drops. It keeps that time per address as written, so before a resume
    # the dialling side gets the peer's address spelt anew (tcp://127.0.0.1:PORT?resume=N,
    # the query is ignored when dialling) and dials at once when resumed.
    for s in SIDES:
        peer_id = var(PEER[s], "ID")
        device = api(s, "/rest/config/devices/" + peer_id, timeout=5)
        renewed = []
        for address in device.get("addresses", []):
            if not address.startswith("tcp://"):
                renewed.append(address)     # "dynamic": the side that never dials
                continue
            base, _, query = address.partition("?")
            count = int(query[len("resume="):]) if re.fullmatch(r"resume=\d+", query) else 0
            renewed.append("%s?resume=%d" % (base, count + 1))
        api(s, "/rest/config/devices/" + peer_id, "PATCH", timeout=10, body={"addresses": renewed})
    return 0


def main(argv):
    cmd = argv[1]
    if cmd == "ports":
        free_ports(int(argv[2]))
        return 0
    if not ENV.get("SYNCPAIR_APIKEY") or not var("a", "URL") or not var("b", "URL"):
        say("syncpair: no pair started (syncpair_start first)")
        return 1
    if cmd == "wait-up":
        return wait_up(float(argv[2]))
    if cmd == "wait-connected":
        return wait_connected(argv[2] == "1", float(argv[3]))
    if cmd == "wait-synced":
        return wait_synced(float(argv[2]))
    if cmd == "scan":
        scan_both(time.monotonic() + float(argv[2]))
        return 0
    if cmd == "fresh-addresses":
        return fresh_addresses()
    if cmd == "diff":
        found = differences()
        for r in found:
            print(r)
        return 1 if found else 0
    if cmd == "api":
        answer = api(argv[2], argv[4], argv[3].upper(), timeout=float(argv[5]) if len(argv) > 5 else 30)
        if answer is not None:
            print(answer if isinstance(answer, str) else json.dumps(answer, indent=1))
        return 0
    say("syncpair: unknown helper command " + cmd)
    return 2


try:
    sys.exit(main(sys.argv))
except (OSError, urllib.error.URLError) as e:
    say("syncpair: %s" % e)
    sys.exit(1)
PYEOF
)

_syncpair_py() {
    "$_SYNCPAIR_PYTHON" -c "$_SYNCPAIR_PY" "$@"
}

_syncpair_now() {
    date +%s.%N
}

# Seconds since that _syncpair_now, to two decimals.
_syncpair_since() {
    awk -v from="$1" -v to="$(_syncpair_now)" 'BEGIN { printf "%.2f", to - from }'
}

# Syncthing 1.19 runs as two processes even with --no-restart: a monitor and the
# Syncthing it starts. Each side is started as the leader of a process group of its own,
# so both are found, and stopped, by the group's ID (the PID in SYNCPAIR_A_PID / _B_PID).

# The processes, zombies aside, still in that process group.
_syncpair_members() {
    local f stat fields
    [ -n "${1:-}" ] || return 0
    for f in /proc/[0-9]*/stat; do
        { read -r stat <"$f"; } 2>/dev/null || continue
        # After the name in brackets: state, parent, process group.
        read -ra fields <<<"${stat##*) }"
        if [ "${fields[2]:-}" = "$1" ] && [ "${fields[0]}" != Z ] && [ "${fields[0]}" != X ]; then
            f=${f#/proc/}
            echo "${f%/stat}"
        fi
    done
}

# Whether anything of that process group still runs.
_syncpair_alive() {
    [ -n "${1:-}" ] && [ -n "$(_syncpair_members "$1")" ]
}

# Sends that signal to every process still in the groups named.
_syncpair_signal() {
    local signal=$1 group pids
    shift
    for group in "$@"; do
        pids=$(_syncpair_members "$group")
        # shellcheck disable=SC2086
        [ -z "$pids" ] || kill "-$signal" $pids 2>/dev/null || true
    done
}

syncpair_log_tail() {
    local lines=${1:-40} side log
    for side in A B; do
        log=SYNCPAIR_${side}_LOG
        log=${!log:-}
        if [ -z "$log" ] || [ ! -f "$log" ]; then continue; fi
        echo "---- last $lines lines of $log" >&2
        tail -n "$lines" "$log" >&2
        [ -z "$(tail -c 1 "$log")" ] || echo >&2
    done
    return 0
}

_syncpair_fail() {
    echo "syncpair: $*" >&2
    syncpair_log_tail 30
    return 1
}

# The device ID of the key in that home.
_syncpair_device_id() {
    syncthing serve --home="$1" --device-id 2>/dev/null \
        | grep -oE '[A-Z2-7]{7}(-[A-Z2-7]{7}){7}' | head -n 1
}

# config.xml of one side: SIDE FOLDER-PATH LISTEN-PORT GUI-PORT PEER-LISTEN-PORT.
_syncpair_write_config() {
    local side=$1 folder=$2 listen=$3 gui=$4 peer_listen=$5
    local self_id peer_id peer_side peer_address
    # Only a dials. Syncthing dials from its own listening port, so two sides dialling
    # each other at the same moment make one TCP connection by simultaneous open, on
    # which both act as the TLS client and the Hello exchange times out, again at every
    # redial while their timing stays in step. b, knowing a only as "dynamic" with
    # discovery off, never dials and takes a's connection.
    if [ "$side" = a ]; then
        self_id=$SYNCPAIR_A_ID peer_id=$SYNCPAIR_B_ID peer_side=b
        peer_address=tcp://127.0.0.1:$peer_listen
    else
        self_id=$SYNCPAIR_B_ID peer_id=$SYNCPAIR_A_ID peer_side=a
        peer_address=dynamic
    fi
    folder=${folder//&/&amp;}
    folder=${folder//</&lt;}
    folder=${folder//>/&gt;}
    folder=${folder//\"/&quot;}
    # Only what differs from Syncthing's defaults; everything left out keeps its default.
    # The watcher reports changes after 1 s, the least 1.19 takes (a whole number of
    # seconds; 0 would turn the watcher off). The folder holds a few small files: one
    # hasher and one copier, no compression, no fsync, no scan progress events; a failed
    # pull is retried after 1 s, not 60; conflict copies are all kept; no free-space
    # floor (a nearly full /tmp must not stop the syncing). Syncthing keeps its normal
    # priority rather than lowering it, so that a busy machine does not starve it. The
    # reconnection interval is the least 1.19 takes, 5 s; a resume dials at once anyway.
    cat >"$SYNCPAIR_WORK/$side/config/config.xml" <<EOF
<configuration version="36">
    <folder id="$SYNCPAIR_FOLDER_ID" label="$SYNCPAIR_FOLDER_ID" path="$folder" type="sendreceive" rescanIntervalS="$SYNCPAIR_RESCAN_S" fsWatcherEnabled="true" fsWatcherDelayS="$SYNCPAIR_WATCH_DELAY_S" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="$self_id" introducedBy=""></device>
        <device id="$peer_id" introducedBy=""></device>
        <minDiskFree unit="%">0</minDiskFree>
        <copiers>1</copiers>
        <hashers>1</hashers>
        <order>alphabetic</order>
        <scanProgressIntervalS>-1</scanProgressIntervalS>
        <pullerPauseS>1</pullerPauseS>
        <maxConflicts>-1</maxConflicts>
        <disableFsync>true</disableFsync>
        <markerName>.stfolder</markerName>
    </folder>
    <device id="$self_id" name="quillo-$side" compression="never" introducer="false">
        <address>tcp://127.0.0.1:$listen</address>
    </device>
    <device id="$peer_id" name="quillo-$peer_side" compression="never" introducer="false">
        <address>$peer_address</address>
        <autoAcceptFolders>false</autoAcceptFolders>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:$gui</address>
        <apikey>$SYNCPAIR_APIKEY</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:$listen</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <announceLANAddresses>false</announceLANAddresses>
        <reconnectionIntervalS>5</reconnectionIntervalS>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <urSeen>3</urSeen>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
        <restartOnWakeup>false</restartOnWakeup>
        <setLowPriority>false</setLowPriority>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
    </options>
</configuration>
EOF
}

# Starts the Syncthing of one side in the background, leading a process group of its own,
# its own HOME and XDG folders inside the working folder, everything it prints in its log.
# STHASHING names the SHA-256 code to use, which spares the second of benchmarking
# Syncthing does to choose one.
_syncpair_launch() {
    local side=$1 base=$SYNCPAIR_WORK/$1 pid
    (
        cd "$base" || exit 1
        exec env HOME="$base/home" XDG_CONFIG_HOME="$base/home/.config" \
            XDG_DATA_HOME="$base/home/.local/share" XDG_STATE_HOME="$base/home/.local/state" \
            XDG_CACHE_HOME="$base/home/.cache" TMPDIR="$base/tmp" \
            STNODEFAULTFOLDER=1 STNOUPGRADE=1 STNORESTART=1 STHASHING=standard \
            "$_SYNCPAIR_PYTHON" -c '
import os, sys
try:
    os.setsid()
except OSError:
    pass  # already leading a group of its own (a shell with job control)
os.execvp(sys.argv[1], sys.argv[1:])' \
            syncthing serve --home="$base/config" --no-browser --no-restart --no-upgrade \
            --no-default-folder --logflags=6 --logfile=- </dev/null >>"$base/syncthing.log" 2>&1
    ) &
    pid=$!
    if [ "$side" = a ]; then SYNCPAIR_A_PID=$pid; else SYNCPAIR_B_PID=$pid; fi
    export SYNCPAIR_A_PID SYNCPAIR_B_PID
}

# Stops both Syncthings if the shell that started them goes away without calling
# syncpair_stop (killed by a test runner's timeout, say).
_syncpair_watchdog() {
    local owner=$1 a=$2 b=$3
    (
        trap '' HUP INT
        # The processes themselves are looked at too: a side just launched may not lead its
        # group yet, and an empty group must not read as a pair that is gone.
        while kill -0 "$owner" 2>/dev/null &&
            { kill -0 "$a" 2>/dev/null || kill -0 "$b" 2>/dev/null || _syncpair_alive "$a" || _syncpair_alive "$b"; }; do
            sleep 1
        done
        _syncpair_signal TERM "$a" "$b"
        for _ in 1 2 3 4 5; do
            _syncpair_alive "$a" || _syncpair_alive "$b" || exit 0
            sleep 1
        done
        _syncpair_signal KILL "$a" "$b"
    ) </dev/null >/dev/null 2>&1 &
    _SYNCPAIR_WATCHDOG_PID=$!
}

syncpair_start() {
    local work=${1:-} ignores=${2:-} side attempt ports started id
    if [ -z "$work" ]; then
        echo "syncpair_start: usage: syncpair_start WORKDIR [IGNORE-FILE]" >&2
        return 2
    fi
    if _syncpair_alive "${SYNCPAIR_A_PID:-}" || _syncpair_alive "${SYNCPAIR_B_PID:-}"; then
        echo "syncpair_start: a pair is already running; syncpair_stop first" >&2
        return 1
    fi
    if ! command -v syncthing >/dev/null; then
        echo "syncpair_start: syncthing is not installed" >&2
        return 1
    fi
    if [ -z "$_SYNCPAIR_PYTHON" ]; then
        echo "syncpair_start: python3 is not installed" >&2
        return 1
    fi
    if [ -n "$ignores" ] && [ ! -f "$ignores" ]; then
        echo "syncpair_start: no ignore-patterns file $ignores" >&2
        return 1
    fi
    started=$(_syncpair_now)
    mkdir -p "$work" && work=$(cd "$work" && pwd) || return 1
    export SYNCPAIR_WORK=$work
    export SYNCPAIR_FOLDER_ID=${SYNCPAIR_FOLDER_ID:-quillo-diary}
    export SYNCPAIR_WATCH_DELAY_S=${SYNCPAIR_WATCH_DELAY_S:-1}
    export SYNCPAIR_RESCAN_S=${SYNCPAIR_RESCAN_S:-10}
    SYNCPAIR_START_TIMEOUT=${SYNCPAIR_START_TIMEOUT:-60}
    SYNCPAIR_APIKEY="quillo-syncpair-$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
    export SYNCPAIR_APIKEY
    export SYNC_A_DIR=$work/a/folder SYNC_B_DIR=$work/b/folder
    export SYNCPAIR_A_LOG=$work/a/syncthing.log SYNCPAIR_B_LOG=$work/b/syncthing.log

    for side in a b; do
        mkdir -p "$work/$side/config" "$work/$side/home" "$work/$side/tmp" \
            "$work/$side/folder/.stfolder" || return 1
        # A start again in the same working folder keeps the previous log aside.
        if [ -s "$work/$side/syncthing.log" ]; then
            mv "$work/$side/syncthing.log" "$work/$side/syncthing.previous.log"
        fi
        if [ ! -f "$work/$side/config/cert.pem" ]; then
            HOME="$work/$side/home" STNODEFAULTFOLDER=1 \
                syncthing generate --home="$work/$side/config" --no-default-folder \
                --skip-port-probing >>"$work/$side/syncthing.log" 2>&1 ||
                _syncpair_fail "syncthing generate failed for $side" || return 1
        fi
        id=$(HOME="$work/$side/home" _syncpair_device_id "$work/$side/config")
        [ -n "$id" ] || _syncpair_fail "no device ID for $side" || return 1
        if [ "$side" = a ]; then export SYNCPAIR_A_ID=$id; else export SYNCPAIR_B_ID=$id; fi
        if [ -n "$ignores" ]; then
            cp "$ignores" "$work/$side/folder/.stignore" || return 1
        fi
    done

    # A port can be taken by someone else between choosing it and Syncthing binding it:
    # then the whole start is tried again with other ports.
    for attempt in 1 2 3; do
        read -ra ports <<<"$(_syncpair_py ports 4)"
        [ "${#ports[@]}" = 4 ] || _syncpair_fail "no free ports found" || return 1
        export SYNCPAIR_A_URL=http://127.0.0.1:${ports[2]} SYNCPAIR_B_URL=http://127.0.0.1:${ports[3]}
        _syncpair_write_config a "$SYNC_A_DIR" "${ports[0]}" "${ports[2]}" "${ports[1]}"
        _syncpair_write_config b "$SYNC_B_DIR" "${ports[1]}" "${ports[3]}" "${ports[0]}"
        _syncpair_launch a
        _syncpair_launch b
        _syncpair_watchdog $$ "$SYNCPAIR_A_PID" "$SYNCPAIR_B_PID"
        if _syncpair_py wait-up "$SYNCPAIR_START_TIMEOUT" &&
            _syncpair_py wait-connected 1 "$SYNCPAIR_START_TIMEOUT"; then
            export SYNCPAIR_START_SECONDS
            SYNCPAIR_START_SECONDS=$(_syncpair_since "$started")
            return 0
        fi
        if [ "$attempt" -lt 3 ] && grep -qi 'address already in use' "$SYNCPAIR_A_LOG" "$SYNCPAIR_B_LOG"; then
            echo "syncpair_start: a port was taken meanwhile; trying other ports" >&2
            syncpair_stop
            continue
        fi
        _syncpair_fail "the two Syncthings did not come up connected (work folder $work)"
        syncpair_stop
        return 1
    done
    return 1
}

# Puts syncpair_stop in front of whatever the EXIT trap already does, so that the
# Syncthings are gone before the caller's own cleanup removes their folders.
syncpair_stop_on_exit() {
    local old
    old=$(trap -p EXIT)
    old=${old#"trap -- "}
    old=${old%" EXIT"}
    eval "old=${old:-''}"
    # shellcheck disable=SC2064
    trap "syncpair_stop; ${old:-:}" EXIT
}

syncpair_api() {
    if [ $# -lt 3 ]; then
        echo "syncpair_api: usage: syncpair_api a|b GET|POST PATH" >&2
        return 2
    fi
    _syncpair_py api "$1" "$2" "$3"
}

syncpair_diff() {
    _syncpair_py diff
}

# Pauses each side's connection to the other and waits until they are apart.
syncpair_pause() {
    syncpair_api a POST "/rest/system/pause?device=$SYNCPAIR_B_ID" >/dev/null &&
        syncpair_api b POST "/rest/system/pause?device=$SYNCPAIR_A_ID" >/dev/null ||
        _syncpair_fail "pausing failed" || return 1
    _syncpair_py wait-connected 0 30 || _syncpair_fail "still connected after the pause" || return 1
}

# Scans both folders first, so that whatever either side changed while apart is known
# before they meet; then resumes both, b first, so that a dials b at once (see
# fresh_addresses in the Python part), and waits until they are connected again.
syncpair_resume() {
    local timeout=${1:-60}
    _syncpair_py scan 30 || _syncpair_fail "scanning before the resume failed" || return 1
    # b first: a dial that reaches a b still paused is turned away, and a would wait
    # out its reconnection interval before the next.
    _syncpair_py fresh-addresses &&
        syncpair_api b POST "/rest/system/resume?device=$SYNCPAIR_A_ID" >/dev/null &&
        syncpair_api a POST "/rest/system/resume?device=$SYNCPAIR_B_ID" >/dev/null ||
        _syncpair_fail "resuming failed" || return 1
    _syncpair_py wait-connected 1 "$timeout" || _syncpair_fail "not connected again after the resume" || return 1
}

# Sets SYNCPAIR_SYNC_SECONDS to the time it took.
syncpair_wait_synced() {
    local timeout=${1:-60} started
    started=$(_syncpair_now)
    _syncpair_py wait-synced "$timeout" || {
        syncpair_log_tail 30
        return 1
    }
    export SYNCPAIR_SYNC_SECONDS
    SYNCPAIR_SYNC_SECONDS=$(_syncpair_since "$started")
    return 0
}

syncpair_stop() {
    local side pid var waited
    for side in A B; do
        var=SYNCPAIR_${side}_PID
        pid=${!var:-}
        _syncpair_alive "$pid" || continue
        _syncpair_py api "${side,}" POST /rest/system/shutdown 3 >/dev/null 2>&1 || true
    done
    for side in A B; do
        var=SYNCPAIR_${side}_PID
        pid=${!var:-}
        [ -n "$pid" ] || continue
        # Five seconds to shut down cleanly, then a TERM, at ten a KILL.
        for waited in $(seq 100); do
            _syncpair_alive "$pid" || break
            if [ "$waited" = 50 ]; then _syncpair_signal TERM "$pid"; fi
            sleep 0.1
        done
        _syncpair_signal KILL "$pid"
        wait "$pid" 2>/dev/null || true
        unset "$var"
    done
    if [ -n "${_SYNCPAIR_WATCHDOG_PID:-}" ]; then
        kill "$_SYNCPAIR_WATCHDOG_PID" 2>/dev/null || true
        wait "$_SYNCPAIR_WATCHDOG_PID" 2>/dev/null || true
        _SYNCPAIR_WATCHDOG_PID=
    fi
    return 0
}
