#!/usr/bin/env bash
# What scripts/test names as left in a shared temporary folder: what the run's layer over
# it adds. On a real overlay, over a folder that holds a file and a folder with a file,
# a run that adds a file, a folder with files and a file in the old folder, changes the
# old file and removes the other is said to have left exactly the three additions; so
# too once the machine removes a file that the run removed as well.
# Usage: test_leftovers.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/leftovers.sh"

work=$(mktemp -d)
at_exit 'umount "$work/merged" "$work" 2>/dev/null; rm -rf "$work"'
# Layers on a file system of their own: an overlay's upper layer may not be another's,
# as /tmp is in scripts/test.
mount -t tmpfs ensayos-leftovers "$work"
mkdir -p "$work/lower/existente" "$work/upper" "$work/work" "$work/merged"
echo antes >"$work/lower/viejo.txt"
echo antes >"$work/lower/existente/quitado.txt"
echo antes >"$work/lower/ajeno.txt"
mount -t overlay overlay -o "lowerdir=$work/lower,upperdir=$work/upper,workdir=$work/work" "$work/merged"

echo nuevo >"$work/merged/nuevo.txt"
mkdir -p "$work/merged/carpeta/dentro"
touch "$work/merged/carpeta/uno" "$work/merged/carpeta/dentro/dos"
touch "$work/merged/existente/agregado.txt"
echo después >>"$work/merged/viejo.txt"
rm "$work/merged/existente/quitado.txt" "$work/merged/ajeno.txt"
rm "$work/lower/ajeno.txt"

found=$(layer_additions "$work/upper" "$work/lower" | sort)
expected=$(printf '%s\n' "file existente/agregado.txt" "file nuevo.txt" "folder carpeta/" | sort)
[[ $found == "$expected" ]] || fail "the layer's additions are:"$'\n'"$found"$'\n'"not:"$'\n'"$expected"
echo "test_leftovers: the layer's additions, and nothing it changed or removed"
