#!/usr/bin/env bash
# Runs the input method test in a session of its own: Xvfb, a D-Bus session bus and
# ibus-daemon with the Hangul engine. Exits 77 (skipped) with the reason when ibus cannot run.
set -uo pipefail
test_binary=$1
for tool in xvfb-run dbus-launch ibus-daemon ibus xdotool; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -e /usr/share/ibus/component/hangul.xml ] || { echo "skipped: ibus-hangul is not installed"; exit 77; }

unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    eval "$(dbus-launch --sh-syntax)"
    trap "kill $DBUS_SESSION_BUS_PID 2>/dev/null; ibus exit 2>/dev/null" EXIT
    export QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
    ibus-daemon --daemonize --replace --xim --panel=disable
    for i in $(seq 100); do ibus list-engine >/dev/null 2>&1 && break; sleep 0.1; done
    ibus engine hangul || { echo "skipped: ibus did not start its Hangul engine"; exit 77; }
    "$1"
' ime "$test_binary"
