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
