#!/usr/bin/env bash
# Writes the template of the command line's texts, po/codecount.pot, from the sources: every
# text marked with Tr(). The build's codecount_pot target runs it into the source tree, and
# messages_test into a temporary file, to see that the template is current.
set -euo pipefail
output=$1
version=$2
cd "$(dirname "$0")/.."
xgettext --language=C++ --keyword=Tr --from-code=UTF-8 --package-name=codecount \
    --package-version="$version" --msgid-bugs-address=dev@codecount.invalid \
    --add-comments=TRANSLATORS: --sort-by-file --add-location=file \
    -o "$output" main.cpp CommandLine.cpp
