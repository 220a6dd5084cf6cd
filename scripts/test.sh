#!/usr/bin/env bash
# Builds the plug-in with Qt 5 and with Qt 6 and runs every test of both builds
# through ctest. Installs the Debian packages it needs first.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

bash "$root/scripts/install-deps.sh" || exit 1

total_passed=0
total_failed=0
status=0

for qt in 5 6; do
	build="$root/build/qt$qt"
	echo "=== Qt $qt: configure and build in $build"
	if ! cmake -S "$root" -B "$build" -DQT_VERSION="$qt" -DCMAKE_BUILD_TYPE=RelWithDebInfo; then
		echo "Qt $qt: configure failed"
		status=1
		total_failed=$((total_failed + 1))
		continue
	fi
	if ! cmake --build "$build" -j"$jobs"; then
		echo "Qt $qt: build failed"
		status=1
		total_failed=$((total_failed + 1))
		continue
	fi
	echo "=== Qt $qt: tests"
	log="$build/ctest.log"
	(cd "$build" && ctest --output-on-failure -j"$jobs") 2>&1 | tee "$log"
	[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
	summary="$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
	if [ -z "$summary" ]; then
		echo "Qt $qt: ctest ran no test"
		status=1
		continue
	fi
	failed="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")"
	count="$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$summary")"
	total_passed=$((total_passed + count - failed))
	total_failed=$((total_failed + failed))
done

echo
echo "Qt 5 and Qt 6 builds together:"
echo "$total_passed passed, $total_failed failed"
exit $status
