#!/usr/bin/env bash
# The installer as IT runs it, under Wine, the command lines typed in cmd.exe: a silent
# install into Program Files with its Start-menu entry, its uninstall entry (publisher,
# an uninstall that waits) and the machine-wide settings given as options; run again on
# the configured PC, where only the keys given change, a key can be taken out, the line
# --hash-access-code prints is taken as it is, a spreadsheet program whose path has
# blanks is written in its quotes, and a misspelled option, a bad value or a path with
# blanks without quotes fail it with exit status 2 and change nothing;
# the folder on PATH, so that "ensayos" in a console is the installed ensayos.com; the
# password stored in Wine's credential store by the installed program; the program
# through the smoke test with nothing but its own folder to find DLLs in and no settings
# file of the user's; README's weekly report from the Task Scheduler; once the password
# is forgotten, start-up's message saying how to store it; then
# the uninstall entry's quiet uninstall, over when it returns, which removes the program
# and leaves the settings. Then into a folder that holds another program's file: the
# uninstall leaves that file and its folder, and the uninstaller's own file goes at the
# next restart, unless an installation came meanwhile. Last, an upgrade from an earlier
# version leaves none of its files behind.
# Usage: install_wine.sh SETUP_EXE DEMO_SQL OUTPUT_DIR BUILT_ENSAYOS_EXE
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/windows.sh"
setup=$(realpath "$1")
demo_sql=$2
out=$3
built=$4
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"
rm -rf "$out"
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
environment_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
setup_w=$(winepath -w "$setup")

# typed LINE...: the lines, typed in cmd.exe as IT types them; the exit status of the last.
typed() {
    printf '%s\r\n' '@echo off' "$@" 'exit /b %ERRORLEVEL%' >"$out/typed.bat"
    local status=0
    wine cmd /c "$(winepath -w "$out/typed.bat")" || status=$?
    wineserver -w
    return "$status"
}
# The uninstall entry's quiet uninstall, as a script runs it: start /wait, then at once
# whether the program is still there, and the lines given after it.
quiet_uninstall() { # WINDOWS_FOLDER [LINE...]
    local folder=$1
    shift
    typed 'for /f "tokens=2,*" %%a in ('"'"'reg query "'"$uninstall_key"'" /v QuietUninstallString ^| find "REG_SZ"'"'"') do set quiet=%%b' \
        'start "" /wait %quiet%' \
        "if exist \"$folder\\ensayos.exe\" echo the program is still there" "$@"
}
machine_path() { wine reg query "$environment_key" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p'; }

: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"
# The line --hash-access-code prints, pasted whole.
typed "\"$setup_w\" /S /ServerAddress=$ENSAYOS_TEST_DB_HOST /ServerPort=$ENSAYOS_TEST_DB_PORT /ServerUser=$ENSAYOS_TEST_DB_USER \"/AccessCodeHash=AccessCodeHash=$hash\"" ||
    fail "the installation ended with $?"
[[ -f $folder/ensayos.exe && -f $folder/ensayos.com && -f $folder/platforms/qwindows.dll && -f $folder/uninstall.exe ]] ||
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
for value in "Publisher .* ${ENSAYOS_WINDOWS_PUBLISHER:-the Ensayos authors}" 'QuietUninstallString .*uninstall.exe" /S'; do
    wine reg query "$uninstall_key" 2>/dev/null | tr -d '\r' | grep -q "$value" || fail "the uninstall entry lacks $value"
done
[[ -f $folder/libssp-0.dll ]] || fail "the installer did not install libssp-0.dll, which the stack checks need"
[[ $(machine_path) == *';C:\Program Files\Ensayos' ]] || fail "the program's folder is not on PATH: $(machine_path)"

# Run again with one option: that key changes, every other line stays.
expected=$(tr -d '\r' <"$machine" | sed '$a ServerTimeout=300')
typed "\"$setup_w\" /S /ServerTimeout=300" || fail "the second installation ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "the second installation left the settings as:
$(cat "$machine")"
expected=$(tr -d '\r' <"$machine" | sed 's/^ServerTimeout=300$/ServerTimeout=600/')
typed "\"$setup_w\" /S /ServerTimeout=600" || fail "the third installation ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "the third installation did not change ServerTimeout in place"
# Single sign-on, as IT turns it on.
expected=$(tr -d '\r' <"$machine" | sed '$a ServerLogin=kerberos')
typed "\"$setup_w\" /S /ServerLogin=kerberos" || fail "setup.exe /S /ServerLogin=kerberos ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "/ServerLogin=kerberos left the settings as:
$(cat "$machine")"
typed "\"$setup_w\" /S /RemoveSettings=ServerLogin" || fail "taking ServerLogin out ended with $?"
# A key taken out: its line goes, the others stay.
expected=$(tr -d '\r' <"$machine" | sed '/^ServerTimeout=/d')
typed "\"$setup_w\" /S /RemoveSettings=serverTimeout" || fail "taking ServerTimeout out ended with $?"
[[ $(tr -d '\r' <"$machine") == "$expected" ]] || fail "/RemoveSettings=serverTimeout left the settings as:
$(cat "$machine")"

# A spreadsheet program whose path has blanks, in the forms that keep its quotes: the
# C runtime's \" and the doubled "" of msiexec; a program alone keeps its quotes too.
before=$(tr -d '\r' <"$machine")
calc='C:\Program Files\LibreOffice\program\scalc.exe'
for option in "\"/SpreadsheetCommand=\\\"$calc\\\" --calc\"" "\"/SpreadsheetCommand=\"\"$calc\"\" --calc\"" \
    "\"/SpreadsheetCommand=\\\"$calc\\\"\""; do
    typed "\"$setup_w\" /S $option" || fail "setup.exe /S $option ended with $?"
    written=$(tr -d '\r' <"$machine" | sed -n 's/^SpreadsheetCommand=//p')
    case $option in
    *--calc*) [[ $written == "\"$calc\" --calc" ]] || fail "setup.exe /S $option wrote SpreadsheetCommand=$written" ;;
    *) [[ $written == "\"\"$calc\"\"" ]] || fail "setup.exe /S $option wrote SpreadsheetCommand=$written" ;;
    esac
