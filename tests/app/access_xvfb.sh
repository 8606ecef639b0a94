#!/usr/bin/env bash
# The real program as a screen reader meets it, and the user guide's pictures. On a
# virtual display, with an accessibility bus in a private D-Bus session switched on as a
# screen reader switches it on, a user's steps are given as real input; after each one
# access_tree.py reads the tree through AT-SPI (the interface Orca uses) and the screen
# is taken for the guide: the window with its five named input controls, the message of
# a wrong code, the grid after a search (only its columns on screen, under their
# titles), the assay list open, and the progress window of a search that waits.
# Usage: access_xvfb.sh ENSAYOS_BINARY DEMO_SQL GUIDE_HTML PICTURES_DIR
set -euo pipefail
if [[ -z ${ENSAYOS_ACCESS_BUS:-} ]]; then
    export ENSAYOS_ACCESS_BUS=1
    exec dbus-run-session -- bash "$0" "$@"
fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib/database.sh"
source "$here/../../scripts/lib/display.sh"
binary=$(realpath "$1")
demo_sql=$2
guide=$3
pictures=$(absolute_dir "$4")
: "${ENSAYOS_TEST_DB_PORT:?no test database; run the tests through scripts/test}"

# The demo data has entries in the default date range, whatever other tests left.
mariadb --no-defaults --socket="$ENSAYOS_TEST_DB_SOCKET" --user="$(id -un)" tarvo <"$demo_sql"

work=$(mktemp -d)
app=""
at_exit '[[ -z $app ]] || kill "$app" 2>/dev/null; exec 7>&-; rm -rf "$work"'
check() { /usr/bin/python3 "$here/access_tree.py" "$@"; }

start_virtual_display 1280x720
unset QT_QPA_PLATFORM QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
# Switched on as a screen reader does at its start; D-Bus starts the accessibility bus.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:ScreenReaderEnabled variant:boolean:true >/dev/null ||
    die "the accessibility bus did not start"

# Starts the program on the settings file $1 and waits for its window; sets `app`. The
# pictures show the dates as the lab staff's Spanish desktop does.
open_program() {
    start_program "$work" env LC_ALL=es_ES.UTF-8 "$binary" --config "$1"
    await_window "$work" "$work/server.log"
    sleep 0.5
    xdotool windowfocus --sync "$window"
}
stop_program() {
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
}
# The window, centred on 1280x720 at (134, 104), into the picture $1.png.
picture() {
    sleep 0.3
    import -window root -crop 1010x510+134+104 +repage "$pictures/$1.png"
}

echo ABC1234 | "$binary" --hash-access-code | write_settings "$work/ensayos.ini"
open_program "$work/ensayos.ini"
check window

type_access_code XYZ9999
check message "Clave incorrecta"
picture clave-incorrecta
xdotool key Return
# Without a window manager nobody gives the window the focus back.
xdotool windowfocus --sync "$window"

# Back in the code box: the code typed anew, and "Buscar".
xdotool key shift+Tab ctrl+a
xdotool type ABC1234
xdotool key Return Return
check grid
picture ventana
# Tab from "Buscar" over "Planilla" and "Salir" into the grid, and one row down.
xdotool key Tab Tab Tab Down
check grid-focus

# The assay list opened with the mouse: (70, 15), 230 wide.
xdotool mousemove $((134 + 185)) $((104 + 24)) click 1
picture lista
xdotool key Escape
stop_program

# A search whose server holds its rows shows the progress window after a second.
start_standin_server "$work" --silent
(
    umask 077
    echo ABC1234 | "$binary" --hash-access-code >"$work/hash"
    printf '%s\n' ServerAddress=127.0.0.1 "ServerPort=$STANDIN_PORT" ServerPassword=standin "$(cat "$work/hash")" \
        >"$work/standin.ini"
)
open_program "$work/standin.ini"
type_access_code ABC1234
check progress
picture progreso
stop_program

# Every picture the guide shows comes from this run.
for shown in $(grep -o 'src="[^"]*"' "$guide" | sed 's/^src="//; s/"$//'); do
    [[ $(identify -format '%wx%h' "$pictures/$shown" 2>/dev/null) == 1010x510 ]] ||
        die "the guide shows $shown, which this run did not take"
done

echo "access_xvfb: the tree reads as a screen reader needs it; the guide's pictures are in $pictures"
