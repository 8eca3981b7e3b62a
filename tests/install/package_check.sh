#!/usr/bin/env bash
# Installs the program into a folder, validates its desktop file and AppStream metainfo, builds
# the .deb and checks its control file and contents.
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/root" >/dev/null
for path in bin/quillo96 share/applications/org.quillo96.Quillo96.desktop \
            share/metainfo/org.quillo96.Quillo96.metainfo.xml \
            share/icons/hicolor/scalable/apps/quillo96.svg \
            share/icons/hicolor/48x48/apps/quillo96.png share/icons/hicolor/256x256/apps/quillo96.png \
            share/man/man1/quillo96.1.gz share/doc/quillo96/copyright share/doc/quillo96/changelog.gz; do
    [ -e "$work/root/$path" ] || { echo "not installed: $path"; exit 1; }
done
file "$work/root/share/icons/hicolor/256x256/apps/quillo96.png" | grep -q '256 x 256' ||
    { echo "the 256 pixel icon has the wrong size"; exit 1; }
desktop-file-validate "$work/root/share/applications/org.quillo96.Quillo96.desktop"
appstreamcli validate --no-net "$work/root/share/metainfo/org.quillo96.Quillo96.metainfo.xml"

# The package's folders take the umask's mode; Debian wants them 0755.
(cd "$build_dir" && umask 022 && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/quillo96_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in libqt6widgets6 libqt6sql6 libsodium23 libsqlite3-0 libqt6sql6-sqlite fonts-liberation libhunspell-1.7-0; do
    echo "$depends" | grep -q "$needed" || { echo "the package does not depend on $needed"; exit 1; }
done
# Spelling needs a dictionary, which the person may choose: one is recommended.
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "hunspell-en-us | hunspell-dictionary" ] ||
    { echo "the package recommends \"$recommends\", not a Hunspell dictionary"; exit 1; }
# The metainfo shows a screenshot and lists the release being packaged.
metainfo=$work/root/share/metainfo/org.quillo96.Quillo96.metainfo.xml
grep -q '<screenshot type="default">' "$metainfo" || { echo "the metainfo has no screenshot"; exit 1; }
grep -q "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$metainfo" ||
    { echo "the metainfo does not list the release being packaged"; exit 1; }
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/quillo96 ./usr/share/applications/org.quillo96.Quillo96.desktop \
            ./usr/share/metainfo/org.quillo96.Quillo96.metainfo.xml ./usr/share/icons/hicolor/scalable/apps/quillo96.svg \
            ./usr/share/man/man1/quillo96.1.gz ./usr/share/doc/quillo96/copyright ./usr/share/doc/quillo96/changelog.gz; do
    echo "$contents" | grep -q " $path\$" || { echo "the package lacks $path"; exit 1; }
done
echo "package check: passed ($(basename "$deb"))"
