#!/usr/bin/env bash
# One clip cut from a growing mkv of more than 5 GB while a writer appends
# (bench/bench-clip-growing.cpp): a 20 s segment of 720p at about 8 Mbit/s
# with two audio tracks, repeated by the benchmark to 5.2 GB.
#
#   bash bench/clip-growing-bench.sh build/qt5/bench/tallyhook-bench-clip-growing [WORK_FOLDER [GB [mp4]]]
set -euo pipefail

program=$(realpath "$1")
work=${2:-$(mktemp -d /tmp/tallyhook-clip-growing.XXXXXX)}
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -y -nostdin -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=20,noise=alls=6:allf=t" \
	-f lavfi -i "sine=frequency=440:duration=20" -f lavfi -i "sine=frequency=880:duration=20" \
	-map 0 -map 1 -map 2 -c:v libx264 -preset ultrafast -crf 23 -g 60 -c:a aac -b:a 160k "$work/segment.mkv"
"$program" "$work/segment.mkv" "$work" "${3:-5.2}" ${4:-}
