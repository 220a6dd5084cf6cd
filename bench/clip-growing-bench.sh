#!/usr/bin/env bash
# One clip cut from a growing mkv of more than 5 GB while a writer appends
# (bench/bench-clip-growing.cpp): a 20 s segment of 720p at about 8 Mbit/s
# with two audio tracks, repeated by the benchmark to 5.2 GB.
#
#   bash bench/clip-growing-bench.sh build/qt5/bench/tallyhook-bench-clip-growing [WORK_FOLDER [GB [mp4]]]
set -euo pipefail

# shellcheck source=bench/bench-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench-common.sh"

program=$(realpath "$1")
bench_work_folder tallyhook-clip-growing "${2:-}"
bench_segment "$work/segment.mkv"
"$program" "$work/segment.mkv" "$work" "${3:-5.2}" ${4:-}
