# shellcheck shell=bash
# The program on a virtual display: the display, the program's window, typing into it.
# Sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# Starts a virtual display of SIZE (such as 1280x720) for the rest of the script and
# exports DISPLAY.
start_virtual_display() {
    local displayfile pid
    displayfile=$(mktemp)
    Xvfb -displayfd 4 -screen 0 "$1x24" -nolisten tcp 4>"$displayfile" >/dev/null 2>&1 &
    pid=$!
    # Waited for: a server still ending removes its socket, which by then may be the one
    # of the next test's server on the same display number.
    at_exit "kill $pid 2>/dev/null; wait_for_exit $pid 5"
    wait_until 10 test -s "$displayfile" || die "the virtual display did not start"
    export DISPLAY=:$(head -1 "$displayfile")
    rm -f "$displayfile"
}

# Prints the id of the program's window once it is on screen; fails when the process PID
# ends first or nothing comes within 30 seconds.
wait_for_window() {
    local window
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^Ensayos$' 2>/dev/null | head -1 || true)
        if [[ -n $window ]]; then
            echo "$window"
            return 0
        fi
        alive "$1" || return 1
        sleep 0.1
    done
    return 1
}

# start_program WORK COMMAND [ARGUMENTS...]: starts the program, COMMAND (which may be
# `env NAME=VALUE... PROGRAM`), from the folder WORK, its output in WORK/program.out and
# its message boxes in WORK/messages.log (ENSAYOS_MESSAGE_LOG); sets `app` to its pid.
start_program() {
    local work=$1
    shift
    : >"$work/messages.log"
    (cd "$work" && ENSAYOS_MESSAGE_LOG=$work/messages.log exec "$@") >"$work/program.out" 2>&1 &
    app=$!
}

# await_window WORK [LOG...]: sets `window` to the window of the program that
# start_program started from WORK once it is on screen. When none comes, fails saying
# why: how the program ended, or that it still runs; what it wrote; the message boxes it
# showed, each answered with Enter as a user would, since the cause is often in the
# box after the first (a connection's TLS error after "No se puede conectar"); and each
# LOG given that is there (a server's, say).
await_window() {
    local work=$1 status=0 log box
    shift
    window=$(wait_for_window "$app") && return 0
    for _ in $(seq 10); do
        alive "$app" || break
        box=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1 || true)
        [[ -n $box ]] || break
        xdotool windowfocus --sync "$box" key Return 2>/dev/null || break
        wait_until 2 ended "$app" || true
    done
    echo "FAIL: no window titled Ensayos"
    if ended "$app"; then
        wait "$app" || status=$?
        echo "The program ended with exit status $status."
    else
        echo "The program still runs, with no window."
    fi
    for log in "$work/program.out" "$work/messages.log" "$@"; do
        [[ -e $log ]] || continue
        echo "--- $(basename "$log"):"
        cat "$log"
    done
    exit 1
}

# await_end SECONDS: waits up to SECONDS for the program whose pid is in `app` to end,
# then sets `status` to its exit status and empties `app`; fails when it lives on.
await_end() {
    wait_for_exit "$app" "$1" || return 1
    status=0
    wait "$app" || status=$?
    app=""
}

# Types the access code CODE as a user does right after the window opens: the focus
# starts on the assay list, four tabs reach the code box, Enter moves on to "Buscar"
# and Enter again presses it.
type_access_code() {
    xdotool key Tab Tab Tab Tab
    xdotool type "$1"
    xdotool key Return Return
}
