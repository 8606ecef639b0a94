# shellcheck shell=bash
# What a test, or a whole run of the tests, leaves behind: the processes that carry its
# mark in their environment and the sockets they listen on, the entries of a folder,
# what a layer over a folder adds to it, the local users and groups. Sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# The pids, one a line, of the live processes whose environment holds the line MARK
# (NAME=VALUE), this shell and the subshell that asks aside. A process inherits the mark
# from whatever started it, so a daemon that left its parent still carries it.
marked_processes() {
    local entry pid
    for entry in /proc/[0-9]*; do
        pid=${entry#/proc/}
        [[ $pid != "$$" && $pid != "$BASHPID" ]] || continue
        if grep -qzxF -- "$1" "$entry/environ" 2>/dev/null && alive "$pid"; then
            echo "$pid"
        fi
    done
}

no_marked_processes() {
    [[ -z $(marked_processes "$1") ]]
}

# One line about the process PID: its command line, and the sockets it listens on.
describe_process() {
    local command sockets=""
    command=$(tr '\0\n' '  ' <"/proc/$1/cmdline" 2>/dev/null | cut -c1-160) || true
    if command -v ss >/dev/null; then
        sockets=$(ss -Hlnp -A inet,unix 2>/dev/null | grep -F "pid=$1," | awk '{ print $1 " " $5 }' |
            paste -sd, | sed 's/,/, /g') || true
    fi
    echo "process $1: ${command:-(ended)}${sockets:+, listening on $sockets}"
}

# Lines about the processes with the line MARK in their environment still running
# SECONDS after what they belong to ended (they get that long to finish ending), other
# than those whose pids follow; each is killed once named.
end_marked_processes() {
    local leftover_mark=$1 seconds=$2 pid
    shift 2
    local leftover_spared=" $* "
    wait_until "$seconds" none_left_running && return 0
    for pid in $(left_running); do
        describe_process "$pid"
        kill -KILL "$pid" 2>/dev/null || true
    done
}
# The marked processes of end_marked_processes, its spared ones aside.
left_running() {
    local pid
    for pid in $(marked_processes "$leftover_mark"); do
        [[ $leftover_spared == *" $pid "* ]] || echo "$pid"
    done
}
none_left_running() {
    [[ -z $(left_running) ]]
}

# Lines about what the folder $1 holds: each entry, with a few of the names inside a folder.
folder_entries() {
    local entry inside
    for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
        [[ -e $entry || -L $entry ]] || continue
        if [[ -d $entry && ! -L $entry ]]; then
            inside=$(find "$entry" -mindepth 1 -maxdepth 1 -printf '%f\n' 2>/dev/null | sort | head -6 | paste -sd' ')
            echo "folder $entry/${inside:+ (holding $inside)}"
        else
            echo "file $entry"
        fi
    done
}

# The local users and groups (of /etc/passwd and /etc/group), one "user NAME" or "group
# NAME" a line, sorted; what two of these lists differ by is what was made between them.
local_accounts() {
    {
        cut -d: -f1 /etc/passwd | sed 's/^/user /'
        cut -d: -f1 /etc/group | sed 's/^/group /'
    } | sort
}

# Lines about the accounts of the list $2 (local_accounts) that the list $1 lacks.
accounts_made() {
    comm -13 <(echo "$1") <(echo "$2") | sed 's/^/local /'
}

# Lines naming what the upper layer $1 of an overlay adds to its lower layer $2: each
# entry the lower one lacks, a new folder once for all it holds. A folder that was there
# shows in the upper layer once something in it changed; a whiteout is something
# removed, not left.
layer_additions() {
    local path relative
    while IFS= read -r -d '' path; do
        relative=${path#"$1"/}
        [[ ! -e $2/$relative && ! -L $2/$relative ]] || continue
        # Inside a new folder, which is named itself.
        [[ $relative != */* || -d $2/${relative%/*} ]] || continue
        [[ ! -c $path || $(stat -c %t:%T "$path") != 0:0 ]] || continue
        if [[ -d $path && ! -L $path ]]; then
            echo "folder $relative/"
        else
            echo "file $relative"
        fi
    done < <(find "$1" -mindepth 1 -print0)
}
