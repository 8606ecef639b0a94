#!/usr/bin/env bash
# check_grants_kerberos.sh
# db/grants-kerberos.sql as IT runs it, on the MariaDB of the tests' Kerberos realm
# (tests/support/kerberos-realm, whose folder ENSAYOS_TEST_KERBEROS names), where it made
# the accounts ana and beto; every login is a real GSSAPI one through the mariadb client,
# with the user's ticket in KRB5CCNAME. It checks that
#   - the file refuses to run without @account, @host and @realm or @principal, and on a
#     server without the gssapi plugin, creating nothing;
#   - each user's account is bound to their whole principal and holds the role, active
#     from the logon on: USER() and CURRENT_ROLE() are theirs, they read the three
#     tables and nothing else;
#   - no ticket, an expired one, another user's, or a principal without an account does
#     not log on;
#   - @principal binds an account to a principal of another name, a second run rebinds
#     it, and the next run in the same session does not inherit it;
#   - names and principals holding quotes stay data;
#   - nothing else changes: rows, tables, other accounts, the role's grants.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/database.sh"
root=$ENSAYOS_ROOT

realm_dir=${ENSAYOS_TEST_KERBEROS:-}
[[ -n $realm_dir && -s $realm_dir/env ]] ||
    fail "no Kerberos realm: run through ctest, or start tests/support/kerberos-realm start DIR and set ENSAYOS_TEST_KERBEROS=DIR"
source "$realm_dir/env"
realm=$ENSAYOS_TEST_KRB5_REALM
host=127.0.0.1

admin() { admin_sql "$ENSAYOS_TEST_DB_SOCKET" --batch --skip-column-names "$@"; }
# Runs db/grants-kerberos.sql as an administrator does, after the SET line given.
grants() { { echo "$1"; cat "$root/db/grants-kerberos.sql"; } | admin 2>&1; }
# Runs a statement as ACCOUNT with the tickets of the credential cache CACHE over TCP;
# fails when the server refuses the login or the statement.
as_user() {
    KRB5CCNAME=$2 mariadb --no-defaults --host="$host" --port="$ENSAYOS_TEST_DB_PORT" --user="$1" \
        --batch --skip-column-names -e "$3" 2>&1
}
cache_of() { local name=ENSAYOS_TEST_KRB5_CCACHE_${1^^}; echo "${!name}"; }
accounts() { admin -e "SELECT COUNT(*) FROM mysql.user"; }
# SHOW GRANTS of an account, sorted.
grants_of() { admin -e "SHOW GRANTS FOR $1" | sort; }
expected_grants() {
    printf '%s\n' "GRANT \`ensayos_lectura\` TO \`$1\`@\`$host\`" \
        "GRANT USAGE ON *.* TO \`$1\`@\`$host\` IDENTIFIED VIA gssapi USING '$2'" \
        "SET DEFAULT ROLE \`ensayos_lectura\` FOR \`$1\`@\`$host\`" | sort
}
role_grants=$(printf '%s\n' "GRANT SELECT ON \`tarvo\`.\`ensayos_configuracion\` TO \`ensayos_lectura\`" \
    "GRANT SELECT ON \`tarvo\`.\`ensayos_ingresos\` TO \`ensayos_lectura\`" \
    "GRANT SELECT ON \`tarvo\`.\`prodvtas\` TO \`ensayos_lectura\`" "GRANT USAGE ON *.* TO \`ensayos_lectura\`" | sort)

