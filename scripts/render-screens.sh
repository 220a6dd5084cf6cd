#!/usr/bin/env bash
# Renders the panel and its dialogs to PNG files, so that they can be looked at:
#
#   bash scripts/render-screens.sh [OUT_DIR] [--locale NAME | --all-locales]
#
# OUT_DIR is build/screens by default. --locale renders in one language of
# data/locale (en-US by default); --all-locales renders every one of them,
# each into OUT_DIR/<language>/.
#
# Builds tallyhook-render in build/render with the default Qt (the one the
# installed OBS uses) and runs it on Qt's offscreen platform. The program
# drives the real panel and dialogs against the fake OBS host of the unit
# tests; OBS itself is not started. Needs the packages of scripts/install-deps.sh.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/screens"
locales=(en-US)
while [ $# -gt 0 ]; do
	case "$1" in
	--locale)
		locales=("$2")
		shift 2
		;;
	--all-locales)
		locales=()
		for file in "$root"/data/locale/*.ini; do
			locales+=("$(basename "$file" .ini)")
		done
		shift
		;;
	*)
		out="$1"
		shift
		;;
	esac
done
build="$root/build/render"
jobs="$(nproc 2>/dev/null || echo 2)"

if command -v fc-list >/dev/null 2>&1 && [ -z "$(fc-list 2>/dev/null | head -n 1)" ]; then
	echo "render-screens: fontconfig finds no font, text will show as boxes (Debian: fonts-dejavu-core)" >&2
fi

cmake -S "$root" -B "$build" -DTALLYHOOK_BUILD_TESTS=ON -DTALLYHOOK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target tallyhook-render -j"$jobs" >/dev/null

render() {
	local dir="$1" locale="$2"
	mkdir -p "$dir"
	dir="$(cd "$dir" && pwd)"
	rm -f "$dir"/panel-*.png "$dir"/note-popup.png "$dir"/edit-*.png "$dir"/session-notes.png "$dir"/quick-notes*.png
	# Without the offscreen platform's notes on window features it lacks.
	QT_QPA_PLATFORM=offscreen "$build/tools/render/tallyhook-render" "$dir" --locale "$locale" \
		2> >(grep -v -e 'This plugin does not support' -e 'XDG_RUNTIME_DIR not set' >&2)
	echo
	ls -l "$dir"/*.png
}

if [ ${#locales[@]} -eq 1 ]; then
	render "$out" "${locales[0]}"
else
	for locale in "${locales[@]}"; do
		render "$out/$locale" "$locale"
	done
fi
