#!/usr/bin/env bash
# The launcher's startup notification, end to end under Xvfb: the desktop entry asks for it
# (StartupNotify=true), and each way the program can start ends the launcher's sequence: at
# the first window that shows (the main form, or an error box before it), or when it exits
# without one. Started with no sequence, it starts as usual and ends none.
set -uo pipefail
program=$1
probe=$2
entry=$3
grep -qx 'StartupNotify=true' "$entry" ||
    { echo "FAIL: $entry does not ask the launcher for a startup notification"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
mkdir "$work/drive" "$work/empty"
printf '111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n' >"$work/drive/test2.txt"

# name | environment | probe mode | the program's arguments | what it must print
rows=(
    "window shows|CODECOUNT_DRIVE_C=$work/drive|--shown||"
    "data file missing: its error box shows first|CODECOUNT_DRIVE_C=$work/empty|--shown||"
    "unusable code page: the start-up error box|CODECOUNT_DRIVE_C=$work/drive CODECOUNT_CODEPAGE=77777|--shown||"
    "version, no window|CODECOUNT_DRIVE_C=$work/drive|--exits|--version|exit status 0"
    "command-line mistake, no window|CODECOUNT_DRIVE_C=$work/drive|--exits|--no-such-option|exit status 2"
    "counts, no window|CODECOUNT_DRIVE_C=$work/drive|--exits|--count 111|exit status 0"
    "no startup sequence: starts, ends none|CODECOUNT_DRIVE_C=$work/drive|--none||"
)
export XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM DESKTOP_STARTUP_ID
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    probe=$1 program=$2; shift 2
    failed=0
    for row in "$@"; do
        IFS="|" read -r name environment mode arguments expected <<<"$row"
        # shellcheck disable=SC2086
        output=$(env $environment "$probe" "$mode" 10 "$program" $arguments 2>&1)
        status=$?
        if [ $status -ne 0 ] || { [ -n "$expected" ] && ! grep -qx "$expected" <<<"$output"; }; then
            echo "FAIL: $name"
            sed "s/^/    /" <<<"$output"
            failed=1
        else
            echo "ok: $name"
        fi
    done
    exit $failed
' startup "$probe" "$program" "${rows[@]}"