# What the check adds goes again however it ends, so that the realm's other tests find
# only ana and beto.
carla=$ENSAYOS_TEST_KRB5_UNKNOWN_USER
# No trailing space: the server trims it from names in its table of roles, and DROP USER
# then leaves the name's role behind.
hostile="x'@'%' IDENTIFIED BY 'y'; GRANT ALL ON *.* TO 'x'@'%'; #"
sql_hostile=${hostile//\'/\'\'}
remove_additions() {
    admin -e "DROP TABLE IF EXISTS tarvo.costos;
              DROP USER IF EXISTS laboratorio@'$host', $carla@'$host', '$sql_hostile'@'$host'"
}
admin -e "CREATE TABLE IF NOT EXISTS tarvo.costos (n INT PRIMARY KEY)"
at_exit remove_additions
state() {
    admin -e "CHECKSUM TABLE tarvo.ensayos_configuracion, tarvo.ensayos_ingresos, tarvo.prodvtas, tarvo.costos;
              SELECT user, host, plugin, authentication_string FROM mysql.user ORDER BY user, host;
              SELECT * FROM mysql.roles_mapping ORDER BY User, Host, Role;
              SHOW GRANTS FOR ensayos_lectura; SHOW GRANTS FOR usuario_sistemas@'127.0.0.1'"
}
before=$(state)
users_before=$(accounts)

# --- refused without its parameters, or without the plugin ------------------------------
for missing in "SET @host = '$host', @realm = '$realm';" "SET @account = 'x', @realm = '$realm';" \
    "SET @account = 'x', @host = '$host';" "SET @account = 'x', @host = '$host', @realm = '';" \
    "SET @account = '', @host = '$host', @principal = 'x@$realm';"; do
    if output=$(grants "$missing"); then fail "ran with only: $missing"; fi
    grep -q 'Set @account, @host and @realm (or @principal)' <<<"$output" || fail "no reason given for: $missing ($output)"
    [[ $(accounts) == "$users_before" ]] || fail "created an account with only: $missing"
done
# A server of its own, started without the plugin.
start_throwaway_server
if output=$( { echo "SET @account = 'x', @host = '$host', @realm = '$realm';"; cat "$root/db/grants-kerberos.sql"; } |
    admin_sql "$ENSAYOS_TEST_DB_SOCKET" 2>&1); then
    fail "ran on a server without the gssapi plugin"
fi
grep -q "The server has no gssapi plugin" <<<"$output" || fail "no reason given without the plugin: $output"
[[ $(admin_sql "$ENSAYOS_TEST_DB_SOCKET" -N -e "SELECT COUNT(*) FROM mysql.user WHERE user IN ('x', 'ensayos_lectura')") == 0 ]] ||
    fail "created an account or the role on a server without the gssapi plugin"
source "$realm_dir/env"

# --- the realm's users: their accounts and what they may do -------------------------------
[[ $(grants_of ensayos_lectura) == "$role_grants" ]] || fail "the role's grants are:
$(grants_of ensayos_lectura)"
# Each statement, and whether a user may run it.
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
    "denied|GRANT SELECT ON tarvo.prodvtas TO usuario_sistemas@'127.0.0.1'"
    "denied|SET ROLE NONE; SELECT COUNT(*) FROM tarvo.prodvtas"
)
for user in $ENSAYOS_TEST_KRB5_USERS; do
    [[ $(grants_of "$user@'$host'") == "$(expected_grants "$user" "$user@$realm")" ]] ||
        fail "$user's grants are:
