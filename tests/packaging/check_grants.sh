#!/usr/bin/env bash
# check_grants.sh
# db/grants.sql as IT runs it on a server that already holds the data: on a private
# MariaDB of its own whose "tarvo" has the three tables and a row in each, plus a table
# the program never reads, it
#   - refuses to run without @account, @host and @password, creating nothing;
#   - creates the account, which may then SELECT the three tables and do nothing else;
#   - takes names and a password holding quotes as literals, never as SQL;
#   - run again, changes the password and nothing else;
#   - leaves every row and every other account as they were.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/database.sh"
root=$ENSAYOS_ROOT

dir=$(mktemp -d "${TMPDIR:-/tmp}/ensayos-grants.XXXXXX")
at_exit 'bash "$root/scripts/db-stop" "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"'
bash "$root/scripts/db-start" "$dir" >"$dir/start.log" 2>&1 || { cat "$dir/start.log" >&2; fail "no private server"; }
source "$dir/env"

admin() { admin_sql "$ENSAYOS_TEST_DB_SOCKET" --batch --skip-column-names "$@"; }
# Runs db/grants.sql as an administrator does, after the SET line given.
grants() { { echo "$1"; cat "$root/db/grants.sql"; } | admin 2>&1; }
# Runs a statement as ACCOUNT with PASSWORD over TCP; fails when the server refuses it.
as_account() {
    mariadb --no-defaults --host=127.0.0.1 --port="$ENSAYOS_TEST_DB_PORT" --user="$1" --password="$2" \
        --batch --skip-column-names -e "$3" 2>&1
}

admin <<'SQL'
INSERT INTO tarvo.ensayos_configuracion (codi_ensayo, desc_ensayo) VALUES ('A1', 'Absorción');
INSERT INTO tarvo.prodvtas VALUES ('P1', 'F01', 'Producto');
INSERT INTO tarvo.ensayos_ingresos (n_ingreso, fecha, hora, usuario, codi_ensayo, codi_prod, codi_form)
    VALUES (1, '2026-01-02', '10:00:00', 'lab', 'A1', 'P1', 'F01');
CREATE TABLE tarvo.costos (n INT PRIMARY KEY);
SQL
state() {
    admin -e "CHECKSUM TABLE tarvo.ensayos_configuracion, tarvo.ensayos_ingresos, tarvo.prodvtas, tarvo.costos;
              SELECT user, host FROM mysql.user ORDER BY user, host;
              SHOW GRANTS FOR usuario_sistemas@'127.0.0.1'"
}
before=$(state)
accounts() { admin -e "SELECT COUNT(*) FROM mysql.user"; }
users_before=$(accounts)

# --- refused without its parameters --------------------------------------------------
for missing in "SET @host = '127.0.0.1', @password = 'x';" "SET @account = 'lectura', @password = 'x';" \
    "SET @account = 'lectura', @host = '127.0.0.1';" "SET @account = 'lectura', @host = '127.0.0.1', @password = '';"; do
    if output=$(grants "$missing"); then fail "ran with only: $missing"; fi
    grep -q 'Set @account, @host and @password' <<<"$output" || fail "no reason given for: $missing ($output)"
    [[ $(accounts) == "$users_before" ]] || fail "created an account with only: $missing"
done

# --- the account and what it may do ---------------------------------------------------
account=lectura
host=127.0.0.1
password="it's a \\ secret"
sql_password=${password//\\/\\\\}
sql_password=${sql_password//\'/\'\'}
output=$(grants "SET @account = '$account', @host = '$host', @password = '$sql_password';") ||
    fail "db/grants.sql failed: $output"

expected=$(printf '%s\n' "GRANT SELECT ON \`tarvo\`.\`ensayos_configuracion\` TO \`$account\`@\`$host\`" \
    "GRANT SELECT ON \`tarvo\`.\`ensayos_ingresos\` TO \`$account\`@\`$host\`" \
    "GRANT SELECT ON \`tarvo\`.\`prodvtas\` TO \`$account\`@\`$host\`" \
    "GRANT USAGE ON *.* TO \`$account\`@\`$host\` IDENTIFIED BY PASSWORD <hash>")
granted=$(admin -e "SHOW GRANTS FOR '$account'@'$host'" | sed "s/PASSWORD '[^']*'/PASSWORD <hash>/" | sort)
[[ $granted == "$expected" ]] || fail "the account's grants are:
$granted"

# Each statement, and whether the account may run it.
cases=(
    "allowed|SELECT COUNT(*) FROM tarvo.ensayos_configuracion"
    "allowed|SELECT COUNT(*) FROM tarvo.ensayos_ingresos"
    "allowed|SELECT COUNT(*) FROM tarvo.prodvtas"
    "denied|SELECT COUNT(*) FROM tarvo.costos"
    "denied|SELECT COUNT(*) FROM mysql.user"
    "denied|INSERT INTO tarvo.prodvtas VALUES ('P2', 'F02', 'Otro')"
    "denied|UPDATE tarvo.ensayos_ingresos SET usuario = 'x'"
    "denied|DELETE FROM tarvo.ensayos_configuracion"
    "denied|CREATE TABLE tarvo.nueva (n INT)"
    "denied|DROP TABLE tarvo.prodvtas"
    "denied|GRANT SELECT ON tarvo.prodvtas TO usuario_sistemas@'127.0.0.1'"
)
for case in "${cases[@]}"; do
    want=${case%%|*} statement=${case#*|}
    if answer=$(as_account "$account" "$password" "$statement"); then got=allowed; else got=denied; fi
    [[ $got == "$want" ]] || fail "$statement: $got, expected $want ($answer)"
done
[[ $(as_account "$account" "$password" "SHOW DATABASES" | grep -vx information_schema) == tarvo ]] ||
    fail "the account sees other databases"

# --- quotes are data -----------------------------------------------------------------
hostile="x'@'%' IDENTIFIED BY 'y'; GRANT ALL ON *.* TO 'x'@'%'; -- "
sql_hostile=${hostile//\'/\'\'}
output=$(grants "SET @account = '$sql_hostile', @host = '$host', @password = 'z';") ||
    fail "db/grants.sql failed on an account name with quotes: $output"
[[ $(admin -e "SELECT COUNT(*) FROM mysql.user WHERE user = 'x'") == 0 ]] ||
    fail "an account name with quotes created another account"
[[ $(admin -e "SELECT COUNT(*) FROM mysql.user WHERE user = '$sql_hostile' AND host = '$host'") == 1 ]] ||
    fail "the account named with quotes is not there by its literal name"
admin -e "DROP USER '$sql_hostile'@'$host'"

# --- run again: a new password, the same grants ---------------------------------------------
output=$(grants "SET @account = '$account', @host = '$host', @password = 'nueva';") ||
    fail "db/grants.sql failed the second time: $output"
as_account "$account" nueva "SELECT 1" >/dev/null || fail "the new password does not open the account"
if as_account "$account" "$password" "SELECT 1" >/dev/null; then fail "the old password still opens the account"; fi
[[ $(admin -e "SHOW GRANTS FOR '$account'@'$host'" | sed "s/PASSWORD '[^']*'/PASSWORD <hash>/" | sort) == "$expected" ]] ||
    fail "the second run changed the grants"

# --- nothing else changed ------------------------------------------------------------------
admin -e "DROP USER '$account'@'$host'"
[[ $(state) == "$before" ]] || fail "db/grants.sql changed rows, tables or other accounts"
echo "check_grants: refused without its parameters; the account reads the three tables and nothing else; quotes stay data; a second run changes only the password"
