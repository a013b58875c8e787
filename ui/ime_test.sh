#!/usr/bin/env bash
# Runs the input method test in a session of its own: Xvfb, a D-Bus session bus and the
# input method framework (ibus or fcitx5) with its Hangul engine. Exits 77 (skipped) with the
# reason when the framework cannot run.
set -uo pipefail
framework=$1
test_binary=$2
skip() { echo "skipped: $*"; exit 77; }
for tool in xvfb-run dbus-launch xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
case $framework in
ibus)
    for tool in ibus-daemon ibus; do command -v "$tool" >/dev/null || skip "$tool is not installed"; done
    [ -e /usr/share/ibus/component/hangul.xml ] || skip "ibus-hangul is not installed"
    ;;
fcitx5)
    command -v fcitx5 >/dev/null || skip "fcitx5 is not installed"
    [ -e /usr/share/fcitx5/inputmethod/hangul.conf ] || skip "fcitx5-hangul is not installed"
    ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so \
        >/dev/null 2>&1 || skip "fcitx5-frontend-qt6 is not installed"
    ;;
*)
    echo "usage: ime_test.sh ibus|fcitx5 TEST_BINARY" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM
export IME_TEST_FRAMEWORK=$framework WORK=$work
exec xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    # The profile is set before the bus starts: a fcitx5 that the bus starts on demand (when
    # fcitx5-remote asks before the daemon has its name) must read the same one.
    export XDG_CONFIG_HOME=$WORK/config
    eval "$(dbus-launch --sh-syntax)"
    if [ "$IME_TEST_FRAMEWORK" = ibus ]; then
        trap "kill $DBUS_SESSION_BUS_PID 2>/dev/null; ibus exit 2>/dev/null" EXIT
        export QT_IM_MODULE=ibus XMODIFIERS=@im=ibus
        ibus-daemon --daemonize --replace --xim --panel=disable
        for i in $(seq 100); do ibus list-engine >/dev/null 2>&1 && break; sleep 0.1; done
        ibus engine hangul || { echo "skipped: ibus did not start its Hangul engine"; exit 77; }
    else
        # A profile of its own: US keyboard, then Hangul, switched by the trigger key.
        mkdir -p "$XDG_CONFIG_HOME/fcitx5"
        printf "%s\n" "[Groups/0]" "Name=Default" "Default Layout=us" "DefaultIM=hangul" \
            "[Groups/0/Items/0]" "Name=keyboard-us" "Layout=" \
            "[Groups/0/Items/1]" "Name=hangul" "Layout=" \
            "[GroupOrder]" "0=Default" >"$XDG_CONFIG_HOME/fcitx5/profile"
        fcitx5 -d \
            >"$WORK/fcitx5.log" 2>&1
        trap "kill $DBUS_SESSION_BUS_PID 2>/dev/null; pkill -x fcitx5" EXIT
        for i in $(seq 100); do fcitx5-remote >/dev/null 2>&1 && break; sleep 0.1; done
        fcitx5-remote >/dev/null 2>&1 || { echo "skipped: fcitx5 did not start"; cat "$WORK/fcitx5.log"; exit 77; }
        export QT_IM_MODULE=fcitx XMODIFIERS=@im=fcitx
    fi
    "$1"
' ime "$test_binary"
