#!/usr/bin/env bash
# Headless demo of the tallyhook plug-in for a machine without a display.
#
#   bash scripts/demo-headless.sh [OUTPUT_DIR]
#
# Uses the plug-in installed in the user's OBS plug-in folder (by
# scripts/run.sh); when none is installed there, builds it from this tree
# without installing it. Then, inside a private network namespace (OBS
# contacts the internet when it starts, and obs-websocket listens on all
# addresses), with Xvfb and a fresh OBS configuration: starts OBS Studio with
# the plug-in, turns the panel on from the Docks menu, records a few seconds,
# marks a clip (START, END hotkeys) and a moment (MARK hotkey), stops, prints
# the notes file, saves a screenshot of the main window with the panel, and
# exits OBS with SIGINT. Needs root (or user namespaces) for `unshare --net`.
#
# Output (default build/demo): tallyhook-demo.png, the notes file, and obs/
# with the OBS folder, the recording and the OBS log.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/demo}"
python=/usr/bin/python3

for tool in obs Xvfb xdotool import ffprobe unshare cmake; do
	if ! command -v "$tool" >/dev/null 2>&1; then
		echo "demo: $tool is missing (bash scripts/install-deps.sh installs what the demo needs)" >&2
		exit 1
	fi
done
if ! "$python" -c 'import websockets' 2>/dev/null; then
	echo "demo: python3-websockets is missing" >&2
	exit 1
fi

config_home="${XDG_CONFIG_HOME:-$HOME/.config}"
plugin_dir="${TALLYHOOK_PLUGIN_DIR:-$config_home/obs-studio/plugins/tallyhook}"
module="$plugin_dir/bin/64bit/tallyhook.so"
data="$plugin_dir/data"
if [ -f "$module" ] && [ -d "$data" ]; then
	echo "demo: using the installed plug-in in $plugin_dir"
else
	echo "demo: no plug-in installed in $plugin_dir; building it from $root"
	build="$root/build/demo-module"
	cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYHOOK_BUILD_TESTS=OFF \
		-DTALLYHOOK_BUILD_BENCH=OFF >/dev/null
	cmake --build "$build" --target tallyhook -j"$(nproc 2>/dev/null || echo 2)" >/dev/null
	module="$build/src/plugin/tallyhook.so"
	data="$root/data"
fi

# The demo's helper module turns the panel on through its Docks menu entry and
# tells when OBS's UI thread has handled a hotkey press.
probe_build="$root/build/demo-probe"
cmake -S "$root/tests/e2e/probe" -B "$probe_build" -DQT_VERSION=5 >/dev/null
cmake --build "$probe_build" >/dev/null

exec "$python" "$root/tests/e2e/demo_headless.py" --module "$module" --data "$data" \
	--probe "$probe_build/tallyhook-e2e-probe.so" --out "$out"
