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

# The project version that CMake configured in the build folder $1.
project_version() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [[ -n $version ]] || die "no project version in $1/CMakeCache.txt"
    echo "$version"
}

# Qt's prefix among the Windows libraries that windows-deps builds.
windows_qt_prefix() {
    bash "$ENSAYOS_ROOT/scripts/windows-deps" | tr ';' '\n' | grep '/qt6-base-'
}

# The folders the Windows program loads its DLLs from besides its own, one a line:
# Qt's (prefix $1), then the mingw-w64 runtime's.
windows_dll_folders() {
    printf '%s\n' "$1/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib
}
