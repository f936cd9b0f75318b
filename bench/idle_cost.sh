#!/usr/bin/env bash
# Idle cost of the windowed application: it runs in the tray of a virtual desktop (Xvfb,
# trayer, a private session bus with a fake notification server, a fake home; see
# tests/smoke/desktop_session.sh), where its disk-activity monitor ticks on its own, while
# sample_process.py reads its CPU time and memory from /proc.
#
#   bench/idle_cost.sh [--host tray|none] [--app PATH] [sample_process.py options: --minutes 10 --interval 10 --warmup 30]
#
# Uses build/src/cli/orbelle (or the --app given) and build/tests/smoke/fake_notification_daemon
# (scripts/build makes both). The session lives in build/bench-idle/ and is removed afterwards.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=../tests/smoke/desktop_session.sh
source "$root/tests/smoke/desktop_session.sh"
app="$root/build/src/cli/orbelle"
notifier="$root/build/tests/smoke/fake_notification_daemon"

log() { printf 'idle_cost: %s\n' "$*" >&2; }
fail() {
    log "$*"
    exit 1
}

if [ "${1:-}" = "--inside" ]; then
    work="$2"
    host="$3"
    app="$4"
    shift 4
    desktop_defaults '"enabled":["packageCaches"],"autoCleanEnabled":false'
    desktop_start "$host" "$notifier"
    "${app_env[@]}" "$app" >"$work/app.out" 2>"$work/app.err" &
    app_pid=$!
    pids+=("$app_pid")
    log "application $app_pid on display $DISPLAY ($host)"
    python3 "$root/bench/sample_process.py" "$app_pid" "$@"
    kill -TERM "$app_pid"
    wait_for 10 eval '! running "$app_pid"' || fail "still running 10 s after SIGTERM"
    [ ! -s "$notifications" ] || log "notifications posted meanwhile: $(cat "$notifications")"
    exit 0
fi

host=tray
while [ $# -gt 0 ]; do
    case "$1" in
    --host) host="$2" ;;
    --app) app="$(realpath "$2")" ;;
    *) break ;;
    esac
    shift 2
done
[ -x "$app" ] && [ -x "$notifier" ] || fail "build first: scripts/build"
desktop_sandbox "$root/build/bench-idle" "idle-$host"
status=0
dbus-run-session --config-file="$work/bus.conf" -- "$0" --inside "$work" "$host" "$app" "$@" || status=$?
rm -rf "$work"
exit "$status"
