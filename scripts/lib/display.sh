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

# Types the access code CODE as a user does right after the window opens: the focus
# starts on the assay list, four tabs reach the code box, Enter moves on to "Buscar"
# and Enter again presses it.
type_access_code() {
    xdotool key Tab Tab Tab Tab
    xdotool type "$1"
    xdotool key Return Return
}
