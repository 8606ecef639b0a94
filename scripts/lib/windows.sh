# shellcheck shell=bash
# The Windows build: where its Qt and DLLs are, its texts' line ends, whether it is
# signed, its installer. Sourced, never run.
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

# make_setup STAGE VERSION PUBLISHER SETUP_EXE [MAKENSIS_OPTIONS...]: setup.exe of the
# files in the folder STAGE, from packaging/windows/ensayos.nsi; its work files go beside
# STAGE.
make_setup() {
    local stage=$1 version=$2 publisher=$3 setup=$4
    shift 4
    local work settings_nsh file_list
    work=$(dirname "$stage")
    # setup.exe checks its options before it installs anything, with machinesettings.exe
    # and the DLLs it needs unpacked into its temporary folder.
    settings_nsh=$work/machinesettings.nsh
    stage_needs "$stage" machinesettings.exe | sort -u | sed "s|.*|File \"$stage/&\"|" >"$settings_nsh"
    # What setup.exe installs, for its uninstaller and for the next version's upgrade,
    # which remove these and nothing else: the files, then their folders, deepest first.
    file_list=$work/uninstall.lst
    (cd "$stage" && find . -type f -printf '%P\n' | sort && echo ensayos.ico &&
        find . -mindepth 1 -type d -printf '%P/\n' | sort -r) | tr / '\\' | crlf >"$file_list"
    if LC_ALL=C grep -q '[^ -~]' <(tr -d '\r' <"$file_list"); then
        die "a file name of $stage is not ASCII, which setup.exe's list cannot hold"
    fi
    makensis -V2 -DVERSION="$version" -DPUBLISHER="$publisher" -DSTAGE="$stage" -DFILE_LIST="$file_list" \
        -DOUTFILE="$setup" -DICON="$ENSAYOS_ROOT/packaging/ensayos.ico" -DLICENSE="$stage/LICENSE.txt" \
        -DSETTINGS_FILES="$settings_nsh" "$@" "$ENSAYOS_ROOT/packaging/windows/ensayos.nsi"
}

# stage_needs STAGE FILE: FILE and the DLLs of the folder STAGE it needs, one a line.
stage_needs() {
    echo "$2"
    local dll
    for dll in $(x86_64-w64-mingw32-objdump -p "$1/$2" | sed -n 's/^\s*DLL Name: //p'); do
        if [[ -e $1/$dll ]]; then stage_needs "$1" "$dll"; fi
    done
}
