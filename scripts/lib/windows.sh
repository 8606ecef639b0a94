# shellcheck shell=bash
# The Windows build: where its Qt and DLLs are, its texts' line ends, whether it is
# signed. Sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# Qt's prefix among the Windows libraries, as the Windows build in folder $1 found it.
windows_qt_prefix() {
    local dir
    dir=$(sed -n 's/^Qt6_DIR:PATH=//p' "$1/CMakeCache.txt")
    [[ -n $dir ]] || die "no Qt in $1/CMakeCache.txt"
    (cd "$dir/../../.." && pwd)
}

# The folders the Windows program loads its DLLs from besides its own, one a line:
# Qt's (prefix $1), then the mingw-w64 runtime's.
windows_dll_folders() {
    printf '%s\n' "$1/bin" /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib
}

# Standard input to standard output with Windows line ends.
crlf() {
    sed 's/\r*$/\r/'
}

# Whether scripts/sign-windows has a certificate to sign with.
windows_signing_configured() {
    [[ -n ${ENSAYOS_SIGN_PKCS12:-} || (-n ${ENSAYOS_SIGN_CERT:-} && -n ${ENSAYOS_SIGN_KEY:-}) ]]
}
