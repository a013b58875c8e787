#!/usr/bin/env bash
# The installed program: validates the desktop entry and the AppStream data, builds the
# Debian package and checks it with lintian, then installs into a temporary prefix and starts
# the installed program under Xvfb, closing it through the window system.
set -euo pipefail
build=$1
close_window=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/usr" >/dev/null
id=org.codecount.codecount
for file in bin/codecount share/man/man1/codecount.1.gz share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/48x48/apps/$id.png share/doc/codecount/copyright \
    share/doc/codecount/changelog.gz; do
    [ -f "$work/usr/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
desktop-file-validate "$work/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$work/usr/share/metainfo/$id.metainfo.xml"
appstream-util validate-relax --nonet "$work/usr/share/metainfo/$id.metainfo.xml"
# The manual page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l \
    "$work/usr/share/man/man1/codecount.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "codecount(1): $warnings" >&2; exit 1; }

(cd "$build" && cpack -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/codecount_*.deb)
dpkg-deb --field "$deb" Depends Recommends
# No error and no warning, pedantic tags included. What lintian still says is information:
# - binary-has-unneeded-section .comment: the compiler's version note, which CPack's plain
#   strip keeps; it costs a few dozen bytes and nothing at run time.
lintian --pedantic --fail-on error,warning --display-info "$deb" | tee "$work/lintian.log"

"$(dirname "$0")/smoke_test.sh" "$work/usr/bin/codecount" "$close_window"
echo "the installed codecount started and closed with exit code 0"
