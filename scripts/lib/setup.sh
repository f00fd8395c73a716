# Sourced by the scripts: installs what is missing and builds a preset of
# CMakePresets.json. Safe to run again; quick when all is there.
set -euo pipefail

VW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$VW_ROOT"

VW_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libpulse-dev libespeak-ng-dev espeak-ng-data libsoxr-dev libxcb1-dev libwayland-dev
    fonts-wqy-microhei libgtest-dev
)
VW_TEST_PACKAGES=(
    pulseaudio pulseaudio-utils xvfb xdotool x11-utils espeak-ng
    clang libclang-rt-14-dev
)

vw_install() {
    local missing=() installed p
    # One query for all: a dpkg-query per package made every start slow.
    installed=" $(dpkg-query -W -f='${db:Status-Status}:${Package} ' "$@" 2>/dev/null || true) "
    for p in "$@"; do
        [[ "$installed" == *" installed:$p "* ]] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# vw_build PRESET [TARGET...]: configure and build (all targets by default).
# A build folder configured after the last change to the presets is left to
# ninja, which reconfigures by itself when a CMakeLists.txt changes.
vw_build() {
    local preset="$1" dir
    shift
    dir="$VW_ROOT/build"
    [ "$preset" = default ] || dir="$VW_ROOT/build/$preset"
    # A folder configured before the presets (from tests/fuzz, or with
    # sanitizer flags in CMAKE_CXX_FLAGS) is configured afresh.
    if [ -f "$dir/CMakeCache.txt" ] &&
        { ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$VW_ROOT" "$dir/CMakeCache.txt" ||
            grep -q '^CMAKE_CXX_FLAGS:STRING=.*-fsanitize' "$dir/CMakeCache.txt"; }; then
        cmake --preset "$preset" --fresh >/dev/null
    elif ! [ "$dir/CMakeCache.txt" -nt "$VW_ROOT/CMakePresets.json" ]; then
        cmake --preset "$preset" >/dev/null
    fi
    if [ $# -gt 0 ]; then
        cmake --build --preset "$preset" --target "$@"
    else
        cmake --build --preset "$preset"
    fi
}
