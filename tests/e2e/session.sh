# Sourced by the end-to-end tests with the program and the artifacts folder as "$@": runs the
# test again inside a virtual X server, then gives it a fresh home, settings folder and working
# folder, all removed at the end, and stops the program if it still runs.
binary=$(realpath "$1")
artifacts=$2
mkdir -p "$artifacts"

if [ -z "${QUILLO_E2E_INSIDE_X:-}" ]; then
    export QUILLO_E2E_INSIDE_X=1
    exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi

work=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$work/run" "$TMPDIR"
cd "$work/run"
unset QT_QPA_PLATFORM
settings="$XDG_CONFIG_HOME/Quillo 96/Quillo 96.ini"
# The default "diary.mdb" lives in the per-user data folder, not in the working folder.
diary="$XDG_DATA_HOME/Quillo 96/diary.mdb"
