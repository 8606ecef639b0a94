# Shared by the scripts in this folder; sourced, never run.

ENSAYOS_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

die() {
    echo "$(basename "$0"): $*" >&2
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

# The account that mariadb-install-db gives every privilege over the socket
# (unix_socket authentication): the operating-system user who started the server.
admin_user() {
    id -un
}

# Absolute path of a folder that may not exist yet.
absolute_dir() {
    mkdir -p "$1"
    (cd "$1" && pwd)
}
