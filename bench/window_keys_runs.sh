#!/usr/bin/env bash
# The runs of bench/window_keys that scripts/bench prints, on an X display (under xvfb-run):
#     bench/window_keys_runs.sh RUNS FOLDER
# FOLDER holds drive C folders (one, line100, lines100, line1024, lines1024, each with its
# test2.txt). Prints one line per run: the folder, how it ran, and window_keys's JSON (empty
# when the run failed).
set -uo pipefail
cd "$(dirname "$0")/.." || exit

# run FOLDER HOW [--at-paint] KEY...: codecount on that drive C. The line is printed whole
# once the run is over, as the accessibility registry writes to the same output.
run() {
    local drive=$1 how=$2 options=() result
    shift 2
    if [ "${1:-}" = --at-paint ]; then
        options=(--at-paint)
        shift
    fi
    result=$(CODECOUNT_DRIVE_C=$keys/$drive build/bench/window_keys --accept-box codecount \
        "${options[@]}" build/codecount "$@")
    echo "$drive $how $result"
}

keys=$2
if [ "$1" = --reader ]; then
    # In a session bus of its own, whose accessibility bus says a screen reader runs, as the
    # widget tests turn one on: Qt follows IsEnabled, and the variable makes sure.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    run one reader
    run lines1024 reader ctrl+a Delete ctrl+z
    exit
fi

for _ in $(seq "$1"); do
    # Each file once idle: Ctrl+End, a keystroke, BackSpace and its undo; then Ctrl+End
    # straight after the window shows, in a start of its own.
    run one idle ctrl+End x BackSpace ctrl+z
    for drive in line100 lines100 line1024 lines1024; do
        run "$drive" idle ctrl+End x BackSpace ctrl+z
        run "$drive" at-paint --at-paint ctrl+End
    done
    # Selecting all and deleting it, with the bus off and on.
    run lines1024 plain ctrl+a Delete ctrl+z
    dbus-run-session -- bench/window_keys_runs.sh --reader "$keys"
done
