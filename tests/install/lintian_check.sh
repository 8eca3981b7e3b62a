#!/usr/bin/env bash
# Builds the .deb and runs Debian's package checker on it: any error or warning fails the check,
# apart from the tags suppressed below.
set -euo pipefail
build_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tags that do not apply to this package, each with the reason why. None do today; keep it so.
suppressed=(
)

# The package's folders take the umask's mode; Debian wants them 0755.
(cd "$build_dir" && umask 022 && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/quillo96_*.deb)
options=(--fail-on error,warning)
[ ${#suppressed[@]} -eq 0 ] || options+=(--suppress-tags "$(IFS=,; echo "${suppressed[*]}")")
# Run as root, lintian says on stderr that it should not be; that concerns the check, not the
# package, and does not change its exit status.
lintian "${options[@]}" "$deb" || { echo "lintian found errors or warnings in $(basename "$deb")"; exit 1; }
echo "lintian: no error or warning in $(basename "$deb")"
