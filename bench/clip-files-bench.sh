#!/usr/bin/env bash
# Clip files at full size: a recording of more than 1 GB (720p at about
# 8 Mbit/s, two audio tracks, mkv, 17 minutes) with 20 clips of 10 s spread
# over it, cut by
# `tallyhook-export --format clips`, beside the same cuts by the ffmpeg
# program (-ss START -to END -c copy, once per clip), reading the whole
# recording (cat) and reading only the bytes the clips hold. Each is timed
# with a cold page cache (when this may drop it: root) and a warm one; the
# cut's memory is the maximum resident size from /usr/bin/time -v.
#
#   bash bench/clip-files-bench.sh build/qt5/src/export-cli/tallyhook-export [WORK_FOLDER]
#
# The recording goes into WORK_FOLDER (default: a new folder in /tmp) and is
# deleted at the end.
set -euo pipefail

# shellcheck source=bench/bench-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench-common.sh"

program=$(realpath "$1")
bench_work_folder tallyhook-clip-bench "${2:-}"
cd "$work"

bench_recording

# 20 clips of 10 s, spread evenly.
python3 - "$length" <<'PY'
import sys
length = float(sys.argv[1])
hms = lambda t: "%02d:%02d:%02d" % (t // 3600, t // 60 % 60, t % 60)
lines = ["ZARA DUDOR", "Recording: rec.mkv", "Folder:    .", "Started:   2024-05-01 20:00:00",
         "Times match the position in the video file.", "~ = estimated time, ??:??:?? = unknown time", "-" * 50]
cuts = []
for i in range(20):
    start = int(i * length / 20) + 7
    end = start + 10
    cuts.append((start, end))
    lines += ["", "Clip %d" % (i + 1), "  START   %s   clip %d" % (hms(start), i + 1), "  END     %s   (no note)" % hms(end)]
open("rec time notes.txt", "w", newline="").write("\r\n".join(lines) + "\r\n")
open("cuts.txt", "w").write("".join("%d %d\n" % c for c in cuts))
PY
sed -i "s|^Folder:    .*|Folder:    $work|" "rec time notes.txt"

# The bytes the clips hold: from each clip's keyframe to its END, by the
# positions of the packets in the file.
python3 - <<'PY'
import json, subprocess
ranges = []
for line in open("cuts.txt"):
    start, end = map(int, line.split())
    out = subprocess.run(["ffprobe", "-v", "error", "-read_intervals", "%d%%%d" % (start - 2, end),
                          "-show_entries", "packet=pos,size,pts_time,flags,stream_index", "-of", "json", "rec.mkv"],
                         capture_output=True, text=True, check=True).stdout
    packets = [p for p in json.loads(out)["packets"] if "pos" in p]
    keys = [p for p in packets if p["stream_index"] == 0 and "K" in p["flags"] and float(p["pts_time"]) <= start]
    first = int(keys[-1]["pos"])
    last = max(int(p["pos"]) + int(p["size"]) for p in packets if float(p["pts_time"]) < end)
    ranges.append((first, last))
open("ranges.txt", "w").write("".join("%d %d\n" % r for r in ranges))
print("Clip bytes: %d MB" % (sum(b - a for a, b in ranges) // 1000000))
PY

read_clip_bytes() {
	python3 -c '
import os
with open("rec.mkv", "rb", buffering=0) as f:
    for line in open("ranges.txt"):
        a, b = map(int, line.split())
        f.seek(a)
        left = b - a
        while left > 0:
            left -= len(f.read(min(left, 1 << 20)))'
}

ffmpeg_cuts() {
	mkdir -p ffmpeg-out
	local n=0
	while read -r from to; do
		n=$((n + 1))
		ffmpeg -v error -y -nostdin -ss "$from" -to "$to" -i rec.mkv -map 0 -c copy "ffmpeg-out/clip $n.mkv"
	done <cuts.txt
}

ours() {
	rm -rf ours-out
	/usr/bin/time -v -o time.txt "$program" "rec time notes.txt" --format clips --out ours-out 2>/dev/null
}

drop_caches() {
	sync
	echo 3 >/proc/sys/vm/drop_caches 2>/dev/null
}

seconds() {
	local before after
	before=$(date +%s.%N)
	"$@" >/dev/null
	after=$(date +%s.%N)
	python3 -c "print('%.2f' % ($after - $before))"
}

cold=no
if drop_caches; then cold=yes; fi
printf "%-34s %8s %8s\n" "what" "cold s" "warm s"
for what in "cat:cat rec.mkv" "clip bytes read:read_clip_bytes" "ffmpeg program, 20 cuts:ffmpeg_cuts" \
	"tallyhook-export --format clips:ours"; do
	name=${what%%:*}
	command=${what#*:}
	cold_time=-
	if [ "$cold" = yes ]; then
		drop_caches
		cold_time=$(seconds $command)
	fi
	$command >/dev/null # warm up
	warm_time=$(seconds $command)
	printf "%-34s %8s %8s\n" "$name" "$cold_time" "$warm_time"
done
echo "tallyhook-export: max resident $(awk '/Maximum resident/ {print $6}' time.txt) KB" \
	"($(du -sm ours-out | cut -f1) MB written in $(ls ours-out | wc -l) files)"
