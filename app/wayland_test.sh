#!/usr/bin/env bash
# The program on a Wayland session: a headless weston compositor, Qt's wayland platform.
# It must come up and keep running with no platform error until it is stopped. Exits 77
# (skipped) with the reason when weston or Qt's wayland plugin is missing.
set -uo pipefail
program=$1
command -v weston >/dev/null || { echo "skipped: weston is not installed"; exit 77; }
ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "skipped: qt6-wayland is not installed"; exit 77; }
work=$(mktemp -d)
chmod 700 "$work"
export XDG_RUNTIME_DIR=$work
weston --backend=headless-backend.so --socket=codecount-test --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
trap 'kill $weston 2>/dev/null; rm -rf "$work"' EXIT
for i in $(seq 100); do [ -S "$work/codecount-test" ] && break; sleep 0.05; done

mkdir -p "$work/drive"
printf '111aaaaaaaaaa\r\n' >"$work/drive/test2.txt"
CODECOUNT_DRIVE_C=$work/drive WAYLAND_DISPLAY=codecount-test QT_QPA_PLATFORM=wayland \
    "$program" 2>"$work/codecount.log" &
pid=$!
sleep 3
if ! kill -0 $pid 2>/dev/null; then
    wait $pid; echo "codecount ended early with exit code $?"; cat "$work/codecount.log"; exit 1
fi
kill $pid; wait $pid 2>/dev/null
if grep -iE 'could not|failed|error' "$work/codecount.log"; then exit 1; fi
echo "codecount ran on Wayland"
