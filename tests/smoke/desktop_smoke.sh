#!/usr/bin/env bash
# Desktop smoke test of the windowed application on a real (virtual) X server.
#
#   desktop_smoke.sh tray|late|none ORBELLE FAKE_NOTIFICATION_DAEMON SANDBOX_PARENT
#
# In a desktop session of its own (desktop_session.sh), with trayer as the tray host, with
# trayer started 2 s after the application (a session whose autostart beats its panel), or
# with none, it seeds a fake home holding a 24 MB npm cache and stored values that turn the
# automatic clean of package caches on (never run yet), and checks that:
#   - the application is still running 10 s after its start;
#   - it posted exactly one notification, the automatic clean's, and the cache is gone while
#     the rest of the home is untouched;
#   - with a tray host its icon sits in the tray and no main window opened by itself; without
#     one the main window opened;
#   - a second launch exits 0 and the main window "Quillon" is mapped;
#   - SIGTERM ends the application with status 0 within 10 s, its lock file and socket gone;
#   - neither launch wrote anything to standard error;
#   - nothing named after the application appeared or changed in the real home,
#     configuration, runtime or temporary folders.
# The automatic clean waits while a build runs. When a compiler ran at any time between the
# launch and the notification (on a machine where others compile while the tests run), the
# automatic-clean checks are skipped, the rest still checked, and the test ends with status 77
# (ctest's SKIP) naming the compilers; where nothing compiles (CI) everything is checked.
# The sandbox is removed unless the test failed or ORBELLE_KEEP_SANDBOX is set.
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
host="$1" app="$2" notifier="$3"

log() { printf 'smoke[%s]: %s\n' "$host" "$*" >&2; }
skipped=77
fail() {
    log "FAIL: $*"
    exit 1
}

# ---------------------------------------------------------------------------------------------
# Outer part: the sandbox, the private bus, the verdict on the real folders.
if [ "$inside" = 0 ]; then
    parent="$4"
    case "$host" in tray | late | none) ;; *) fail "unknown tray host '$host' (tray, late or none)" ;; esac
    for tool in Xvfb xwininfo dbus-run-session dbus-daemon ps; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
    done
    [ "$host" = none ] || command -v trayer >/dev/null || fail "trayer is missing (scripts/setup installs it)"

    desktop_sandbox "$parent" "desktop-$host"

    # What the real folders hold under the application's names, before and after.
    real_home="${HOME:-/root}"
    real_tmp="${TMPDIR:-/tmp}"
    real_runtime="${XDG_RUNTIME_DIR:-}"
    footprint() {
        local places=("$real_home/.config" "$real_home/.local/share" "$real_home/.cache" "$real_home" "$real_tmp")
        [ -n "$real_runtime" ] && places+=("$real_runtime")
        for place in "${places[@]}"; do
            [ -d "$place" ] || continue
            # Folders by name only (a checkout of the project may be called so); files with
            # their size and time.
            find "$place" -maxdepth 2 \( -iname '*orbelle*' -o -iname '*venhollis*' -o -iname '*quillon*' \) \
                \( -type d -printf '%p/\n' -o -printf '%p %s %T@\n' \) 2>/dev/null || true
        done
        for place in "$real_home/.local/share/Trash" "$real_home/.npm"; do
            [ -d "$place" ] && find "$place" -maxdepth 2 -printf '%p %T@\n' 2>/dev/null
        done
        return 0
    }
    footprint | sort >"$work/footprint.before"

    status=0
    dbus-run-session --config-file="$work/bus.conf" -- "$0" --inside "$host" "$app" "$notifier" "$work" || status=$?

    footprint | sort >"$work/footprint.after"
    if ! diff "$work/footprint.before" "$work/footprint.after" >"$work/footprint.diff"; then
        log "FAIL: the run changed the real folders:"
        cat "$work/footprint.diff" >&2
        status=1
    fi
    if { [ "$status" -eq 0 ] || [ "$status" -eq "$skipped" ]; } && [ -z "${ORBELLE_KEEP_SANDBOX:-}" ]; then
        rm -rf "$work"
    else
        log "sandbox kept: $work"
    fi
    [ "$status" -ne 0 ] || log "passed"
    exit "$status"
fi

# ---------------------------------------------------------------------------------------------
# Inner part, on the private bus.
work="$4"
home="$work/home"

# The fake home: a package cache the automatic clean may remove, and a document and a git
# repository it must not touch.
cache="$home/.npm/_cacache"
mkdir -p "$cache/content-v2/sha512/ab" "$cache/index-v5/cd" "$home/Documents" "$home/Projects/site/.git"
head -c 12000000 /dev/zero >"$cache/content-v2/sha512/ab/one"
head -c 12000000 /dev/zero >"$cache/content-v2/sha512/ab/two"
echo '{"key":"make-fetch-happen:request-cache"}' >"$cache/index-v5/cd/entry"
echo "Kira sözleşmesi" >"$home/Documents/sözleşme.txt"
echo "ref: refs/heads/main" >"$home/Projects/site/.git/HEAD"
kept() { (cd "$home" && find . -path ./.npm -prune -o -type f -printf '%p %s\n' | sort); }
kept >"$work/kept.before"

desktop_defaults '"enabled":["packageCaches"],"autoCleanEnabled":true,"autoIntervalHours":24,"autoCategories":["packageCaches"]'
desktop_start "$host" "$notifier"
log "display $DISPLAY"

