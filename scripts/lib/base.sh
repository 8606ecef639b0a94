# shellcheck shell=bash
# What every script of the tree needs: its root, failing, root's rights, waiting, and
# cleaning up on exit. Sourced, never run; the other files of this folder source it.

ENSAYOS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

# A script's own error: its name and the message on stderr, exit code 1.
die() {
    echo "$(basename "$0"): $*" >&2
    exit 1
}

# A test's finding: FAIL and the message, exit code 1.
fail() {
    echo "FAIL: $*"
    exit 1
}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        "$@"
    else
        sudo "$@"
    fi
}

# Absolute path of a folder that may not exist yet.
absolute_dir() {
    mkdir -p "$1"
    (cd "$1" && pwd)
}

# wait_until SECONDS COMMAND [ARGUMENTS...]: runs COMMAND every 50 ms until it succeeds;
# fails when SECONDS pass first.
wait_until() {
    local deadline=$(($(date +%s%3N) + $1 * 1000))
    shift
    until "$@"; do
        (($(date +%s%3N) < deadline)) || return 1
        sleep 0.05
    done
}

# Whether the process PID runs. A process killed outright whose parent does not reap it
# (init in a container may not) stays a zombie: that counts as ended.
alive() {
    kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*zombie' "/proc/$1/status" 2>/dev/null
}

ended() {
    ! alive "$1"
}

# wait_for_exit PID SECONDS: waits for the process PID to end; fails if it lives on.
wait_for_exit() {
    wait_until "$2" ended "$1"
}

# at_exit COMMAND: runs COMMAND (a line of shell) when the script ends, however it ends,
# before the commands registered earlier. Interrupted scripts end through it as well.
exit_commands=()
at_exit() {
    exit_commands=("$1" "${exit_commands[@]}")
    trap run_exit_commands EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
}
run_exit_commands() {
    local command
    for command in "${exit_commands[@]}"; do
        eval "$command" || true
    done
}
