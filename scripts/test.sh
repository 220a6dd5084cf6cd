#!/usr/bin/env bash
# Builds the plug-in with Qt 5 and with Qt 6 and runs every test of both builds
# through ctest; then builds the unit tests and the fuzz targets once more with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer (Qt 5) and runs them
# (each fuzz target replays its corpus and fuzzes for a short while); then
# builds and tests with Qt 6 in a root of Debian 13 and one of unstable
# (scripts/root.sh), which it makes first when the machine has none; last runs
# some end-to-end scenarios with sanitized modules in Debian 13's OBS.
# Installs the Debian packages it needs first.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$root/scripts/install-deps.sh" || exit 1

total_passed=0
total_failed=0
status=0

# build_and_test LABEL BUILD_DIR CMAKE_ARGS...: configure, build, run ctest and
# add its counts to the totals. Builds only the targets in `only_targets` and
# runs only the tests that `only_tests` matches when those are set.
only_targets=()
only_tests=""
build_and_test() {
	local label="$1" build="$2"
	shift 2
	local started=$SECONDS
	# Inside a root (with only loopback) when TALLYHOOK_IN_ROOT names one.
	local in=()
	[ -n "${TALLYHOOK_IN_ROOT:-}" ] && in=(bash "$root/scripts/root.sh" run-offline "$TALLYHOOK_IN_ROOT")
	echo "=== $label: configure and build in $build"
	if ! "${in[@]}" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"; then
		echo "$label: configure failed"
		status=1
		total_failed=$((total_failed + 1))
		return
	fi
	local targets=()
	[ "${#only_targets[@]}" -gt 0 ] && targets=(--target "${only_targets[@]}")
	if ! "${in[@]}" cmake --build "$build" -j"$jobs" "${targets[@]}"; then
		echo "$label: build failed"
		status=1
		total_failed=$((total_failed + 1))
		return
	fi
	local built=$SECONDS
	echo "=== $label: tests"
	local log="$build/ctest.log"
	"${in[@]}" bash -c 'cd "$1" && ctest --output-on-failure -j"$2" ${3:+-R "$3"}' ctest "$build" "$jobs" \
		"$only_tests" 2>&1 | tee "$log"
	[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
	echo "=== $label: build $((built - started)) s, tests $((SECONDS - built)) s," \
		"$(df -h --output=avail "$build" 2>/dev/null | tail -n 1 | tr -d ' ') left on the disk"
	local summary
	summary="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
	if [ -z "$summary" ]; then
		echo "$label: ctest ran no test"
		status=1
		return
	fi
	local failed count
	failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")"
	count="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")"
	total_passed=$((total_passed + count - failed))
	total_failed=$((total_failed + failed))
}

for qt in 5 6; do
	build_and_test "Qt $qt" "$root/build/qt$qt" -DQT_VERSION="$qt"
done

# Only what the sanitizers and the fuzzer look at: the unit tests and the fuzz
# targets, no benchmark, render tool or end-to-end tests.
build_and_test "Sanitizers and fuzzing (clang, Qt 5)" "$root/build/sanitizers" -DQT_VERSION=5 \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTALLYHOOK_SANITIZE=ON -DTALLYHOOK_FUZZ=ON \
	-DTALLYHOOK_E2E=OFF -DTALLYHOOK_BUILD_BENCH=OFF -DTALLYHOOK_BUILD_TOOLS=OFF

# The same code in Debian 13 (OBS 30.2, Qt 6.8, FFmpeg 7.1) and unstable
# (OBS 32, Qt 6.11, FFmpeg 9), each in a root of its own (scripts/root.sh),
# made when the machine has none and reused when it has.
for release in trixie sid; do
	started=$SECONDS
	echo "=== root $release: make or reuse"
	if ! bash "$root/scripts/root.sh" make "$release"; then
		echo "root $release: not made"
		status=1
		total_failed=$((total_failed + 1))
		continue
	fi
	echo "=== root $release: ready in $((SECONDS - started)) s"
	TALLYHOOK_IN_ROOT="$release" build_and_test "OBS in $release (Qt 6)" "$root/build/$release" -DQT_VERSION=6 \
		-DTALLYHOOK_BUILD_BENCH=OFF
	echo "=== root $release: $((SECONDS - started)) s in all"
done

# Our modules built with AddressSanitizer and UndefinedBehaviorSanitizer (GCC)
# inside the real OBS 30.2.3, with the sanitizer's runtime preloaded into OBS:
# the scenarios that run our threads (notes writer, remote requests, clip
# files, live clips, pictures) and OBS's exit.
only_targets=(tallyhook tallyhook-e2e-probe)
only_tests='^e2e-(pause|panel|remote-burst|clip-files|live-clips-hybrid|chapters|pictures-hybrid)$'
TALLYHOOK_IN_ROOT=trixie build_and_test "Sanitized modules in OBS 30.2.3 (trixie)" "$root/build/trixie-sanitized" \
	-DQT_VERSION=6 -DTALLYHOOK_SANITIZE=ON -DTALLYHOOK_BUILD_BENCH=OFF -DTALLYHOOK_BUILD_TOOLS=OFF
only_targets=()
only_tests=""

echo
echo "Qt 5, Qt 6, sanitized and root builds together:"
echo "$total_passed passed, $total_failed failed"
exit $status