done
typed "\"$setup_w\" /S /RemoveSettings=SpreadsheetCommand" || fail "taking SpreadsheetCommand out ended with $?"
[[ $(tr -d '\r' <"$machine") == "$before" ]] || fail "/RemoveSettings=SpreadsheetCommand left: $(cat "$machine")"

# Each of these ends the installer with status 2 and changes nothing, not even the
# keys given beside the wrong one.
cp "$machine" "$out/before.ini"
bad_runs=(
    "/ServerAdress=db.laboratorio.local"
    "/ServerPort=notaport"
    "/ServerPort=0"
    "/ServerPort=65536"
    "/ServerTls=maybe"
    "/ServerLogin=ntlm"
    "/ServerTimeout=0"
    "/AccessCodeHash=ABC1234"
    "/ServerAddress=db1,,db2"
    "/ServerUser="
    "/ServerPassword=secreto"
    "/ServerPort=3306 /ServerPort=3307"
    "/ServerTls=off /ServerPort=notaport"
    "/ServerTls=off otro"
    "\"/SpreadsheetCommand=$calc --calc\""
    "\"/SpreadsheetCommand=$calc\""
    "/ServerTls=off /RemoveSettings=ServerTimeout,ServerPasword"
    "/ServerTimeout=5 /RemoveSettings=ServerTimeout"
)
for run in "${bad_runs[@]}"; do
    status=0
    WINEDEBUG=err+eventlog typed "\"$setup_w\" /S $run" >"$out/bad.log" 2>&1 || status=$?
    ((status == 2)) || fail "setup.exe /S $run ended with $status, not 2"
    grep -q 'ReportEventW L"' "$out/bad.log" || fail "setup.exe /S $run left no message in the event log"
    cmp -s "$machine" "$out/before.ini" || fail "setup.exe /S $run changed the settings"
    grep -q secreto "$out/bad.log" && fail "setup.exe /S $run repeated the password in its message"
done
grep -q 'Escriba la ruta entre comillas' <(WINEDEBUG=err+eventlog typed "\"$setup_w\" /S \"/SpreadsheetCommand=$calc\"" 2>&1) ||
    fail "a path with blanks without quotes was not told how to write"

