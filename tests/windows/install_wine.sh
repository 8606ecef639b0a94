#!/usr/bin/env bash
# The installer as IT runs it, under Wine: a silent install into Program Files with its
# Start-menu entry and uninstall entry and the machine-wide settings given as options;
# the password stored in Wine's credential store by the installed program; the program
# through the smoke test with nothing but its own folder to find DLLs in and no settings
# file of the user's; once the password is forgotten, start-up's message saying how to
# store it; then the uninstaller, which removes the program and leaves the settings.
# Usage: install_wine.sh SETUP_EXE DEMO_SQL OUTPUT_DIR BUILT_ENSAYOS_EXE
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib.sh"
setup=$(realpath "$1")
demo_sql=$2
out=$3
built=$4
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"

fail() {
    echo "FAIL: $*"
    exit 1
}

hash=$(echo ABC1234 | wine "$built" --hash-access-code | tr -d '\r' | sed -n 's/^AccessCodeHash=//p')
[[ -n $hash ]] || fail "no access-code hash from $built"
# The tests' search path for DLLs would hide one the installer forgot.
unset WINEPATH
c=$WINEPREFIX/drive_c
folder="$c/Program Files/Ensayos"
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ensayos.lnk"
guide_shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ensayos - Guía del usuario.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ensayos'

: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"
wine "$setup" /S "/ServerAddress=$ENSAYOS_TEST_DB_HOST" "/ServerPort=$ENSAYOS_TEST_DB_PORT" \
    "/ServerUser=$ENSAYOS_TEST_DB_USER" "/AccessCodeHash=$hash"
wineserver -w
[[ -f $folder/ensayos.exe && -f $folder/platforms/qwindows.dll && -f $folder/uninstall.exe ]] ||
    fail "the program is not in $folder"
[[ -f $shortcut ]] || fail "no Start-menu entry"
[[ -f $guide_shortcut && -f $folder/guia/index.html ]] || fail "no user guide with its Start-menu entry"
wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "no uninstall entry"

machine="$c/ProgramData/ensayos/ensayos.ini"
[[ -f $machine ]] || fail "the installer wrote no machine-wide settings file"
for line in "ServerAddress=$ENSAYOS_TEST_DB_HOST" "ServerPort=$ENSAYOS_TEST_DB_PORT" "AccessCodeHash=$hash"; do
    tr -d '\r' <"$machine" | grep -qxF "$line" || fail "the machine-wide settings lack $line"
done
grep -qi password "$machine" && fail "the machine-wide settings hold a password"

# The installed program stores the password for the machine's server and user.
stored=$(printf '%s\n' "$ENSAYOS_TEST_DB_PASSWORD" | wine "$folder/ensayos.exe" --store-password | tr -d '\r')
[[ $stored == *"qued"*"guardada en el Administrador de credenciales de Windows."* ]] ||
    fail "--store-password said: $stored"
[[ $stored != *"$ENSAYOS_TEST_DB_PASSWORD"* ]] || fail "--store-password showed the password"

bash "$(dirname "$0")/smoke_wine.sh" "$folder/ensayos.exe" "$demo_sql" "$out" --installed-settings

forgotten=$(wine "$folder/ensayos.exe" --forget-password | tr -d '\r')
[[ $forgotten == *"ya no est"* ]] || fail "--forget-password said: $forgotten"
# Start-up now says how to store the password, in a box that Enter closes.
log=$out/missing-password.log
rm -f "$log"
ENSAYOS_MESSAGE_LOG=$(winepath -w "$log") wine "$folder/ensayos.exe" >/dev/null 2>&1 &
app=$!
for _ in $(seq 300); do [[ -s $log ]] && break; sleep 0.1; done
sleep 0.5
xdotool key Return
wait_for_exit "$app" 20000 || { kill "$app"; fail "the program did not end after the missing-password box"; }
[[ $(tr -d '\r' <"$log") == "stop||Falta la contrase"*"--store-password" ]] ||
    fail "start-up without a password showed: $(cat "$log")"

settings="$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/ensayos"
mkdir -p "$settings"
echo "ServerAddress=kept" >"$settings/ensayos.ini"
cp "$machine" "$out/machine.ini"
# _?= runs the uninstaller in place, so that it is over when wine returns.
wine "$folder/uninstall.exe" /S '_?=C:\Program Files\Ensayos'
wineserver -w
rm -f "$folder/uninstall.exe"
[[ ! -e $folder/ensayos.exe && ! -e $folder/platforms ]] || fail "the uninstaller left the program"
[[ ! -e $shortcut && ! -e $guide_shortcut ]] || fail "the uninstaller left a Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its uninstall entry"
[[ $(cat "$settings/ensayos.ini") == "ServerAddress=kept" ]] || fail "the uninstaller touched the settings"
cmp -s "$machine" "$out/machine.ini" || fail "the uninstaller touched the machine-wide settings"
echo "install_wine: installed with the machine's settings, ran with the keyring's password, uninstalled; the settings stayed"
