#!/usr/bin/env bash
# check_deb.sh [PACKAGE.deb]
# Checks the Debian package of the program: makes it with scripts/package-linux unless
# given one, unpacks it, and checks that
#   - its control fields agree with its file name;
#   - Depends names the package of every library the program links (its NEEDED entries,
#     found where this machine's loader finds them), and of the X11 platform plugin that
#     Qt loads at start; what those libraries need in turn their own packages declare;
#   - the program holds no search path for libraries into a build folder;
#   - hardening-check finds every protection in the program (none answers "no");
#   - the desktop entry is valid (desktop-file-validate, hints included), starts a
#     program of the package and shows an icon of the package, each bitmap icon in the
#     folder of its size;
#   - the unpacked program, without a display or a server, hashes an access code and
#     answers --version with the package's version;
#   - Recommends names the package of libmariadb's GSSAPI plugin, for single sign-on;
#   - the copyright file is machine-readable, the changelog, db/grants.sql and
#     db/grants-kerberos.sql are there, and the manual page has each of its sections,
#     every option and description that --help gives and every settings key the program
#     knows;
#   - lintian finds no error and no warning, and with --pedantic no hardening tag.
# Exits with 77 (skipped) where there is no dpkg to ask.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/base.sh"

for tool in dpkg dpkg-deb dpkg-query ldd readelf; do
    command -v "$tool" >/dev/null || { echo "check_deb: no $tool here; skipped"; exit 77; }
done
for tool in hardening-check desktop-file-validate lintian man col; do
    command -v "$tool" >/dev/null || fail "no $tool here (scripts/install-deps installs it)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/ensayos-check-deb.XXXXXX")
at_exit 'rm -rf "$work"'

if (($#)); then
    deb=$1
else
    bash "$ENSAYOS_ROOT/scripts/package-linux" >"$work/package.log" 2>&1 || {
        cat "$work/package.log" >&2
        fail "scripts/package-linux failed"
    }
    deb=$(tail -n 1 "$work/package.log" | sed -n 's/^package-linux: //p')
fi
[[ -f $deb ]] || fail "no package at '$deb'"

# --- control fields --------------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
name=$(field Package)
version=$(field Version)
arch=$(field Architecture)
[[ $(basename "$deb") == "${name}_${version}_${arch}.deb" ]] ||
    fail "file name $(basename "$deb") does not follow its fields: ${name}_${version}_${arch}.deb"
[[ $arch == "$(dpkg --print-architecture)" ]] || fail "Architecture $arch is not this machine's"

# Package names of Depends, alternatives included, without versions.
depends=$(field Depends | tr ',|' '\n' | sed 's/(.*)//; s/:any//; s/[[:space:]]//g' | sed '/^$/d' | sort -u)
[[ -n $depends ]] || fail "Depends is empty"

unpacked=$work/root
dpkg-deb -x "$deb" "$unpacked"
program=$unpacked/usr/bin/ensayos
[[ -x $program ]] || fail "the package holds no executable usr/bin/ensayos"

# --- libraries -------------------------------------------------------------------------
# Debian 12 merges /lib into /usr/lib, yet dpkg records each file under the path its
# package shipped it with; try the spellings of a path with and without /usr.
owner_of() {
    local path=$1 real candidate
    real=$(readlink -f "$path")
    for candidate in "$path" "$real" "${path#/usr}" "${real#/usr}" "/usr$path" "/usr$real"; do
        dpkg -S "$candidate" 2>/dev/null | grep -v '^diversion ' | head -n 1 | sed 's/: .*//; s/, /\n/g; s/:[^[:space:]]*//g' |
            grep . && return 0
    done
    return 1
}

requires_package() {
    local library=$1 path=$2 owners owner
    owners=$(owner_of "$path") || fail "no installed package owns $path ($library); cannot tell what to depend on"
    for owner in $owners; do
        grep -qx -- "$owner" <<<"$depends" && return 0
    done
    fail "$library ($path) comes from package $(tr '\n' ' ' <<<"$owners")which Depends does not name"
}

ldd_output=$(env -u LD_LIBRARY_PATH -u LD_PRELOAD ldd "$program" 2>&1) || fail "ldd cannot read the program: $ldd_output"
libraries=0
for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    line=$(grep -F -- "$library " <<<"$ldd_output" | head -n 1)
    line=${line#"${line%%[![:space:]]*}"}
    case $line in
        *"=> not found"*) fail "the program needs $library, which this machine lacks" ;;
        *" => /"*) path=${line#*=> }; path=${path%% (*} ;;
        /*) path=${line%% (*} ;;
        *) fail "ldd does not say where $library is: $line" ;;
    esac
    requires_package "$library" "$path"
    libraries=$((libraries + 1))
done
((libraries > 0)) || fail "the program names no library at all"

# Qt finds its platform plugin only at start, so ldd never shows it.
plugin=$(dpkg -S '*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null | grep -v '^diversion ' | head -n 1 | sed 's/^.*: //')
[[ -n $plugin ]] || fail "no installed package holds Qt's X11 platform plugin libqxcb.so"
requires_package libqxcb.so "$plugin"

# The client side of single sign-on, which libmariadb loads from its plugin folder only
# when a server asks for GSSAPI: Recommends names the package that holds it here.
recommends=$(field Recommends | tr ',|' '\n' | sed 's/(.*)//; s/[[:space:]]//g' | sed '/^$/d' | sort -u)
gssapi_plugin=$(dpkg -S '*/libmariadb3/plugin/auth_gssapi_client.so' 2>/dev/null | grep -v '^diversion ' |
    head -n 1 | sed 's/:.*//') || true
[[ -n $gssapi_plugin ]] || fail "no installed package holds libmariadb's auth_gssapi_client.so (scripts/install-deps installs it)"
grep -qx -- "$gssapi_plugin" <<<"$recommends" ||
    fail "auth_gssapi_client.so comes from $gssapi_plugin, which Recommends does not name"

if runpath=$(readelf -d "$program" 2>/dev/null | grep -E '\((RPATH|RUNPATH)\)'); then
    fail "the program carries a library search path: $runpath"
fi

# --- hardening ----------------------------------------------------------------------------
# Stack clash protection says "unknown" when no function's frame is large enough to need
# probes; only a "no" is a protection found missing. The linker marks a program for
# control-flow protection only when every object in it is marked, the C library's
# start-up files among them; Debian 12's are not, so no program linked here is marked.
# Whether they are is asked of a program of one line built with the same flag: where it
# is marked, ensayos must be too.
hardening=$(hardening-check "$program" 2>&1) || true
missing=$(grep -E ': no\b' <<<"$hardening" || true)
echo 'int main(void) { return 0; }' >"$work/probe.c"
cc -fcf-protection -o "$work/probe" "$work/probe.c" || fail "cannot build a program with -fcf-protection"
if ! readelf -n "$work/probe" | grep -q 'x86 feature: IBT, SHSTK'; then
    missing=$(grep -v '^ Control flow integrity: no' <<<"$missing" || true)
    cfi_note="; unmarked for control-flow protection like every program linked with this C library's start files"
fi
[[ -z $missing ]] || fail "hardening-check finds protections missing in usr/bin/ensayos:
$missing"

# --- desktop entry and icons -----------------------------------------------------------
desktop=$unpacked/usr/share/applications/ensayos.desktop
[[ -f $desktop ]] || fail "the package holds no usr/share/applications/ensayos.desktop"
# It passes some of what it reports, a second main category among them, with a hint.
validation=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $validation ]] ||
    fail "desktop-file-validate reports on the desktop entry: $validation"
