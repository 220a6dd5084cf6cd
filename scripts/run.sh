#!/usr/bin/env bash
# Builds the plug-in with the Qt that the installed OBS uses and installs it
# into the user's OBS plug-in folder.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"

build="$root/build/run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYHOOK_BUILD_TESTS=OFF -DTALLYHOOK_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"
cmake --install "$build"
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
echo "Installed the tallyhook plug-in into $prefix/tallyhook"
