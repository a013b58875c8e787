#!/usr/bin/env bash
# End to end: the real program on a fixture drive under Xvfb. It must open its window
# "Form1" with no error box, give it the program's icon, close when the window system asks,
# and exit with 0.
set -euo pipefail
program=$1
close_window=$2
drive=$(mktemp -d)
trap 'rm -rf "$drive"' EXIT
printf '111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n111cccccccccc\r\n' >"$drive/test2.txt"

export CODECOUNT_DRIVE_C=$drive
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    "$1" & pid=$!
    "$2" Form1 20 --with-icon || { kill $pid; exit 1; }
    wait $pid
' smoke "$program" "$close_window"
echo "codecount closed with exit code 0"
