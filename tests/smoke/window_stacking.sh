#!/usr/bin/env bash
# Which window is in front, read from a real (virtual) X server.
#
#   window_stacking.sh welcome|relaunch ORBELLE FAKE_NOTIFICATION_DAEMON SANDBOX_PARENT
#
# In a desktop session of its own (desktop_session.sh) without a tray host, so the main window
# opens by itself once the tray wait is over:
#   welcome:  a first start (welcome not seen yet): the welcome window, shown before the main
#             window opens, still stands above it once both are mapped;
#   relaunch: the start after a language change ("--ana-pencere --ayarlar=2"): the settings
#             window stands above the main window.
# There is no window manager, so the X server's own stacking is the truth: `xwininfo -root
# -children` lists the top-level windows top to bottom (it reverses the server's
# bottom-to-top order). The test waits for the order it
# asserts (bounded), never for a fixed time. The sandbox is removed unless the test failed or
# ORBELLE_KEEP_SANDBOX is set.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=desktop_session.sh
source "$here/desktop_session.sh"

if [ "${1:-}" = "--inside" ]; then
    inside=1
    shift
else
    inside=0
fi
case="$1" app="$2" notifier="$3"

log() { printf 'stacking[%s]: %s\n' "$case" "$*" >&2; }
fail() {
    log "FAIL: $*"
    exit 1
}

if [ "$inside" = 0 ]; then
    parent="$4"
    case "$case" in welcome | relaunch) ;; *) fail "unknown case '$case' (welcome or relaunch)" ;; esac
    for tool in Xvfb xwininfo dbus-run-session dbus-daemon ps; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
    done
    desktop_sandbox "$parent" "stacking-$case"
    status=0
    dbus-run-session --config-file="$work/bus.conf" -- "$0" --inside "$case" "$app" "$notifier" "$work" || status=$?
    if [ "$status" -eq 0 ] && [ -z "${ORBELLE_KEEP_SANDBOX:-}" ]; then
        rm -rf "$work"
    else
        log "sandbox kept: $work"
    fi
    [ "$status" -ne 0 ] || log "passed"
    exit "$status"
fi

work="$4"
desktop_defaults '"enabled":[]'
args=()
if [ "$case" = welcome ]; then
    sed -i 's/"OrbelleOnboarded.v2": true/"OrbelleOnboarded.v2": false/' "$work/defaults.json"
    upper="Quillon'a hoş geldin"
else
    args=(--ana-pencere --ayarlar=2)
    upper="Ayarlar"
fi
lower="Quillon"
desktop_start none "$notifier"
log "display $DISPLAY"

# The position, counted from the top, of the mapped top-level window titled exactly $1;
# nothing when there is none.
position() {
    local title="\"$1\":" n=0 id
    while read -r id rest; do
        n=$((n + 1))
        [[ "$rest" == "$title"* ]] || continue
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then
            echo "$n"
            return 0
        fi
    done < <(xwininfo -root -children | grep -E '^ +0x[0-9a-f]+ ')
    return 0
}
upper_above_lower() {
    local up low
    up="$(position "$upper")" low="$(position "$lower")"
    [ -n "$up" ] && [ -n "$low" ] && [ "$up" -lt "$low" ]
}
both_mapped() { [ -n "$(position "$upper")" ] && [ -n "$(position "$lower")" ]; }

"${app_env[@]}" "$app" "${args[@]}" >"$work/app.out" 2>"$work/app.err" &
first=$!
pids+=("$first")

# The main window opens after the tray wait (a few seconds) on a first start; on a busy
# machine everything may take longer.
wait_for 60 both_mapped || fail "\"$upper\" and \"$lower\" were not both mapped"
if ! wait_for 20 upper_above_lower; then
    xwininfo -root -children >&2
    fail "\"$upper\" stays beneath \"$lower\""
fi
running "$first" || fail "the application ended"
log "\"$upper\" stands above \"$lower\""
[ ! -s "$work/app.err" ] || fail "the application wrote to standard error"
