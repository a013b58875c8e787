#!/usr/bin/env bash
# The set-up's wait for apt's locks: while another process holds them, it says once that it
# waits, goes on when they are free, and stops with a message when they stay held too long.
# Holds the real locks for a few seconds, so it needs root (skipped otherwise, status 77).
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "needs root to hold apt's locks"; exit 77; }
source scripts/lib/packages.sh
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# hold SECONDS: another "package manager" holding dpkg's and apt's locks (fcntl, as apt
# takes them) for SECONDS; returns once they are held.
hold() {
    python3 - "$1" /var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock \
        >"$work/held" <<'PY' &
import fcntl, sys, time
locks = []
for path in sys.argv[2:]:
    f = open(path, "a")
    fcntl.lockf(f, fcntl.LOCK_EX)
    locks.append(f)
print("held", flush=True)
time.sleep(float(sys.argv[1]))
PY
    until grep -q held "$work/held" 2>/dev/null; do sleep 0.1; done
}
fail() { echo "FAIL: $*" >&2; cat "$work/out" >&2; exit 1; }

# Freed after a few seconds: it waits, says so once, and the command then runs.
hold 4
status=0
CODECOUNT_APT_LOCK_SECONDS=60 codecount_apt apt-get check -qq >"$work/out" 2>&1 || status=$?
wait
[ "$status" -eq 0 ] || fail "apt-get check failed after the lock was freed ($status)"
[ "$(grep -c '^Waiting up to 60 s for another package manager to finish: Could not get lock' "$work/out")" -eq 1 ] ||
    fail "no single line saying that it waits"

# Held longer than the set-up waits: it gives up with a message saying why.
hold 30
status=0
CODECOUNT_APT_LOCK_SECONDS=2 codecount_install_packages codecount-no-such-package >"$work/out" 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "status $status, expected 1"
grep -q '^Waiting up to 2 s for another package manager' "$work/out" || fail "no line saying that it waits"
grep -q "^error: another package manager kept apt's lock for 2 s; run this again once it is done$" "$work/out" ||
    fail "no message saying why it stopped"
echo "the set-up waits for apt's locks and says so"
