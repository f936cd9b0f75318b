# A desktop session for the windowed application, sourced by the desktop smoke test and the
# idle-cost benchmark: a fresh folder holding a fake home, the XDG folders, a runtime folder,
# a temporary folder and the stored-values file; a private session bus (no service
# directories, so nothing real is ever activated); an X server on a free display, optionally
# trayer as the tray host, and a fake notification server that writes one line per Notify
# call (summary, tab, body) to $work/notifications.log.
#
# Use: desktop_sandbox PARENT NAME (sets $work), then run the rest of the script under
# `dbus-run-session --config-file="$work/bus.conf"`; there call desktop_start tray|none
# NOTIFIER (desktop_tray starts a tray host later), start the application with "${app_env[@]}" "$app", and leave the cleanup to the
# EXIT trap that desktop_start installs. Every process started here is recorded in $pids and
# ended by its own id. Bash only; the caller sets -euo pipefail and defines log and fail.

# Polls a command every 0.2 s for at most `seconds`; fails when it never succeeded.
wait_for() {
    local seconds="$1"
    shift
    local tries=$((seconds * 5))
    while ! "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.2
    done
}

# A child that ended but was not waited for yet is a zombie: not running.
running() {
    local state
    state="$(ps -o stat= -p "$1" 2>/dev/null)" || return 1
    [[ "$state" != Z* ]]
}

desktop_sandbox() {
    local parent="$1" name="$2"
    mkdir -p "$parent"
    work="$(mktemp -d "$parent/$name.XXXXXX")"
    mkdir -p "$work"/{home,config,data,cache,state,tmp,run}
    chmod 700 "$work/run"
    cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
}

# The stored values: welcome already seen, Turkish, no low-disk alert (the machine's real disk
# must not decide what is posted), and the given settings fields (JSON members) on top.
desktop_defaults() {
    local extra="$1"
    local settings='{"baseFolders":[],"protectedPaths":[],"activeDays":30,"duplicateMinMB":40,'
    settings+='"personalPolicyPermanent":false,"emptyTrashAfter":false,"notifyAuto":true,"notifyManual":false,'
    settings+='"lowDiskAlert":false,"lowDiskGB":15,'"$extra"'}'
    settings="${settings//\"/\\\"}"
    printf '{"OrbelleOnboarded.v2": true, "OrbelleLanguage": "tr", "OrbelleSettings.v2": "%s"}\n' "$settings" \
        >"$work/defaults.json"
}

desktop_stop() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}

# Every non-empty output file of the session, indented, on standard error.
desktop_show_output() {
    local f
    for f in "$work"/*.out "$work"/*.err; do
        [ -s "$f" ] || continue
        log "--- ${f##*/}"
        sed 's/^/    /' "$f" >&2
    done
}

# Starts trayer, the tray host, and waits for its panel.
desktop_tray() {
    trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.out" 2>&1 &
    pids+=($!)
    wait_for 20 sh -c 'xwininfo -root -tree | grep -q "\"panel\": (\"panel\" \"trayer\")"' ||
        fail "trayer did not show its panel"
}

# tray: with trayer as the tray host; anything else: none (the caller may start one later).
desktop_start() {
    local host="$1" notifier="$2"
    pids=()
    trap 'status=$?; [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || desktop_show_output; desktop_stop; exit "$status"' EXIT

    # The X server takes a display nobody uses and writes its number to descriptor 3.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    pids+=($!)
    wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"

    [ "$host" != tray ] || desktop_tray

    notifications="$work/notifications.log"
    : >"$notifications"
    "$notifier" "$notifications" >"$work/notifier.out" 2>"$work/notifier.err" &
    pids+=($!)
    wait_for 20 grep -qs '^ready$' "$work/notifier.out" || fail "the fake notification server did not start"

    # The application's environment: everything inside the sandbox, on the X11 platform.
    app_env=(env -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE -u XDG_CURRENT_DESKTOP -u LC_ALL -u LANGUAGE
        QT_QPA_PLATFORM=xcb
        HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
        XDG_CACHE_HOME="$work/cache" XDG_STATE_HOME="$work/state" XDG_RUNTIME_DIR="$work/run"
        TMPDIR="$work/tmp" ORBELLE_DEFAULTS="$work/defaults.json" LANG=C.UTF-8)
}
