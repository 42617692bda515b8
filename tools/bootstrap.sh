#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds, then starts the editor (run) or runs the
# test suite (test). Extra arguments after "run" go to the editor.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
shift || true
case "$mode" in run | test) ;; *) echo "usage: tools/bootstrap.sh run|test" >&2; exit 2 ;; esac

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-translations-l10n libgl-dev libx11-dev libqt6svg6 breeze-icon-theme poppler-utils libssl-dev age
          qtkeychain-qt6-dev gnome-keyring dbus-daemon xvfb xauth xdotool)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${QUORVEL_BUILD_DIR:-build}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B "$build" -G Ninja -DQUORVEL_WERROR="$werror" >/dev/null
cmake --build "$build"

if [ "$mode" = run ]; then
    exec "$build/app/quorvel" "$@"
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
