# Sourced by scripts/run and scripts/test: installs what is missing and
# builds a preset into build/. Safe to run again; quick when all is there.
set -euo pipefail

VW_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$VW_ROOT"

VW_BUILD_PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libgl-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev
    libpulse-dev libespeak-ng-dev espeak-ng-data libsoxr-dev
    fonts-wqy-microhei libgtest-dev
)
VW_TEST_PACKAGES=(
    pulseaudio pulseaudio-utils xvfb xdotool x11-utils espeak-ng
    clang libclang-rt-14-dev
)

vw_install() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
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
vw_build() {
    local preset="$1"
    shift
    cmake --preset "$preset" >/dev/null
    if [ $# -gt 0 ]; then
        cmake --build --preset "$preset" --target "$@"
    else
        cmake --build --preset "$preset"
    fi
}
