# shellcheck shell=bash
# The Windows tests under Wine. Sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# Wine fails to create a window once in a while. A run whose output LOG shows that is
# repeated once by its caller, and the repetition is said here, in the results' retries
# log, never passed over.
wine_window_failed() {
    grep -q "CreateWindowEx failed" "$1"
}
note_wine_retry() {
    echo "$*" | tee -a "${ENSAYOS_WINE_RESULTS:?run the Windows tests through scripts/test-windows}/retries.log" >&2
}

# Ends the Wine session of WINEPREFIX and removes the folder that Debian's Wine server
# makes in the temporary folder and names in the prefix's file "wineserver": the server
# leaves it behind when it ends.
end_wine_session() {
    local folder=""
    [[ ! -s $WINEPREFIX/wineserver ]] || folder=$(<"$WINEPREFIX/wineserver")
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    [[ ! $folder =~ ^wine-[[:alnum:]]+$ ]] || rm -rf "${TMPDIR:-/tmp}/$folder"
}
