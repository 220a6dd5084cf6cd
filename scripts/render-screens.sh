#!/usr/bin/env bash
# Renders the panel and its dialogs to PNG files, so that they can be looked at:
#
#   bash scripts/render-screens.sh [OUT_DIR]     (default build/screens)
#
# Builds tallyhook-render in build/render with the default Qt (the one the
# installed OBS uses) and runs it on Qt's offscreen platform. The program
# drives the real panel and dialogs against the fake OBS host of the unit
# tests; OBS itself is not started. Needs the packages of scripts/install-deps.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/screens}"
build="$root/build/render"
jobs="$(nproc 2>/dev/null || echo 2)"

if command -v fc-list >/dev/null 2>&1 && [ -z "$(fc-list 2>/dev/null | head -n 1)" ]; then
	echo "render-screens: fontconfig finds no font, text will show as boxes (Debian: fonts-dejavu-core)" >&2
fi

cmake -S "$root" -B "$build" -DTALLYHOOK_BUILD_TESTS=ON -DTALLYHOOK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tallyhook-render -j"$jobs" >/dev/null

mkdir -p "$out"
out="$(cd "$out" && pwd)"
rm -f "$out"/panel-*.png "$out"/note-popup.png "$out"/edit-*.png "$out"/session-notes.png "$out"/quick-notes*.png

# Without the offscreen platform's notes on window features it lacks.
QT_QPA_PLATFORM=offscreen "$build/tools/render/tallyhook-render" "$out" \
	2> >(grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR not set' >&2)

echo
ls -l "$out"/*.png
