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

# Qt's prefix among the Windows libraries, as the Windows build in folder $1 found it.
windows_qt_prefix() {
    local dir
    dir=$(sed -n 's/^Qt6_DIR:PATH=//p' "$1/CMakeCache.txt")
    [[ -n $dir ]] || die "no Qt in $1/CMakeCache.txt"
    (cd "$dir/../../.." && pwd)
}

# The folders the Windows program loads its DLLs from besides its own, one a line:
# Qt's (prefix $1), then the mingw-w64 runtime's.
windows_dll_folders() {
    printf '%s\n' "$1/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib
}

# Writes a settings file of the program for the server of the ENSAYOS_TEST_DB_* settings
# (the tests' server or the demo's), readable by its owner only: the server's account,
# the AccessCodeHash line read from standard input, then the further lines given.
# Usage: ... --hash-access-code | write_settings FILE [LINE...]
write_settings() {
    local file=$1 hash_line
    shift
    : "${ENSAYOS_TEST_DB_PORT:?no server settings; source the env file of scripts/db-start}"
    hash_line=$(tr -d '\r')
    [[ $hash_line == AccessCodeHash=* ]] || die "no AccessCodeHash line on standard input"
    (
        umask 077
        {
            echo "ServerAddress=$ENSAYOS_TEST_DB_HOST"
            echo "ServerPort=$ENSAYOS_TEST_DB_PORT"
            echo "ServerUser=$ENSAYOS_TEST_DB_USER"
            echo "ServerPassword=$ENSAYOS_TEST_DB_PASSWORD"
            echo "$hash_line"
            if (($#)); then printf '%s\n' "$@"; fi
        } >"$file"
    )
}

# Starts a virtual display of SIZE (such as 1280x720) and exports DISPLAY;
# VIRTUAL_DISPLAY_PID is the server's process, for the caller to end.
start_virtual_display() {
    local displayfile
    displayfile=$(mktemp)
    Xvfb -displayfd 4 -screen 0 "$1x24" -nolisten tcp 4>"$displayfile" >/dev/null 2>&1 &
    VIRTUAL_DISPLAY_PID=$!
    for _ in $(seq 200); do [[ -s $displayfile ]] && break; sleep 0.05; done
    [[ -s $displayfile ]] || die "the virtual display did not start"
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
        kill -0 "$1" 2>/dev/null || return 1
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

# Waits up to MILLISECONDS for the process PID to end; fails if it lives on.
wait_for_exit() {
    local deadline=$(($(date +%s%3N) + $2))
    while kill -0 "$1" 2>/dev/null; do
        (($(date +%s%3N) < deadline)) || return 1
        sleep 0.02
    done
}

# Wine fails to create a window once in a while. A run whose output LOG shows that is
# repeated once by its caller, and the repetition is said here, in the results' retries
# log, never passed over.
wine_window_failed() {
    grep -q "CreateWindowEx failed" "$1"
}
note_wine_retry() {
    echo "$*" | tee -a "${ENSAYOS_WINE_RESULTS:?run the Windows tests through scripts/test-windows}/retries.log" >&2
}

# Whether scripts/sign-windows has a certificate to sign with.
windows_signing_configured() {
    [[ -n ${ENSAYOS_SIGN_PKCS12:-} || (-n ${ENSAYOS_SIGN_CERT:-} && -n ${ENSAYOS_SIGN_KEY:-}) ]]
}
