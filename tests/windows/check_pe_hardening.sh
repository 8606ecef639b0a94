#!/usr/bin/env bash
# check_pe_hardening.sh ZIP SETUP_EXE MSI
# The protections of what users get on Windows, read from the PE headers and imports:
#   - ensayos.exe, ensayos.com and machinesettings.exe, as the zip, the installer and the
#     MSI carry them, and the installer itself are marked for address-space randomisation
#     with 64-bit entropy (DYNAMIC_BASE, HIGH_ENTROPY_VA) and for a stack and heap that
#     never run code (NX_COMPAT);
#   - the programs check their stack (__stack_chk_fail, from libssp-0.dll);
#   - ensayos.com is a console program, which cmd.exe waits for, and ensayos.exe one of
#     the windows subsystem, which opens no console;
#   - the zip and the MSI carry libssp-0.dll, which those checks need at run time (the
#     installer's copy is checked by install_wine, in the folder it installs).
set -euo pipefail
zip=$(realpath -m "$1") setup=$(realpath -m "$2") msi=$(realpath -m "$3")

fail() {
    echo "check_pe_hardening: FAIL: $*" >&2
    exit 1
}
for package in "$zip" "$setup" "$msi"; do
    [[ -f $package ]] || fail "no $package; build it with scripts/build-windows"
done
work=$(mktemp -d "${TMPDIR:-/tmp}/ensayos-pe.XXXXXX")
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work/zip"
(cd "$work" && mkdir msi && cd msi && msiextract "$msi" >/dev/null)
msi_folder=$(dirname "$(find "$work/msi" -name ensayos.exe | head -n 1)")
[[ -f $msi_folder/ensayos.exe ]] || fail "the MSI holds no ensayos.exe"

flags() { x86_64-w64-mingw32-objdump -p "$1" | sed -n '/^DllCharacteristics/,/^[A-Z]/p'; }
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*[0-9a-f]\+\s\+[0-9]\+\s\+\(\S\+\)$/\1/p'; }

checked=0
check_flags() {
    local file=$1 name=$2 header flag
    header=$(flags "$file")
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        grep -qw "$flag" <<<"$header" || fail "$name lacks $flag:
$header"
    done
    checked=$((checked + 1))
}
check_program() {
    local file=$1 name=$2 called
    check_flags "$file" "$name"
    called=$(imports "$file")
    grep -qx __stack_chk_fail <<<"$called" || fail "$name does not check its stack (no __stack_chk_fail)"
}

for folder in "$work/zip/Ensayos" "$msi_folder"; do
    from=${folder#"$work/"}
    for program in ensayos.exe ensayos.com machinesettings.exe; do
        [[ -f $folder/$program ]] || fail "$from holds no $program"
        check_program "$folder/$program" "$program of ${from%%/*}"
    done
    for program in ensayos.exe:GUI ensayos.com:CUI; do
        header=$(x86_64-w64-mingw32-objdump -p "$folder/${program%:*}")
        grep -q "^Subsystem.*(Windows ${program#*:})" <<<"$header" ||
            fail "${program%:*} of ${from%%/*} is not a Windows ${program#*:} program"
    done
    [[ -f $folder/libssp-0.dll ]] || fail "${from%%/*} lacks libssp-0.dll, which the stack checks need"
done
check_flags "$setup" "$(basename "$setup")"
echo "check_pe_hardening: $checked programs randomised with 64-bit entropy and never running data; the programs of the zip and the MSI with stack checks, libssp-0.dll beside them; ensayos.com for the console"
