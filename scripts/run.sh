#!/usr/bin/env bash
# Builds the plug-in with the Qt that the installed OBS uses, installs it into
# the user's OBS plug-in folder and starts OBS. On a machine without a display
# it runs a short demo in a headless OBS instead (scripts/demo-headless.sh).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh"

build="$root/build/run"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYHOOK_BUILD_TESTS=OFF -DTALLYHOOK_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)"
cmake --install "$build"
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
echo "Installed the tallyhook plug-in into $prefix/tallyhook"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
	echo "Starting OBS Studio. Turn the panel on from the Docks menu (\"Zara Dudor\");"
	echo "bind START, END and MARK under Settings > Hotkeys."
	exec obs
fi

echo "No display: running the headless demo instead."
exec bash "$root/scripts/demo-headless.sh" "$root/build/demo"
