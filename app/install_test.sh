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
for file in bin/codecount share/man/man1/codecount.1.gz share/man/ko/man1/codecount.1.gz \
    share/locale/ko/LC_MESSAGES/codecount.mo share/applications/$id.desktop \
    share/metainfo/$id.metainfo.xml share/icons/hicolor/scalable/apps/$id.svg \
    share/icons/hicolor/48x48/apps/$id.png share/doc/codecount/copyright \
    share/doc/codecount/changelog.gz share/bash-completion/completions/codecount; do
    [ -f "$work/usr/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
desktop-file-validate "$work/usr/share/applications/$id.desktop"
appstreamcli validate --no-net --pedantic "$work/usr/share/metainfo/$id.metainfo.xml"
appstream-util validate-relax --nonet "$work/usr/share/metainfo/$id.metainfo.xml"
# The manual pages, English and Korean, render without a warning and have the sections a
# command's page needs, the options among them.
check_page() {
    local page=$1 locale=$2 sections=$3 warnings text section option
    warnings=$(LC_ALL=$locale MANROFFSEQ='' MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
    text=$(LC_ALL=$locale MANWIDTH=80 man -l "$page" 2>/dev/null)
    while IFS= read -r section; do
        grep -qx "$section" <<<"$text" || { echo "$page has no $section section" >&2; exit 1; }
    done <<<"$sections"
    for option in --count --help --version; do
        grep -q -- "$option" <<<"$text" || { echo "$page does not describe $option" >&2; exit 1; }
    done
}
check_page "$work/usr/share/man/man1/codecount.1.gz" C.UTF-8 \
    "$(printf '%s\n' NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES 'EXIT STATUS' EXAMPLES)"
check_page "$work/usr/share/man/ko/man1/codecount.1.gz" ko_KR.UTF-8 \
    "$(printf '%s\n' 이름 개요 설명 옵션 환경 파일 '종료 상태' 예)"
# man finds the Korean page for a Korean user.
MANPATH="$work/usr/share/man" LC_ALL=ko_KR.UTF-8 MANWIDTH=80 man codecount 2>/dev/null | grep -qx '이름' ||
    { echo "man -L ko does not find the Korean codecount(1)" >&2; exit 1; }

# The installed program finds its catalogue beside it.
help=$(LANGUAGE=ko LANG=ko_KR.UTF-8 "$work/usr/bin/codecount" --help)
grep -q '^사용법: codecount' <<<"$help" || { echo "the installed codecount --help is not Korean" >&2; exit 1; }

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
