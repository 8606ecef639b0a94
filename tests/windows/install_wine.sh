#!/usr/bin/env bash
# The installer as IT runs it, under Wine: a silent install into Program Files with its
# Start-menu entry and uninstall entry (publisher, quiet uninstall) and the machine-wide
# settings given as options; run again on the configured PC, where only the keys given
# change, and with a misspelled option or a bad value, which fail it with exit status 2
# and change nothing;
# the password stored in Wine's credential store by the installed program; the program
# through the smoke test with nothing but its own folder to find DLLs in and no settings
# file of the user's; once the password is forgotten, start-up's message saying how to
# store it; then the uninstaller, which removes the program and leaves the settings.
# Usage: install_wine.sh SETUP_EXE DEMO_SQL OUTPUT_DIR BUILT_ENSAYOS_EXE
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/base.sh"
setup=$(realpath "$1")
demo_sql=$2
out=$3
built=$4
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
mkdir -p "$out"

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
for value in 'Publisher .* Ensayos' 'QuietUninstallString .*uninstall.exe" /S'; do
    wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -q "$value" || fail "the uninstall entry lacks $value"
done
[[ -f $folder/libssp-0.dll ]] || fail "the installer did not install libssp-0.dll, which the stack checks need"

# Run again with one option: that key changes, every other line stays.
expected=$(tr -d '\r' <"$machine" | sed '$a ServerTimeout=300')
wine "$setup" /S /ServerTimeout=300 || fail "the second installation ended with $?"
wineserver -w
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "the second installation left the settings as:
$(cat "$machine")"
expected=$(tr -d '\r' <"$machine" | sed 's/^ServerTimeout=300$/ServerTimeout=600/')
wine "$setup" /S /ServerTimeout=600 || fail "the third installation ended with $?"
wineserver -w
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "the third installation did not change ServerTimeout in place"

# Each of these ends the installer with status 2 and changes nothing, not even the
# keys given beside the wrong one.
cp "$machine" "$out/before.ini"
bad_runs=(
    "/ServerAdress=db.laboratorio.local"
    "/ServerPort=notaport"
    "/ServerPort=0"
    "/ServerPort=65536"
    "/ServerTls=maybe"
    "/ServerTimeout=0"
    "/AccessCodeHash=ABC1234"
    "/ServerAddress=db1,,db2"
    "/ServerUser="
    "/ServerPassword=secreto"
    "/ServerPort=3306 /ServerPort=3307"
    "/ServerTls=off /ServerPort=notaport"
    "/ServerTls=off otro"
)
for run in "${bad_runs[@]}"; do
    read -ra options <<<"$run"
    status=0
    WINEDEBUG=err+eventlog wine "$setup" /S "${options[@]}" >"$out/bad.log" 2>&1 || status=$?
    wineserver -w
    ((status == 2)) || fail "setup.exe /S $run ended with $status, not 2"
    grep -q 'ReportEventW L"' "$out/bad.log" || fail "setup.exe /S $run left no message in the event log"
    cmp -s "$machine" "$out/before.ini" || fail "setup.exe /S $run changed the settings"
    grep -q secreto "$out/bad.log" && fail "setup.exe /S $run repeated the password in its message"
done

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
wait_until 30 test -s "$log" || true
sleep 0.5
xdotool key Return
wait_for_exit "$app" 20 || { kill "$app"; fail "the program did not end after the missing-password box"; }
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
