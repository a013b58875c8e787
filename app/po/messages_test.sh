#!/usr/bin/env bash
# The command line's catalogues: the template holds every text the sources mark, and each
# language translates every one of them, none fuzzy, in a catalogue msgfmt takes.
set -euo pipefail
version=$1
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$here/make_pot.sh" "$work/codecount.pot" "$version"
# The creation date is the only line that changes with every run.
if ! diff <(grep -v '^"POT-Creation-Date:' "$here/codecount.pot") \
    <(grep -v '^"POT-Creation-Date:' "$work/codecount.pot"); then
    echo "po/codecount.pot is not current: run the build's codecount_pot target, then msgmerge" >&2
    exit 1
fi
for po in "$here"/*.po; do
    statistics=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1)
    msgcmp "$po" "$here/codecount.pot"
    if ! grep -qE '^[0-9]+ translated messages?\.$' <<<"$statistics"; then
        echo "$(basename "$po"): $statistics" >&2
        exit 1
    fi
    echo "$(basename "$po"): $statistics"
done