entry_key() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }

exec_line=$(entry_key Exec)
exec_program=${exec_line%% *}
[[ -n $exec_program ]] || fail "the desktop entry has no Exec"
if [[ $exec_program == /* ]]; then
    [[ -x $unpacked$exec_program ]] || fail "Exec names $exec_program, which the package does not install"
else
    [[ -x $unpacked/usr/bin/$exec_program ]] || fail "Exec names $exec_program, which is not in the package's usr/bin"
fi

icon=$(entry_key Icon)
[[ -n $icon ]] || fail "the desktop entry has no Icon"
if [[ $icon == /* ]]; then
    [[ -f $unpacked$icon ]] || fail "Icon names $icon, which the package does not install"
else
    found=0
    for candidate in "$unpacked"/usr/share/icons/hicolor/*/apps/"$icon".{png,svg,xpm} \
        "$unpacked"/usr/share/pixmaps/"$icon".{png,svg,xpm}; do
        [[ -f $candidate ]] && found=1
    done
    ((found)) || fail "no icon file named $icon in the package's hicolor theme or pixmaps"
fi

# A theme looks up a bitmap by the size its folder names; a picture of another size is
# drawn blurred or not at all.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
for png in "$unpacked"/usr/share/icons/hicolor/*x*/apps/*.png; do
    [[ -e $png ]] || continue
    folder=$(basename "$(dirname "$(dirname "$png")")")
    [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "${png#"$unpacked"} is not a PNG picture"
    [[ $(png_size "$png") == "$folder" ]] || fail "${png#"$unpacked"} is $(png_size "$png"), not $folder"
done

# --- the program runs ------------------------------------------------------------------
status=0
output=$(printf 'ABC1234\n' | env -u DISPLAY -u WAYLAND_DISPLAY "$program" --hash-access-code 2>"$work/stderr") || status=$?
((status == 0)) || fail "ensayos --hash-access-code ended with $status: $(cat "$work/stderr")"
[[ $(wc -l <<<"$output") -eq 1 && $output == 'AccessCodeHash=$argon2id$'* ]] ||
    fail "ensayos --hash-access-code printed '$output' instead of one line AccessCodeHash=\$argon2id\$..."

[[ $(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version) == "ensayos $version" ]] ||
    fail "ensayos --version does not say the package's version $version"

# --- Debian's documentation --------------------------------------------------------------
doc=$unpacked/usr/share/doc/ensayos
head -n 1 "$doc/copyright" 2>/dev/null | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "usr/share/doc/ensayos/copyright is not in the machine-readable format"
[[ $(zcat "$doc/changelog.gz" 2>/dev/null | head -n 1) == "ensayos ($version) "* ]] ||
    fail "the changelog's latest entry is not of version $version"
# The user guide with every picture it shows.
[[ -f $doc/guia/index.html ]] || fail "usr/share/doc/ensayos/guia/index.html, the user guide, is missing"
for shown in $(grep -o 'src="[^"]*"' "$doc/guia/index.html" | sed 's/^src="//; s/"$//'); do
    [[ -s $doc/guia/$shown ]] || fail "the user guide shows $shown, which the package lacks"
done
[[ -f $doc/grants.sql ]] || fail "usr/share/doc/ensayos/grants.sql, the read-only account for IT, is missing"
[[ -f $doc/grants-kerberos.sql ]] || fail "usr/share/doc/ensayos/grants-kerberos.sql, the accounts of single sign-on, is missing"

# The manual page as man shows it: its sections, and every option of the packaged
# program's --help with its description.
manual=$unpacked/usr/share/man/man1/ensayos.1.gz
manual_text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manual" 2>"$work/man.err" | col -bx) ||
    fail "man cannot show usr/share/man/man1/ensayos.1.gz: $(cat "$work/man.err")"
warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "groff warns about the manual page: $warnings"
for section in NOMBRE SINOPSIS DESCRIPCIÓN OPCIONES CONFIGURACIÓN "LA CONTRASEÑA DEL SERVIDOR" ARCHIVOS \
    ENTORNO "ESTADO DE SALIDA" EJEMPLOS; do
    grep -qx -- "$section" <<<"$manual_text" || fail "the manual page has no section $section"
done
squeeze() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }
options_text=$(sed -n '/^OPCIONES$/,/^[[:upper:]]/p' <<<"$manual_text" | squeeze)
help=$(LC_ALL=C.UTF-8 env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)
option_line='^  (-[^ ,]+(, -[^ ,]+)*)( <([^>]+)>)? +(.*)$'
continued='^   +(.*)$'
check_option() {
    [[ -n ${names:-} ]] || return 0
    grep -qF -- "$names" <<<"$options_text" || fail "the manual page's OPCIONES lack $names of --help"
    grep -qF -- "$(squeeze <<<"$description")" <<<"$options_text" ||
        fail "the manual page does not describe $names as --help does: $description"
}
options=0 names=""
while IFS= read -r line; do
    if [[ $line =~ $option_line ]]; then
        check_option
        names="${BASH_REMATCH[1]}${BASH_REMATCH[4]:+ ${BASH_REMATCH[4]}}"
        description=${BASH_REMATCH[5]}
        options=$((options + 1))
    elif [[ $line =~ $continued ]]; then
        description+=" ${BASH_REMATCH[1]}"
    fi
done < <(sed -n '/^Opciones:$/,/^$/p' <<<"$help")
check_option
((options > 0)) || fail "no option read from --help"
# Every settings key the program knows, as it lists them for a line it does not know.
printf 'Unknown=1\n' >"$work/unknown.ini"
known=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --config "$work/unknown.ini" --forget-password 2>&1 || true)
known=$(sed -n 's/.*Los valores son \(.*\), cada uno como.*/\1/p' <<<"$known" | sed 's/ y /, /' | tr -d ' ' | tr ',' '\n')
[[ $(wc -l <<<"$known") -ge 9 ]] || fail "the program did not list its settings keys: $known"
for key in $known; do
    grep -q "^ *$key=" <<<"$manual_text" || fail "the manual page does not document the setting $key"
done

# A warning that is wrong for a package built outside Debian's archive is overridden in
# the package, with its reason; any other fails here like an error.
# Lintian leaves its cache of the programs' ELF data in the temporary folder: this one's.
TMPDIR=$work lintian --pedantic --fail-on error,warning --info "$deb" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log" >&2
    fail "lintian finds errors or warnings in the package"
}
if grep -E '^[EWIPX]: .*hardening-' "$work/lintian.log" >&2; then
    fail "lintian finds the program's hardening lacking"
fi
lintian_note="; lintian --pedantic: $(grep -c '^[EW]: ' "$work/lintian.log" || true) errors and warnings, no hardening tag"

echo "check_deb: $(basename "$deb"): $libraries libraries and the X11 plugin covered by $(wc -l <<<"$depends") Depends packages; desktop entry, icons, documentation and the access-code hash fine${cfi_note:-}$lintian_note"
