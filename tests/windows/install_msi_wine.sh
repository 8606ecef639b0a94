#!/usr/bin/env bash
# The MSI as IT deploys it, under Wine's msiexec: a bad value fails a fresh installation,
# which leaves nothing behind, and so does a spreadsheet program whose path has blanks
# without its quotes; a property that holds quotes reaches the settings file with them;
# a silent per-machine installation with the machine-wide settings as properties (the
# access-code line as --hash-access-code prints it) puts the program, its Start-menu
# entry, its folder on PATH and the settings file in place, and the installed program
# starts on those settings; installing again on the configured PC changes only the
# property given, takes out the keys REMOVESETTINGS names, and a bad value there changes
# nothing; msiexec /x removes the program and leaves the settings. One installation of
# the program on a PC: the MSI refuses a PC where setup.exe installed it, and setup.exe
# one where the MSI did, each saying how to remove the other's first.
# Usage: install_msi_wine.sh MSI DEMO_SQL OUTPUT_DIR BUILT_ENSAYOS_EXE SETUP_EXE
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/base.sh"
msi_file=$(realpath "$1")
msi=$(winepath -w "$msi_file")
demo_sql=$2
out=$3
built=$4
setup=$(winepath -w "$(realpath "$5")")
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

# typed LINE...: the lines, typed in cmd.exe as IT types them; the exit status of the last.
typed() {
    printf '%s\r\n' '@echo off' "$@" 'exit /b %ERRORLEVEL%' >"$out/typed.bat"
    local status=0
    wine cmd /c "$(winepath -w "$out/typed.bat")" || status=$?
    wineserver -w
    return "$status"
}
uninstall_entries() {
    wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
        grep -c 'DisplayName *REG_SZ *Ensayos$' || true
}
machine_path() {
    wine reg query 'HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment' /v Path 2>/dev/null |
        tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p'
}

# A bad value on a PC without the program: nothing stays.
msiexec /i "$msi" /qn SERVERADDRESS=db.laboratorio.local SERVERPORT=notaport && fail "SERVERPORT=notaport installed"
[[ ! -e $folder/ensayos.exe ]] || fail "a failed installation left the program"
[[ ! -e $machine ]] || fail "a failed installation wrote the settings"
# A spreadsheet program whose path has blanks, in msiexec's doubled quotes as IT types it:
# Wine's msiexec drops them (Windows' keeps them), and the path left without its quotes,
# which the program would cut at its first blank, is refused rather than written.
calc='C:\Program Files\LibreOffice\program\scalc.exe'
typed "msiexec /i \"$msi\" /qn SERVERADDRESS=db.laboratorio.local SPREADSHEETCOMMAND=\"\"\"$calc\"\" --calc\"" &&
    fail "a path with blanks without its quotes was taken"
[[ ! -e $folder/ensayos.exe && ! -e $machine ]] || fail "a refused path with blanks left the program or the settings"

# The line --hash-access-code prints, pasted whole.
msiexec /i "$msi" /qn "SERVERADDRESS=$ENSAYOS_TEST_DB_HOST" "SERVERPORT=$ENSAYOS_TEST_DB_PORT" \
    "SERVERUSER=$ENSAYOS_TEST_DB_USER" "ACCESSCODEHASH=AccessCodeHash=$hash" || fail "the installation ended with $?"
for file in ensayos.exe ensayos.com machinesettings.exe platforms/qwindows.dll libssp-0.dll LICENSE.txt LICENCIAS.txt; do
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

wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    grep -q "Publisher *REG_SZ *${ENSAYOS_WINDOWS_PUBLISHER:-the Ensayos authors}$" || fail "the MSI's entry names no publisher"
# "ensayos" in a console opened after the installation: the installed ensayos.com.
shown=$(typed 'cd /d C:\' 'ensayos --version' | tr -d '\r') || fail "ensayos on PATH ended with $?: $shown"
[[ $shown == "ensayos "* ]] || fail "ensayos on PATH said: $shown"

# The installed program finds the machine's settings.
printf '%s\n' "$ENSAYOS_TEST_DB_PASSWORD" | wine "$folder/ensayos.exe" --store-password >/dev/null ||
    fail "the installed program could not store the password for the machine's settings"
bash "$(dirname "$0")/smoke_wine.sh" "$folder/ensayos.exe" "$demo_sql" "$out/smoke" --installed-settings
wine "$folder/ensayos.exe" --forget-password >/dev/null

# Again on the configured PC: one property, one key each.
expected=$(tr -d '\r' <"$machine" | sed '$a ServerTimeout=300' | sed '$a ServerLogin=kerberos')
msiexec /i "$msi" /qn SERVERTIMEOUT=300 SERVERLOGIN=kerberos || fail "installing again ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "installing again left the settings as:
$(cat "$machine")"
expected=$(tr -d '\r' <"$machine" | sed '/^ServerTimeout=/d')
msiexec /i "$msi" /qn REMOVESETTINGS=ServerTimeout || fail "REMOVESETTINGS=ServerTimeout ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "REMOVESETTINGS=ServerTimeout left the settings as:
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
[[ $(machine_path) != *Ensayos* ]] || fail "msiexec /x left the program's folder on PATH: $(machine_path)"

# setup.exe, then the MSI: refused, setup.exe's installation as it was, one entry.
typed "\"$setup\" /S" || fail "setup.exe ended with $?"
msiexec /i "$msi" /qn && fail "the MSI installed over setup.exe's installation"
[[ -f $folder/ensayos.exe && -f $folder/uninstall.exe ]] || fail "the refused MSI touched setup.exe's installation"
(($(uninstall_entries) == 1)) || fail "$(uninstall_entries) uninstall entries named Ensayos"
msiinfo export "$msi_file" LaunchCondition |
    grep -q 'ya está instalado en este equipo con su instalador ensayos-VERSIÓN-setup.exe.*quítelo antes con: \[SETUPEXEUNINSTALL\]' ||
    fail "the MSI's refusal does not say how to remove setup.exe's installation"
typed 'for /f "tokens=2,*" %%a in ('"'"'reg query "HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ensayos" /v QuietUninstallString ^| find "REG_SZ"'"'"') do set quiet=%%b' \
    'start "" /wait %quiet%' || fail "setup.exe's quiet uninstall ended with $?"
wineboot --restart
wineserver -w
# ...and back: the MSI, then setup.exe, which refuses and names what removes the MSI's.
msiexec /i "$msi" /qn || fail "the MSI after setup.exe's uninstall ended with $?"
status=0
WINEDEBUG=err+eventlog typed "\"$setup\" /S" >"$out/setup.log" 2>&1 || status=$?
((status == 2)) || fail "setup.exe over the MSI's installation ended with $status, not 2"
grep -q 'ReportEventW L"Ensayos .* ya est.*msiexec /x {' "$out/setup.log" ||
    fail "setup.exe did not say how to remove the MSI's installation: $(cat "$out/setup.log")"
[[ -f $folder/ensayos.exe && ! -e $folder/uninstall.exe ]] || fail "the refused setup.exe touched the MSI's installation"
(($(uninstall_entries) == 1)) || fail "$(uninstall_entries) uninstall entries named Ensayos"
msiexec /x "$msi" /qn || fail "msiexec /x ended with $?"
[[ ! -e $folder/ensayos.exe ]] || fail "msiexec /x left the program"
# The property with its quotes, as Windows' msiexec passes it, set in a copy of the
# package: it reaches the file as it was given. Last, since Wine's msiexec /x leaves the
# separator of the PATH entry it took out, and Wine's cmd stops at an empty entry.
cp "$msi_file" "$out/preset.msi"
msibuild "$out/preset.msi" -q "INSERT INTO Property (Property, Value) VALUES ('SPREADSHEETCOMMAND', '\"$calc\" --calc')"
msiexec /i "$(winepath -w "$out/preset.msi")" /qn SERVERADDRESS=db.laboratorio.local ||
    fail "the package with a quoted SPREADSHEETCOMMAND ended with $?"
[[ $(tr -d '\r' <"$machine" | sed -n 's/^SpreadsheetCommand=//p') == "\"$calc\" --calc" ]] ||
    fail "a quoted SPREADSHEETCOMMAND was written as: $(cat "$machine")"
msiexec /x "$(winepath -w "$out/preset.msi")" /qn || fail "removing the package with a quoted SPREADSHEETCOMMAND ended with $?"
rm -f "$out/preset.msi"
echo "install_msi_wine: a bad value, and a path with blanks without its quotes, installed nothing; a quoted property kept its quotes; installed with the machine's settings and ran on them; installed again changing one key, then taking one out; refused a bad value; removed, the settings kept; refused setup.exe's installation, and setup.exe refused the MSI's"
