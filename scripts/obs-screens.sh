#!/usr/bin/env bash
# Pictures of the panel and its dialogs in the real OBS Studio, in every theme
# it ships (and two of them at QT_SCALE_FACTOR=2), for a person to look at:
#
#   bash scripts/obs-screens.sh [OUT_DIR] [--themes Dark,Light] [--scale-themes Dark] [--language de-DE]
#
# Builds the plug-in (Qt 5, like Debian's OBS 29) and the end-to-end probe
# module in build/obs-screens, then runs tests/e2e/obs_screens.py, which starts
# OBS under Xvfb in a private network namespace for each theme. Writes
# OUT_DIR/<theme>/*.png (default build/obs-screens/pictures). Needs the
# packages of scripts/install-deps.sh and root (or user namespaces).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/obs-screens/pictures"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
	out="$1"
	shift
fi
build="$root/build/obs-screens"
jobs="$(nproc 2>/dev/null || echo 2)"

cmake -S "$root" -B "$build" -DQT_VERSION=5 -DTALLYHOOK_BUILD_TESTS=OFF -DTALLYHOOK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tallyhook -j"$jobs" >/dev/null
cmake -S "$root/tests/e2e/probe" -B "$build/probe" -DQT_VERSION=5 >/dev/null
cmake --build "$build/probe" -j"$jobs" >/dev/null

mkdir -p "$out"
exec /usr/bin/python3 "$root/tests/e2e/obs_screens.py" --module "$build/src/plugin/tallyhook.so" \
	--data "$root/data" --probe "$build/probe/tallyhook-e2e-probe.so" --out "$out" "$@"
