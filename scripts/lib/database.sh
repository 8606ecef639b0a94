# shellcheck shell=bash
# Private MariaDB servers: starting and stopping one, its accounts and schema, the env
# file of its settings, and the program's settings file for it. Sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# --- one server, every file of it in its folder --------------------------------------
# A server's folder DIR holds data/, mysqld.sock, mysqld.pid, mysqld.err and
# install-db.log, and its temporary files: a server that a test started again outlives
# the test's temporary folder. Started by root, the server runs as server_account: root,
# unless the caller names another.
server_account=root

account_option() {
    [[ $(id -u) -ne 0 ]] || echo "--user=$server_account"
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

# Whether the server of folder $1 answers on its socket.
server_answers() {
    mariadb-admin --no-defaults --socket="$1/mysqld.sock" --user="$(admin_user)" --connect-timeout=2 \
        ping >/dev/null 2>&1
}

# The pid of the server of folder $1 while it runs; fails when none does. A pid file
# left from before a reboot may name another program by now.
server_pid() {
    local pid
    [[ -s $1/mysqld.pid ]] || return 1
    pid=$(<"$1/mysqld.pid")
    [[ $pid =~ ^[0-9]+$ ]] && alive "$pid" && [[ $(cat "/proc/$pid/comm" 2>/dev/null) == mariadbd ]] || return 1
    echo "$pid"
}

# Makes the data folder of the server of folder $1 unless it has one.
install_server_data() {
    local account
    account=$(account_option)
    [[ ! -d $1/data/mysql ]] || return 0
    mariadb-install-db --no-defaults ${account:+"$account"} --datadir="$1/data" \
        --auth-root-authentication-method=socket --skip-test-db >"$1/install-db.log" 2>&1 ||
        die "mariadb-install-db failed; see $1/install-db.log"
}

# start_server DIR PORT [OPTION...]: starts the server of folder DIR on 127.0.0.1:PORT
# with no system option file and the further mariadbd options given, and waits until it
# answers on its socket. Fails, leaving no server, when it ends first or gives no answer
# within two minutes.
start_server() {
    local dir=$1 port=$2 socket=$1/mysqld.sock account pid
    shift 2
    account=$(account_option)
    ((${#socket} < 100)) || die "$dir is too deep for a Unix socket path"
    rm -f "$dir/mysqld.pid"
    setsid mariadbd --no-defaults ${account:+"$account"} \
        --datadir="$dir/data" --socket="$socket" --pid-file="$dir/mysqld.pid" \
        --port="$port" --bind-address=127.0.0.1 --skip-networking=0 --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_spanish_ci \
        --log-error="$dir/mysqld.err" --tmpdir="$dir" --skip-log-bin "$@" \
        </dev/null >/dev/null 2>&1 &
    pid=$!
    wait_until 120 answers_or_ended "$dir" "$pid" && alive "$pid" && return 0
    end_process "$pid" "the server in $dir"
    return 1
}
answers_or_ended() {
    server_answers "$1" || ended "$2"
}

# end_process PID WHAT: asks the process to end, and kills it when it has not a minute later.
end_process() {
    kill "$1" 2>/dev/null || return 0
    wait_for_exit "$1" 60 && return 0
    echo "$(basename "$0"): $2 ($1) did not stop in 60 s; killing it" >&2
    kill -KILL "$1" 2>/dev/null || true
}

# Stops the server of folder $1; fails when none runs.
stop_server() {
    local pid
    pid=$(server_pid "$1") || { rm -f "$1/mysqld.pid"; return 1; }
    end_process "$pid" "the server in $1"
    rm -f "$1/mysqld.pid"
}

# Sets server_gssapi_options to the mariadbd options that log users on through Kerberos:
# the GSSAPI plugin, which the server then refuses to start without, and its service
# principal $2 in the keytab $1. Fails when the server's plugin is not installed.
gssapi_server_options() {
    local plugin_dir
    plugin_dir=$(mariadbd --no-defaults --verbose --help 2>/dev/null | awk '$1 == "plugin-dir" { print $2 }')
    [[ -e $plugin_dir/auth_gssapi.so ]] ||
        die "no auth_gssapi.so in the server's plugin folder ${plugin_dir}; install mariadb-plugin-gssapi-server (scripts/install-deps)"
    server_gssapi_options=(--plugin-load-add=auth_gssapi.so --gssapi=FORCE
        --gssapi-keytab-path="$1" --gssapi-principal-name="$2")
}

# --- accounts, schema and settings -----------------------------------------------------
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

# A server for this script alone: scripts/db-start in a new temporary folder with the
# options given (--demo), its env file sourced; stopped and removed when the script
# ends. THROWAWAY_DIR is the folder, for the script's own files too; the server's are in
# its db/.
start_throwaway_server() {
    THROWAWAY_DIR=$(mktemp -d "${TMPDIR:-/tmp}/ensayos.XXXXXX")
    at_exit 'stop_server "$THROWAWAY_DIR/db" || true; rm -rf "$THROWAWAY_DIR"'
    bash "$ENSAYOS_ROOT/scripts/db-start" "$THROWAWAY_DIR/db" "$@"
    source "$THROWAWAY_DIR/db/env"
}

# Stops the server of start_throwaway_server and removes its folder before the script
# ends, for what the script does after.
stop_throwaway_server() {
    stop_server "$THROWAWAY_DIR/db" || true
    rm -rf "$THROWAWAY_DIR"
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

# --- the tests' stand-in server ------------------------------------------------------
# Starts tests/support/standin_server.py with the options given, its files in folder $1:
# sets STANDIN_PORT and holds its standard input open on descriptor 7; closing that
# (exec 7>&-) ends it.
start_standin_server() {
    local dir=$1
    shift
    mkfifo "$dir/server.in"
    python3 "$ENSAYOS_ROOT/tests/support/standin_server.py" "$@" <"$dir/server.in" >"$dir/server.out" \
        2>"$dir/server.log" &
    exec 7>"$dir/server.in"
    wait_until 5 grep -q "^port=" "$dir/server.out" 2>/dev/null || die "the stand-in server did not start"
    STANDIN_PORT=$(sed -n 's/^port=//p' "$dir/server.out")
}
