#!/usr/bin/env bash
# The display going away under the running program: its own X server (x11) or Wayland
# compositor (wayland) is stopped while the window shows. The toolkit then ends the process;
# it must exit within 5 s with the toolkit's status, by a normal exit and not by a signal
# (no crash, no core dump). Exits 77 (skipped) with the reason when the display server or
# Qt's wayland plugin is missing.
set -uo pipefail
program=$1
close_window=$2
kind=$3
work=$(mktemp -d)
chmod 700 "$work"
server=
trap '[ -n "$server" ] && kill $server 2>/dev/null; rm -rf "$work"' EXIT
printf '111aaaaaaaaaa\r\n222bbbbbbbbbb\r\n' >"$work/test2.txt"
export CODECOUNT_DRIVE_C=$work XDG_RUNTIME_DIR=$work
unset QT_QPA_PLATFORM WAYLAND_DISPLAY DISPLAY
# On this path the toolkit leaves its own objects to the system, and so do we: not leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

case $kind in
x11)
    command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 77; }
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
    server=$!
    for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    export DISPLAY=:$(cat "$work/display")
    "$program" 2>"$work/program.log" &
    pid=$!
    "$close_window" Form1 20 --wait-only || { kill $pid; echo "no window showed"; exit 1; }
    ;;
wayland)
    command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }
    ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
        { echo "skipped: qt6-wayland is not installed"; exit 77; }
    weston --backend=headless-backend.so --socket=codecount-test --idle-time=0 \
        >"$work/server.log" 2>&1 &
    server=$!
    for i in $(seq 100); do [ -S "$work/codecount-test" ] && break; sleep 0.05; done
    WAYLAND_DISPLAY=codecount-test QT_QPA_PLATFORM=wayland "$program" 2>"$work/program.log" &
    pid=$!
    # No window can be looked up from outside on Wayland: give the program time to map it.
    sleep 2
    ;;
*)
    echo "usage: display_loss_test.sh PROGRAM CLOSE_WINDOW x11|wayland" >&2; exit 2 ;;
esac

kill -0 $pid 2>/dev/null || { wait $pid; echo "codecount ended early: $?"; cat "$work/program.log"; exit 1; }
kill $server
wait $server 2>/dev/null
server=
for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
    kill -9 $pid; echo "codecount still ran 5 s after the display went away"; exit 1
fi
wait $pid
status=$?
cat "$work/program.log"
if [ $status -gt 128 ]; then
    echo "codecount died of signal $((status - 128)) when the $kind display went away"; exit 1
fi
if [ $status -eq 0 ]; then
    echo "codecount reported success although its display went away"; exit 1
fi
echo "codecount exited with status $status when the $kind display went away"
