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
    share/doc/codecount/changelog.gz share/bash-completion/completions/codecount; do
    [ -f "$work/usr/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
desktop-file-validate "$work/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$work/usr/share/metainfo/$id.metainfo.xml"
appstream-util validate-relax --nonet "$work/usr/share/metainfo/$id.metainfo.xml"
# The manual page renders without a warning.
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -l \
    "$work/usr/share/man/man1/codecount.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "codecount(1): $warnings" >&2; exit 1; }
# It has the sections a command's page needs, the options among them.
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$work/usr/share/man/man1/codecount.1.gz" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES; do
    grep -qx "$section" <<<"$page" || { echo "codecount(1) has no $section section" >&2; exit 1; }
done
for option in --count --help --version; do
    grep -q -- "$option" <<<"$page" || { echo "codecount(1) does not describe $option" >&2; exit 1; }
done

# The bash completion completes the options, and nothing after --count.
complete_words() {
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _codecount
             printf "%s\n" "${COMPREPLY[@]}"' _ "$work/usr/share/bash-completion/completions/codecount" "$@"
}
[ "$(complete_words codecount --c)" = "--count" ] || { echo "completion of --c" >&2; exit 1; }
[ "$(complete_words codecount --v)" = "--version" ] || { echo "completion of --v" >&2; exit 1; }
[ -z "$(complete_words codecount --count '')" ] || { echo "completion after --count" >&2; exit 1; }

(cd "$build" && cpack -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/codecount_*.deb)
dpkg-deb --field "$deb" Depends Recommends
# No error and no warning, pedantic tags included. What lintian still says is information:
# - binary-has-unneeded-section .comment: the compiler's version note, which CPack's plain
#   strip keeps; it costs a few dozen bytes and nothing at run time.
lintian --pedantic --fail-on error,warning --display-info "$deb" | tee "$work/lintian.log"

"$(dirname "$0")/smoke_test.sh" "$work/usr/bin/codecount" "$close_window"
echo "the installed codecount started and closed with exit code 0"
