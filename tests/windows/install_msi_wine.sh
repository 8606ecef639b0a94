#!/usr/bin/env bash
# The MSI as IT deploys it, under Wine's msiexec: a bad value fails a fresh installation,
# which leaves nothing behind; a silent per-machine installation with the machine-wide
# settings as properties puts the program, its Start-menu entry and the settings file in
# place, and the installed program starts on those settings; installing again on the
# configured PC changes only the property given, and a bad value there changes nothing;
# msiexec /x removes the program and leaves the settings.
# Usage: install_msi_wine.sh MSI DEMO_SQL OUTPUT_DIR BUILT_ENSAYOS_EXE
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/base.sh"
msi=$(winepath -w "$(realpath "$1")")
demo_sql=$2
out=$3
built=$4
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"
mkdir -p "$out"

fail() {
    echo "FAIL: $*"
    [[ -s $out/msiexec.log ]] && { echo "--- the last msiexec log:"; tail -n 40 "$out/msiexec.log"; }
    exit 1
}
# msiexec OPTIONS...: its exit status, its log in OUTPUT_DIR/msiexec.log.
msiexec() {
    local status=0
    rm -f "$out/msiexec.log"
    wine msiexec "$@" /l*v "$(winepath -w "$out/msiexec.log")" >/dev/null 2>&1 || status=$?
    wineserver -w
    return "$status"
}

hash=$(echo ABC1234 | wine "$built" --hash-access-code | tr -d '\r' | sed -n 's/^AccessCodeHash=//p')
[[ -n $hash ]] || fail "no access-code hash from $built"
unset WINEPATH
c=$WINEPREFIX/drive_c
folder="$c/Program Files/Ensayos"
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ensayos.lnk"
machine="$c/ProgramData/ensayos/ensayos.ini"
# Nothing of an earlier test's installation: no machine-wide file, no file of the user's.
rm -f "$machine" "$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/ensayos/ensayos.ini"

# A bad value on a PC without the program: nothing stays.
msiexec /i "$msi" /qn SERVERADDRESS=db.laboratorio.local SERVERPORT=notaport && fail "SERVERPORT=notaport installed"
[[ ! -e $folder/ensayos.exe ]] || fail "a failed installation left the program"
[[ ! -e $machine ]] || fail "a failed installation wrote the settings"

msiexec /i "$msi" /qn "SERVERADDRESS=$ENSAYOS_TEST_DB_HOST" "SERVERPORT=$ENSAYOS_TEST_DB_PORT" \
    "SERVERUSER=$ENSAYOS_TEST_DB_USER" "ACCESSCODEHASH=$hash" || fail "the installation ended with $?"
for file in ensayos.exe machinesettings.exe platforms/qwindows.dll libssp-0.dll LICENSE.txt LICENCIAS.txt; do
    [[ -f $folder/$file ]] || fail "the MSI did not install $file"
done
[[ -d $folder/licencias && -d $folder/fuente ]] || fail "the MSI did not install the licences and the source"
# Wine's msiexec puts a per-machine package's ProgramMenuFolder in the installing user's
# profile; Windows puts it in the common Start menu.
user_shortcut="$c/users/$(whoami)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Ensayos.lnk"
[[ -f $shortcut || -f $user_shortcut ]] || fail "no Start-menu entry"
[[ -f $folder/guia/index.html ]] || fail "the MSI did not install the user guide"
[[ -f ${shortcut%/*}/"Ensayos - Guía del usuario.lnk" || -f ${user_shortcut%/*}/"Ensayos - Guía del usuario.lnk" ]] ||
    fail "no Start-menu entry for the user guide"
[[ -f $machine ]] || fail "the MSI wrote no machine-wide settings file"
for line in "ServerAddress=$ENSAYOS_TEST_DB_HOST" "ServerPort=$ENSAYOS_TEST_DB_PORT" \
    "ServerUser=$ENSAYOS_TEST_DB_USER" "AccessCodeHash=$hash"; do
    tr -d '\r' <"$machine" | grep -qxF "$line" || fail "the machine-wide settings lack $line"
done

# The installed program finds the machine's settings.
printf '%s\n' "$ENSAYOS_TEST_DB_PASSWORD" | wine "$folder/ensayos.exe" --store-password >/dev/null ||
    fail "the installed program could not store the password for the machine's settings"
bash "$(dirname "$0")/smoke_wine.sh" "$folder/ensayos.exe" "$demo_sql" "$out/smoke" --installed-settings
wine "$folder/ensayos.exe" --forget-password >/dev/null

# Again on the configured PC: one property, one key.
expected=$(tr -d '\r' <"$machine" | sed '$a ServerTimeout=300')
msiexec /i "$msi" /qn SERVERTIMEOUT=300 || fail "installing again ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "installing again left the settings as:
$(cat "$machine")"
# A bad value beside a good one: neither changes. One case only: after a second failed
# run on an installed package Wine's msiexec has rolled the installation itself back, which
# Windows does not; the values themselves are machinesettings.exe's, which install_wine
# tries one by one through setup.exe.
cp "$machine" "$out/before.ini"
msiexec /i "$msi" /qn SERVERTIMEOUT=900 SERVERTLS=maybe && fail "SERVERTLS=maybe was taken"
cmp -s "$machine" "$out/before.ini" || fail "SERVERTLS=maybe changed the settings"
[[ -f $folder/ensayos.exe ]] || fail "a failed installation on the configured PC removed the program"

msiexec /x "$msi" /qn || fail "msiexec /x ended with $?"
[[ ! -e $folder/ensayos.exe && ! -e $folder/machinesettings.exe ]] || fail "msiexec /x left the program"
[[ ! -e $shortcut && ! -e $user_shortcut ]] || fail "msiexec /x left the Start-menu entry"
cmp -s "$machine" "$out/before.ini" || fail "msiexec /x touched the machine-wide settings"
echo "install_msi_wine: a bad value installed nothing; installed with the machine's settings and ran on them; installed again changing one key; refused a bad value; removed, the settings kept"