# "ensayos" in a console opened after the installation, from any folder: the installed
# program for the console.
shown=$(typed 'cd /d C:\' 'ensayos --version' | tr -d '\r') || fail "ensayos on PATH ended with $?: $shown"
[[ $shown == "ensayos "* ]] || fail "ensayos on PATH said: $shown"

# The installed program stores the password for the machine's server and user.
stored=$(printf '%s\n' "$ENSAYOS_TEST_DB_PASSWORD" | wine "$folder/ensayos.exe" --store-password | tr -d '\r')
[[ $stored == *"qued"*"guardada en el Administrador de credenciales de Windows."* ]] ||
    fail "--store-password said: $stored"
[[ $stored != *"$ENSAYOS_TEST_DB_PASSWORD"* ]] || fail "--store-password showed the password"

bash "$(dirname "$0")/smoke_wine.sh" "$folder/ensayos.exe" "$demo_sql" "$out" --installed-settings

# README's weekly report, as the Task Scheduler runs it: the script of README with
# cscript, the code in a file of the user's profile, whose path has a blank, the
# workbook and the log on D:. For each day of a week, the week before it, Monday to
# Sunday; then today's, as the task writes it.
script=$out/informe-viscosidad.js
sed -n '/^\/\/ informe-viscosidad.js/,/^```/p' "$ENSAYOS_ROOT/README.md" | sed '$d' | crlf >"$script"
[[ -s $script ]] || fail "README has no weekly report script"
mkdir -p "$out/d/informes" "$out/perfil con blanco"
ln -sfn "$out/d" "$WINEPREFIX/dosdevices/d:"
echo ABC1234 >"$out/perfil con blanco/clave.txt"
report() { # [DAY]
    typed "set \"USERPROFILE=$(winepath -w "$out/perfil con blanco")\"" "cscript //nologo \"$(winepath -w "$script")\" $*"
}
for day in 2026-11-16 2026-11-17 2026-11-18 2026-11-19 2026-11-20 2026-11-21 2026-11-22; do
    rm -f "$out/d/informes/viscosidad.log"
    report "$day" || fail "the report for $day ended with $?: $(cat "$out/d/informes/viscosidad.log")"
    grep -q ': 2026-11-09 a 2026-11-15' "$out/d/informes/viscosidad.log" ||
        fail "the report for $day did not take 2026-11-09 to 2026-11-15: $(cat "$out/d/informes/viscosidad.log")"
done
rm -f "$out/d/informes/"*
report || fail "today's report ended with $?: $(cat "$out/d/informes/viscosidad.log")"
[[ -s $out/d/informes/viscosidad.xlsx ]] || fail "today's report wrote no workbook"
monday=$(date -d "$(date +%F) -$((($(date +%u) - 1) + 7)) days" +%F)
grep -q ": $monday a $(date -d "$monday +6 days" +%F)" "$out/d/informes/viscosidad.log" ||
    fail "today's report did not take last week: $(cat "$out/d/informes/viscosidad.log")"
echo XYZ9876 >"$out/perfil con blanco/clave.txt"
status=0
report || status=$?
((status == 3)) || fail "a report with the wrong code ended with $status, not 3"
grep -q 'Clave incorrecta' "$out/d/informes/viscosidad.log" || fail "the log lacks why: $(cat "$out/d/informes/viscosidad.log")"
rm -f "$WINEPREFIX/dosdevices/d:"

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
status=0
wait "$app" || status=$?
[[ $(tr -d '\r' <"$log") == "stop||Falta la contrase"*"--store-password" ]] ||
    fail "start-up without a password showed: $(cat "$log")"
((status == 1)) || fail "start-up without a password ended with $status, not 1"

settings="$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/ensayos"
mkdir -p "$settings"
echo "ServerAddress=kept" >"$settings/ensayos.ini"
cp "$machine" "$out/machine.ini"
left=$(quiet_uninstall 'C:\Program Files\Ensayos') || fail "the quiet uninstall ended with $?"
[[ -z $left ]] || fail "when the quiet uninstall returned: $left"
[[ ! -e $folder/ensayos.exe && ! -e $folder/platforms ]] || fail "the uninstaller left the program"
[[ ! -e $shortcut && ! -e $guide_shortcut ]] || fail "the uninstaller left a Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its uninstall entry"
[[ $(machine_path) != *Ensayos* ]] || fail "the uninstaller left the program's folder on PATH: $(machine_path)"
[[ $(cat "$settings/ensayos.ini") == "ServerAddress=kept" ]] || fail "the uninstaller touched the settings"
cmp -s "$machine" "$out/machine.ini" || fail "the uninstaller touched the machine-wide settings"
# Wine does not let the running uninstaller move its own file away, as Windows does:
# here the file and the folder go at the next restart, which for Wine is also the next
# start of its server.
wineboot --restart
wineserver -w
[[ ! -e $folder ]] || fail "the restart left $(ls "$folder")"

# A folder of the administrator's choice that already holds another program's file.
tools="$c/Herramientas"
mkdir -p "$tools"
echo "de otro programa" >"$tools/otro.txt"
typed "\"$setup_w\" /S /D=C:\\Herramientas" || fail "the installation into C:\\Herramientas ended with $?"
[[ -f $tools/ensayos.exe && -f $tools/otro.txt ]] || fail "the installation into C:\\Herramientas is not there"
# Users may write a folder made under C:\ (its access list lets them change what is in
# its folders): a line put in the list that reaches out of the folder removes nothing.
echo "fuera de la carpeta" >"$c/fuera.txt"
printf '..\\fuera.txt\r\n' >>"$tools/uninstall.lst"
# Nor does the administrator's uninstall run a program put there in the place of the
# folder's machinesettings.exe: it runs its own, which takes the folder off the PATH.
cp "$tools/ensayos.com" "$tools/machinesettings.exe"
left=$(quiet_uninstall 'C:\Herramientas') || fail "the quiet uninstall from C:\\Herramientas ended with $?"
[[ -z $left ]] || fail "when the quiet uninstall from C:\\Herramientas returned: $left"
[[ $(cat "$tools/otro.txt") == "de otro programa" ]] || fail "the uninstaller removed another program's file"
[[ -f $c/fuera.txt ]] || fail "the uninstaller removed a file outside its folder that its list named"
[[ $(machine_path) != *Herramientas* ]] || fail "the uninstaller ran the machinesettings.exe of its folder"
rm -f "$c/fuera.txt"
ours=$(cd "$tools" && ls | grep -vx -e otro.txt -e uninstall.exe || true)
[[ -z $ours ]] || fail "the uninstaller left in C:\\Herramientas: $ours"
# Installed again before the restart, in the same session of Wine's server: the restart
# leaves this installation alone.
typed "\"$setup_w\" /S /D=C:\\Herramientas" || fail "installing into C:\\Herramientas again ended with $?"
quiet_uninstall 'C:\Herramientas' "\"$setup_w\" /S /D=C:\\Herramientas" >/dev/null ||
    fail "uninstalling and installing into C:\\Herramientas again ended with $?"
wineboot --restart
wineserver -w
[[ -f $tools/uninstall.exe && -f $tools/ensayos.exe ]] || fail "the restart took the new installation's files"
quiet_uninstall 'C:\Herramientas' >/dev/null || fail "the second quiet uninstall from C:\\Herramientas ended with $?"
wineboot --restart
wineserver -w
[[ $(cd "$tools" && ls) == otro.txt ]] || fail "after the restart C:\\Herramientas holds: $(ls "$tools")"

# An upgrade from an earlier version, whose source archive is named after it and which
# shipped a file this one does not: setup.exe of 1.0.9 made from this one's files, then
# this one over it.
old=$out/anterior/Ensayos
mkdir -p "$out/anterior"
unzip -q "$ENSAYOS_ROOT/dist/$(basename "$setup" -setup.exe)-windows-x64.zip" -d "$out/anterior"
version=$(basename "$setup" -setup.exe)
version=${version#ensayos-}
mv "$old/fuente/ensayos-$version.tar.gz" "$old/fuente/ensayos-1.0.9.tar.gz"
echo "ya no se entrega" >"$old/anterior.txt"
make_setup "$old" 1.0.9 "the Ensayos authors" "$out/anterior/ensayos-1.0.9-setup.exe" >/dev/null
typed "\"$(winepath -w "$out/anterior/ensayos-1.0.9-setup.exe")\" /S" || fail "installing 1.0.9 ended with $?"
[[ -f $folder/fuente/ensayos-1.0.9.tar.gz ]] || fail "1.0.9 did not install its source"
typed "\"$setup_w\" /S" || fail "the upgrade ended with $?"
[[ $(cd "$folder/fuente" && ls) == "ensayos-$version.tar.gz" ]] ||
    fail "after the upgrade the source folder holds: $(ls "$folder/fuente")"
[[ ! -e $folder/anterior.txt ]] || fail "the upgrade left a file of 1.0.9 that $version does not ship"
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | grep -q "$version" || fail "the upgrade did not name $version"
quiet_uninstall 'C:\Program Files\Ensayos' >/dev/null || fail "uninstalling the upgrade ended with $?"
wineboot --restart
wineserver -w
echo "install_wine: installed with the machine's settings, ran with the keyring's password, wrote README's weekly report, uninstalled at once; the settings, and another program's file, stayed; an upgrade left nothing of the version before"
