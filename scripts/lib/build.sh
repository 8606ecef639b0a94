# shellcheck shell=bash
# Building through CMakePresets.json: a preset's build folder, the job count, what a
# configured build folder says. Sourced, never run.
source "$(dirname "${BASH_SOURCE[0]}")/base.sh"

# One rule for every build, the program's and the Windows libraries': a job per
# processor, unless the caller's CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# The absolute build folder of the configure preset $1: the folder its variable names
# (relative to the tree's root), else the preset's binaryDir.
build_dir() {
    local folder
    case $1 in
        dev) folder=${ENSAYOS_BUILD_DIR:-} ;;
        bench) folder=${ENSAYOS_BENCH_BUILD_DIR:-} ;;
        package) folder=${ENSAYOS_LINUX_PACKAGE_BUILD_DIR:-} ;;
        windows) folder=${ENSAYOS_WINDOWS_BUILD_DIR:-} ;;
        *) die "no configure preset $1" ;;
    esac
    if [[ -z $folder ]]; then
        folder=$(python3 - "$ENSAYOS_ROOT" "$1" <<'PY'
import json, sys
root, name = sys.argv[1], sys.argv[2]
with open(f"{root}/CMakePresets.json") as f:
    presets = {p["name"]: p for p in json.load(f)["configurePresets"]}
def binary_dir(preset):
    if "binaryDir" in preset:
        return preset["binaryDir"]
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else parents:
        found = binary_dir(presets[parent])
        if found:
            return found
print(binary_dir(presets[name]).replace("${sourceDir}", root).replace("${presetName}", name))
PY
        ) || die "CMakePresets.json gives no binaryDir for $1"
    fi
    (cd "$ENSAYOS_ROOT" && absolute_dir "$folder")
}

# The project version that CMake configured in the build folder $1.
project_version() {
    local version
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt")
    [[ -n $version ]] || die "no project version in $1/CMakeCache.txt"
    echo "$version"
}
