#!/usr/bin/env bash
# The Windows program's single sign-on under Wine, against the tests' Kerberos realm: the
# GSSAPI plugin, built into ensayos.exe, logs on through Wine's SSPI, which takes the
# host's Kerberos ticket as a domain logon would give it. With ana's ticket the program
# exports as ana, with no password anywhere; with none (no domain logon) it says so and
# ends with the status of a refused logon. What a real domain's logon gives (the user's
# own ticket, renewed by Windows) only a PC in a domain shows.
# Usage: signon_wine.sh ENSAYOS_EXE
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/database.sh"
source "$(dirname "$0")/../../scripts/lib/wine.sh"
exe=$(realpath "$1")
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
: "${ENSAYOS_TEST_KERBEROS:?no Kerberos realm; the ctest fixture kerberos_wine makes it}"
source "$ENSAYOS_TEST_KERBEROS/env"

work=$(mktemp -d)
socket=$ENSAYOS_TEST_DB_SOCKET
at_exit 'rm -rf "$work"; admin_sql "$socket" -e "SET GLOBAL general_log = 0" 2>/dev/null || true'
admin_sql "$socket" -e "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1; TRUNCATE mysql.general_log"
hash=$(echo ABC1234 | wine "$exe" --hash-access-code | tr -d '\r')
printf 'ServerAddress=127.0.0.1\r\nServerPort=%s\r\nServerLogin=kerberos\r\nServerUser=ana\r\n%s\r\n' \
    "$ENSAYOS_TEST_DB_PORT" "$hash" >"$work/ensayos.ini"
config=$(winepath -w "$work/ensayos.ini")
workbook=$(winepath -w "$work/ana.xlsx")

status=0
echo ABC1234 | KRB5CCNAME=$ENSAYOS_TEST_KRB5_CCACHE_ANA wine "$exe" --config "$config" --export "$workbook" \
    --assay VIS >"$work/ana.out" 2>&1 || status=$?
((status == 0)) || fail "with ana's ticket the export ended with $status: $(cat "$work/ana.out")"
[[ -s $work/ana.xlsx ]] || fail "with ana's ticket no workbook was written"
accounts=$(admin_sql "$socket" -N -e "SELECT GROUP_CONCAT(DISTINCT SUBSTRING_INDEX(argument, ' ', 1)) FROM \
    mysql.general_log WHERE command_type = 'Connect' AND argument NOT LIKE 'ensayos_admin@%' AND \
    argument NOT LIKE 'root@%'")
[[ $accounts == "ana@127.0.0.1" ]] || fail "the server took the connections for: $accounts"

# No ticket: Wine's SSPI finds no credentials, as Windows without a domain logon.
status=0
echo ABC1234 | wine "$exe" --config "$config" --export "$workbook.none" --assay VIS >"$work/none.out" 2>&1 ||
    status=$?
((status == 8)) || fail "without a ticket the export ended with $status: $(cat "$work/none.out")"
grep -q 'No hay un ticket de Kerberos' "$work/none.out" || fail "without a ticket it said: $(cat "$work/none.out")"
echo "signon_wine: ana exported as herself through SSPI; without a ticket the program said so"
