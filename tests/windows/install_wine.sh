#!/usr/bin/env bash
# The installer as a user runs it, under Wine: a silent install into Program Files with
# its Start-menu entry and uninstall entry, the installed program through the smoke test
# with nothing but its own folder to find DLLs in, then the uninstaller, which removes
# the program and leaves the user's settings.
# Usage: install_wine.sh SETUP_EXE DEMO_SQL OUTPUT_DIR
set -euo pipefail
setup=$(realpath "$1")
demo_sql=$2
out=$3
: "${WINEPREFIX:?run the Windows tests through scripts/test-windows}"

fail() {
    echo "FAIL: $*"
    exit 1
}

# The tests' search path for DLLs would hide one the installer forgot.
unset WINEPATH
c=$WINEPREFIX/drive_c
folder="$c/Program Files/Ensayos"
shortcut="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Ensayos.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ensayos'

wine "$setup" /S
wineserver -w
[[ -f $folder/ensayos.exe && -f $folder/platforms/qwindows.dll && -f $folder/uninstall.exe ]] ||
    fail "the program is not in $folder"
[[ -f $shortcut ]] || fail "no Start-menu entry"
wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "no uninstall entry"

bash "$(dirname "$0")/smoke_wine.sh" "$folder/ensayos.exe" "$demo_sql" "$out"

settings="$(winepath -u "$(wine cmd /c echo %APPDATA% | tr -d '\r')")/ensayos"
mkdir -p "$settings"
echo "ServerAddress=kept" >"$settings/ensayos.ini"
# _?= runs the uninstaller in place, so that it is over when wine returns.
wine "$folder/uninstall.exe" /S '_?=C:\Program Files\Ensayos'
wineserver -w
rm -f "$folder/uninstall.exe"
[[ ! -e $folder/ensayos.exe && ! -e $folder/platforms ]] || fail "the uninstaller left the program"
[[ ! -e $shortcut ]] || fail "the uninstaller left the Start-menu entry"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left its uninstall entry"
[[ $(cat "$settings/ensayos.ini") == "ServerAddress=kept" ]] || fail "the uninstaller touched the settings"
echo "install_wine: installed, ran, uninstalled; the settings stayed"