# Window ids of the mapped top-level windows named "Quillon".
mapped_main_windows() {
    local id
    for id in $(xwininfo -root -tree | awk '$2 == "\"Quillon\":" { print $1 }'); do
        if xwininfo -id "$id" | grep -q 'Map State: IsViewable'; then echo "$id"; fi
    done
    return 0
}
main_window_mapped() { [ -n "$(mapped_main_windows)" ]; }
# Whether trayer's panel holds a window of the application (its embedded tray icon).
icon_in_tray() {
    xwininfo -root -tree | awk -v instance="(\"${app##*/}\" " '
        index($0, "\"panel\": (\"panel\" \"trayer\")") { inside = 1; depth = match($0, /[^ ]/); next }
        inside && match($0, /[^ ]/) <= depth { inside = 0 }
        inside && index($0, instance) { found = 1 }
        END { exit !found }'
}

# The process names the running-build probe counts as a build (Scanner::compilerProcessNames,
# a test keeps the two lists equal), plus anything named like xcodebuild. Builds seen from
# just before the launch until the notification are collected in $builds_seen.
compiler_processes=(clang cc1 cc1plus cc1obj rustc javac swift-frontend compile)
builds_seen=""
note_builds() {
    local running name
    running=" $(ps -eo comm= | tr '\n' ' ') "
    for name in "${compiler_processes[@]}"; do
        [[ "$running" == *" $name "* ]] || continue
        [[ " $builds_seen " == *" $name "* ]] || builds_seen+="${builds_seen:+ }$name"
    done
    if [[ "$running" == *xcodebuild* && " $builds_seen " != *" xcodebuild "* ]]; then
        builds_seen+="${builds_seen:+ }xcodebuild"
    fi
    return 0
}

note_builds
started=$SECONDS
"${app_env[@]}" "$app" >"$work/first.out" 2>"$work/first.err" &
first=$!
pids+=("$first")
if [ "$host" = late ]; then
    sleep 2
    desktop_tray
fi

remaining=$((10 - (SECONDS - started)))
while [ "$remaining" -gt 0 ]; do
    note_builds
    sleep 1
    remaining=$((remaining - 1))
done
running "$first" || fail "the application is not running 10 s after its start"
log "running after 10 s"

# The automatic clean runs a few seconds after the start; on a busy machine the scan of the
# fake home may take longer, so wait for its notification a while, then make sure no other
# follows.
clean_checked=1
deadline=$((SECONDS + 50))
until test -s "$notifications" || [ "$SECONDS" -ge "$deadline" ]; do
    note_builds
    sleep 0.5
done
if ! test -s "$notifications"; then
    [ -n "$builds_seen" ] || fail "no notification within $((SECONDS - started)) s of the start"
    clean_checked=0
    log "no notification while builds ran ($builds_seen): the automatic-clean checks are skipped"
fi
if [ "$clean_checked" = 1 ]; then
    sleep 2
    count="$(wc -l <"$notifications")"
    [ "$count" -eq 1 ] || fail "expected one notification, got $count: $(cat "$notifications")"
    summary="$(cut -f1 "$notifications")"
    body="$(cut -f2- "$notifications")"
    [ "$summary" = "Quillon · Otomatik temizlik" ] || fail "notification title '$summary'"
    [[ "$body" =~ ^([0-9.,]+|Sıfır)\ (KB|MB|GB)\ yer\ açıldı\.$ ]] || fail "notification body '$body'"
    log "notified: $summary / $body"
    [ ! -e "$cache" ] || fail "the automatic clean left the npm cache"
fi
kept >"$work/kept.after"
diff "$work/kept.before" "$work/kept.after" >&2 || fail "the automatic clean touched files outside the cache"

if [ "$host" != none ]; then
    icon_in_tray || fail "no icon of the application in the tray"
    ! main_window_mapped || fail "with a tray host the main window opened by itself"
else
    main_window_mapped || fail "without a tray host the main window did not open"
fi

# A second launch hands over to the first and ends; the first shows its main window.
second=0
timeout 30 "${app_env[@]}" "$app" >"$work/second.out" 2>"$work/second.err" || second=$?
[ "$second" -eq 0 ] || fail "the second launch exited with status $second"
wait_for 10 main_window_mapped || fail "no mapped \"Quillon\" window after the second launch"
running "$first" || fail "the first instance ended after the second launch"
# Without the automatic-clean check its notification may still come late; nothing else may.
others="$(grep -vc '^Quillon · Otomatik temizlik' "$notifications")" || true
[ "$(wc -l <"$notifications")" -eq 1 ] || { [ "$clean_checked" = 0 ] && [ "$others" -eq 0 ]; } ||
    fail "more notifications after the second launch: $(cat "$notifications")"
log "second launch handed over, main window mapped"

# SIGTERM: a clean exit within 10 s, lock and socket removed.
kill -TERM "$first"
wait_for 10 eval '! running "$first"' || fail "still running 10 s after SIGTERM"
code=0
wait "$first" || code=$?
[ "$code" -eq 0 ] || fail "exit status $code after SIGTERM"
leftovers="$(find "$work/run" -maxdepth 1 -name 'com.venhollis.orbelle*')"
[ -z "$leftovers" ] || fail "left behind after SIGTERM: $leftovers"
log "SIGTERM: exit 0, lock and socket gone"

# Qt reports misuse (a timer started from another thread, a broken connection, a widget
# painted outside its paint event...) on standard error; the application prints nothing
# there on its own.
for launch in first second; do
    [ ! -s "$work/$launch.err" ] || fail "the $launch launch wrote to standard error"
done
if [ "$clean_checked" = 0 ]; then
    log "SKIPPED: the automatic clean waited for the builds running here ($builds_seen); everything else passed"
    exit "$skipped"
fi
