#!/usr/bin/env bash
# The real window under ServerLogin=kerberos, which the machine-wide file sets as IT
# would, on a virtual display against the tests' realm: ana and beto, each with their own
# ticket and no password anywhere, search and hand "Planilla" a workbook as themselves
# (the server's log names the account of every connection); without a ticket the window
# says what to do, and the program ends with the status of a refused logon.
# Usage: signon_xvfb.sh ENSAYOS_BINARY
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/database.sh"
source "$(dirname "$0")/../../scripts/lib/display.sh"
binary=$1
: "${ENSAYOS_TEST_KERBEROS:?no Kerberos realm; the ctest fixture kerberos makes it}"
# The realm's server and the KRB5_* variables that keep a client inside the realm.
source "$ENSAYOS_TEST_KERBEROS/env"
grep -qx 'ServerLogin=kerberos' /etc/ensayos/ensayos.ini || fail "no machine-wide ServerLogin=kerberos"

work=$(mktemp -d)
app=""
socket=$ENSAYOS_TEST_DB_SOCKET
at_exit '[[ -z $app ]] || kill "$app" 2>/dev/null; rm -rf "$work"; admin_sql "$socket" -e "SET GLOBAL general_log = 0" 2>/dev/null || true'
admin_sql "$socket" -e "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1"

hash=$(echo ABC1234 | "$binary" --hash-access-code)
start_virtual_display 1280x720
unset QT_QPA_PLATFORM

# The settings of user $1: the server and the access code's hash; no password.
settings() {
    (
        umask 077
        printf 'ServerAddress=127.0.0.1\nServerPort=%s\nServerUser=%s\n%s\nSpreadsheetCommand=cp -t %s\n' \
            "$ENSAYOS_TEST_DB_PORT" "$1" "$hash" "$work/$1/planilla" >"$work/$1/ensayos.ini"
    )
}

for user in ana beto; do
    mkdir -p "$work/$user/planilla"
    settings "$user"
    admin_sql "$socket" -e "TRUNCATE mysql.general_log"
    cache_variable=ENSAYOS_TEST_KRB5_CCACHE_${user^^}
    start_program "$work/$user" env HOME="$work/$user" XDG_CONFIG_HOME="$work/$user/.config" \
        KRB5CCNAME="${!cache_variable}" "$binary" --config "$work/$user/ensayos.ini"
    await_window "$work/$user"
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool windowfocus --sync "$window"
    type_access_code ABC1234
    sleep 1.5
    # "Planilla" at (600, 55): the workbook goes to the command, which copies it here.
    xdotool mousemove $((X + 650)) $((Y + 67)) click 1
    wait_until 10 compgen -G "$work/$user/planilla/*.xlsx" >/dev/null || fail "$user: Planilla wrote no workbook"
    workbook=$(compgen -G "$work/$user/planilla/*.xlsx" | head -1)
    /usr/bin/python3 - "$workbook" <<'PY' || fail "$user: the workbook does not hold the grid"
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).active
assert sheet.cell(4, 1).value == "Nº ingreso", sheet.cell(4, 1).value
assert isinstance(sheet.cell(6, 1).value, int)
PY
    # "Salir" at (880, 55).
    xdotool mousemove $((X + 930)) $((Y + 67)) click 1
    await_end 5 || fail "$user: Salir did not end the program"
    [[ $status == 0 ]] || fail "$user: exit code $status"
    accounts=$(admin_sql "$socket" -N -e "SELECT GROUP_CONCAT(DISTINCT SUBSTRING_INDEX(argument, ' ', 1)) FROM \
        mysql.general_log WHERE command_type = 'Connect' AND argument NOT LIKE 'ensayos_admin@%' AND \
        argument NOT LIKE 'root@%'")
    [[ $accounts == "$user@127.0.0.1" ]] || fail "$user: the server took the connections for: $accounts"
done

# No ticket: one box that says what to do, and the end.
mkdir -p "$work/none/planilla"
settings none
start_program "$work/none" env HOME="$work/none" XDG_CONFIG_HOME="$work/none/.config" "$binary" \
    --config "$work/none/ensayos.ini"
wait_until 10 grep -q '^stop|' "$work/none/messages.log" || fail "no box without a ticket: $(cat "$work/none/program.out")"
grep -q 'No hay un ticket de Kerberos' "$work/none/messages.log" || fail "the box says: $(cat "$work/none/messages.log")"
box=$(xdotool search --sync --onlyvisible --pid "$app" | head -1)
xdotool windowfocus --sync "$box" key Return
await_end 5 || fail "the program did not end after the box"
[[ $status == 8 ]] || fail "without a ticket the window ends with $status, not 8"
echo "signon: ana and beto searched and exported as themselves; no ticket told in a box"