$(grants_of "$user@'$host'")"
    who=$(as_user "$user" "$(cache_of "$user")" "SELECT USER(), CURRENT_ROLE()") || fail "$user cannot log on: $who"
    [[ $who == "$user@$host	ensayos_lectura" ]] || fail "$user logs on as: $who"
    for case in "${cases[@]}"; do
        want=${case%%|*} statement=${case#*|}
        if answer=$(as_user "$user" "$(cache_of "$user")" "$statement"); then got=allowed; else got=denied; fi
        [[ $got == "$want" ]] || fail "$user: $statement: $got, expected $want ($answer)"
    done
    [[ $(as_user "$user" "$(cache_of "$user")" "SHOW DATABASES" | grep -vx information_schema) == tarvo ]] ||
        fail "$user sees other databases"
done

# --- logins that must fail ---------------------------------------------------------------------
# account|credential cache|what the refusal says
refusals=(
    "ana|$KRB5CCNAME|No credentials were supplied"
    "ana|$ENSAYOS_TEST_KRB5_EXPIRED_CCACHE|gss_init_sec_context"
    "ana|$ENSAYOS_TEST_KRB5_CCACHE_BETO|GSSAPI name mismatch, requested 'ana@$realm', actual name 'beto@$realm'"
    "$ENSAYOS_TEST_KRB5_UNKNOWN_USER|$(cache_of "$ENSAYOS_TEST_KRB5_UNKNOWN_USER")|Access denied"
)
for refusal in "${refusals[@]}"; do
    IFS='|' read -r user cache says <<<"$refusal"
    if answer=$(as_user "$user" "$cache" "SELECT USER()"); then fail "$user logged on with $cache as $answer"; fi
    grep -qF -- "$says" <<<"$answer" || fail "$user with $cache: refused with '$answer', not '$says'"
done

# --- another principal for an account: bound, rebound, not inherited --------------------------
output=$(grants "SET @account = 'laboratorio', @host = '$host', @realm = '$realm', @principal = '$carla@$realm';") ||
    fail "db/grants-kerberos.sql failed with @principal: $output"
[[ $(grants_of "laboratorio@'$host'") == "$(expected_grants laboratorio "$carla@$realm")" ]] ||
    fail "laboratorio's grants are:
$(grants_of "laboratorio@'$host'")"
[[ $(as_user laboratorio "$(cache_of "$carla")" "SELECT USER(), CURRENT_ROLE()") == "laboratorio@$host	ensayos_lectura" ]] ||
    fail "$carla's ticket does not log on as laboratorio"
if as_user laboratorio "$(cache_of ana)" "SELECT 1" >/dev/null; then fail "ana's ticket logs on as laboratorio"; fi
if as_user "$carla" "$(cache_of "$carla")" "SELECT 1" >/dev/null; then fail "$carla logs on as $carla too"; fi

output=$(grants "SET @account = 'laboratorio', @host = '$host', @principal = 'beto@$realm';") ||
    fail "db/grants-kerberos.sql failed the second time: $output"
[[ $(grants_of "laboratorio@'$host'") == "$(expected_grants laboratorio "beto@$realm")" ]] ||
    fail "the second run did not rebind laboratorio alone: $(grants_of "laboratorio@'$host'")"
as_user laboratorio "$(cache_of beto)" "SELECT 1" >/dev/null || fail "beto's ticket does not log on as laboratorio"
if as_user laboratorio "$(cache_of "$carla")" "SELECT 1" >/dev/null; then
    fail "$carla's ticket still logs on as laboratorio"
fi

# Two users in one session, as IT runs them: the second is bound to its own principal.
output=$( { echo "SET @account = 'laboratorio', @host = '$host', @realm = '$realm', @principal = 'beto@$realm';"
    cat "$root/db/grants-kerberos.sql"
    echo "SET @account = '$carla';"
    cat "$root/db/grants-kerberos.sql"; } | admin 2>&1) || fail "two runs in one session failed: $output"
[[ $(grants_of "$carla@'$host'") == "$(expected_grants "$carla" "$carla@$realm")" ]] ||
    fail "the second user of a session took another principal: $(grants_of "$carla@'$host'")"
as_user "$carla" "$(cache_of "$carla")" "SELECT 1" >/dev/null || fail "$carla cannot log on after the second run"
admin -e "DROP USER laboratorio@'$host', $carla@'$host'"

# --- quotes are data ----------------------------------------------------------------------------
output=$(grants "SET @account = '$sql_hostile', @host = '$host', @principal = '$sql_hostile';") ||
    fail "db/grants-kerberos.sql failed on names with quotes: $output"
[[ $(admin -e "SELECT COUNT(*) FROM mysql.user WHERE user = 'x'") == 0 ]] ||
    fail "an account name with quotes created another account"
[[ $(admin -e "SELECT COUNT(*) FROM mysql.user WHERE user = '$sql_hostile' AND host = '$host'
               AND plugin = 'gssapi' AND authentication_string = '$sql_hostile'") == 1 ]] ||
    fail "the account named with quotes is not there by its literal name and principal"
admin -e "DROP USER '$sql_hostile'@'$host'"

# --- nothing else changed -----------------------------------------------------------------------
after=$(state)
[[ $after == "$before" ]] || fail "db/grants-kerberos.sql changed rows, tables, other accounts or the role:
$(diff <(echo "$before") <(echo "$after"))"
echo "check_grants_kerberos: refused without its parameters or the plugin; each user logs on by ticket alone as themselves with the role and reads the three tables and nothing else; no, expired or another's ticket refused; @principal binds and rebinds and is not inherited; quotes stay data; nothing else changed"
