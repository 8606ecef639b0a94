#!/usr/bin/env bash
# check_notice.sh ZIP
# The Windows zip carries the licences of all it ships: every program file in it is named
# in the notice LICENCIAS.txt under its component, every component's licence texts are
# there, and so are the program's own licence and source.
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/base.sh"
zip=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
root=$work/Ensayos
notice=$root/LICENCIAS.txt
[[ -s $notice ]] || fail "no LICENCIAS.txt in the zip"
[[ -s $root/LICENSE.txt ]] && grep -q "Copyright (c) 2026 the Ensayos authors" "$root/LICENSE.txt" ||
    fail "no project licence LICENSE.txt in the zip"
compgen -G "$root/fuente/ensayos-*.tar.gz" >/dev/null || fail "no source of the program in the zip"

named=$(tr -d '\r' <"$notice" | sed -n 's/^Archivos: //p' | tr ',' '\n' | sed 's/^ *//')
files=0
while IFS= read -r file; do
    grep -qxF "$file" <<<"$named" || fail "$file is in the zip but in no component of the notice"
    files=$((files + 1))
done < <(cd "$root" && find . -type f \( -iname '*.dll' -o -iname '*.exe' -o -iname '*.com' \) | sed 's|^\./||' | sort)
((files > 3)) || fail "only $files program files in the zip"

components=0
while IFS= read -r texts; do
    [[ -s $root/$texts ]] || fail "the notice names $texts, which the zip does not hold"
    components=$((components + 1))
done < <(tr -d '\r' <"$notice" | sed -n 's/^Textos: //p')
for component in "Qt (qtbase)" "MariaDB Connector/C" libsodium libxlsxwriter zlib winpthreads libstdc++; do
    grep -q "^Componente: .*$component" <(tr -d '\r' <"$notice") || fail "the notice has no component $component"
done
for reference in $(cat "$root"/licencias/*/copyright | grep -o '/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]' | sort -u); do
    [[ -s $root/licencias/common-licenses/$(basename "$reference") ]] ||
        fail "a copyright file refers to $reference, which licencias/common-licenses lacks"
done
grep -q "enlazado de forma est" "$notice" || fail "the notice does not say how to relink Connector/C"
echo "check_notice: $files program files, $components components, each with its licence texts"
