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

# Runs the mariadb client as the administrator of the private server whose socket is $1.
admin_sql() {
    local socket=$1
    shift
    mariadb --no-defaults --socket="$socket" --user="$(admin_user)" --default-character-set=utf8mb4 "$@"
}

# A loopback port nobody listens on now (never 3306); a server takes it a moment later.
free_port() {
    python3 - <<'PY'
import socket
while True:
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    if port != 3306:
        print(port)
        break
PY
}

# The password that the env file $1 keeps as $2, or a new one: one password per account
# and server, kept across reloads so that running tests keep working.
kept_password() {
    local value=""
    [[ -s $1 ]] && value=$(sed -n "s/^export $2='\([0-9a-f]*\)'$/\1/p" "$1")
    [[ -n $value ]] || value=$(od -An -tx1 -N18 /dev/urandom | tr -d ' \n')
    echo "$value"
}

# Through the private server whose socket is $1: db/schema.sql with the password $2 for
# usuario_sistemas, then the tests' administrator ensayos_admin@127.0.0.1 with the
# password $3. Tests prepare their data over TCP, as a program under Wine can reach the
# server only so.
load_schema() {
    {
        printf "SET @usuario_sistemas_password = '%s';\n" "$2"
        cat "$ENSAYOS_ROOT/db/schema.sql"
    } | admin_sql "$1" || die "loading db/schema.sql failed"
    admin_sql "$1" <<SQL || die "creating the test administrator failed"
CREATE OR REPLACE USER ensayos_admin@'127.0.0.1' IDENTIFIED BY '$3';
GRANT ALL PRIVILEGES ON *.* TO ensayos_admin@'127.0.0.1' WITH GRANT OPTION;
SQL
}

# Writes the env file $1 (mode 600) with the ENSAYOS_TEST_DB_* settings of a private
# server on 127.0.0.1: port $2, socket $3, the passwords $4 of usuario_sistemas and $5 of
# ensayos_admin, then the further lines given.
write_test_env() {
    local file=$1
    (
        umask 077
        {
            echo "export ENSAYOS_TEST_DB_HOST=127.0.0.1"
            echo "export ENSAYOS_TEST_DB_PORT=$2"
            echo "export ENSAYOS_TEST_DB_SOCKET='$3'"
            echo "export ENSAYOS_TEST_DB_USER=usuario_sistemas"
            echo "export ENSAYOS_TEST_DB_PASSWORD='$4'"
            echo "export ENSAYOS_TEST_DB_ADMIN_USER=ensayos_admin"
            echo "export ENSAYOS_TEST_DB_ADMIN_PASSWORD='$5'"
            shift 5
            if (($#)); then printf '%s\n' "$@"; fi
        } >"$file.new"
    )
    mv "$file.new" "$file"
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

# Starts the tests' stand-in server (tests/support/standin_server.py) with the options
# given, its files in folder $1: sets STANDIN_PORT and holds its standard input open on
# descriptor 7; closing that (exec 7>&-) ends it.
start_standin_server() {
    local dir=$1
    shift
    mkfifo "$dir/server.in"
    python3 "$ENSAYOS_ROOT/tests/support/standin_server.py" "$@" <"$dir/server.in" >"$dir/server.out" \
        2>"$dir/server.log" &
    exec 7>"$dir/server.in"
    for _ in $(seq 100); do grep -q '^port=' "$dir/server.out" 2>/dev/null && break; sleep 0.05; done
    STANDIN_PORT=$(sed -n 's/^port=//p' "$dir/server.out")
    [[ -n $STANDIN_PORT ]] || die "the stand-in server did not start"
}
