#!/usr/bin/env bash
# Builds the notes reader's fuzz target with clang and runs it for a while:
#   bash tests/fuzz/run-notes-reader-fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
seconds="${1:-60}"
build="$root/build/fuzz-notes-reader"
mkdir -p "$build/source" "$build/corpus"
printf 'cmake_minimum_required(VERSION 3.16...3.25)\nproject(fuzz-notes-reader LANGUAGES C CXX)\ninclude("%s")\n' \
	"$root/tests/fuzz/notes-reader.cmake" >"$build/source/CMakeLists.txt"
cmake -S "$build/source" -B "$build/out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/out" --target fuzz-notes-reader -j2
cd "$build"
exec "$build/out/fuzz-notes-reader" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
	"$build/corpus" "$root/tests/fuzz/corpus/notes-reader"
