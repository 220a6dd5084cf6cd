#!/usr/bin/env bash
# Pictures at full size: a recording of more than 1 GB (720p at about
# 8 Mbit/s, two audio tracks, mkv, 17 minutes, a keyframe every 2 s).
#   - one picture: tallyhook-bench-pictures (a reader opened anew for each
#     picture, and one kept open) beside the ffmpeg program doing the same
#     (`ffmpeg -ss T -i REC -frames:v 1`, one process per picture);
#   - the review page of 1,000 markers (500 clips and 500 marks, 1,500
#     pictures) by `tallyhook-export --format review`, its time and maximum
#     resident memory (/usr/bin/time -v);
#   - the memory of a cache of 10,000 pictures.
# The page cache is warm (the recording was just written).
#
#   bash bench/pictures-bench.sh BUILD_FOLDER [WORK_FOLDER]
set -euo pipefail

# shellcheck source=bench/bench-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench-common.sh"

build=$(realpath "$1")
bench_work_folder tallyhook-picture-bench "${2:-}"
cd "$work"

bench_recording
length_ms=$(python3 -c "print(int(float('$length') * 1000))")

echo "== tallyhook-bench-pictures" >&2
TALLYHOOK_BENCH_RECORDING="$work/rec.mkv" TALLYHOOK_BENCH_LENGTH_MS=$length_ms \
	"$build/bench/tallyhook-bench-pictures" --benchmark_min_time=2

echo "== the ffmpeg program, one picture per process (16 times spread over the recording)" >&2
python3 - "$length" <<'PY'
import subprocess, sys, time
length = float(sys.argv[1])
times = [length * (2 * i + 1) / 32 + 0.517 for i in range(16)]
started = time.monotonic()
for t in times:
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-nostdin", "-ss", "%.3f" % t, "-i", "rec.mkv",
                    "-frames:v", "1", "-vf", "scale=160:-2", "picture.jpg"], check=True)
print("ffmpeg -ss T -i REC -frames:v 1: %.0f ms per picture" % ((time.monotonic() - started) * 1000 / len(times)))
PY

echo "== review page of 1,000 markers" >&2
python3 - "$length" "$work" <<'PY'
import sys
length, work = float(sys.argv[1]), sys.argv[2]
hms = lambda t: "%02d:%02d:%02d" % (t // 3600, t // 60 % 60, t % 60)
lines = ["ZARA DUDOR", "Recording: rec.mkv", "Folder:    " + work, "Started:   2024-05-01 20:00:00",
         "Times match the position in the video file.", "~ = estimated time, ??:??:?? = unknown time", "-" * 50]
for i in range(500):
    start = int(i * (length - 20) / 500) + 3
    lines += ["", "Clip %d" % (i + 1), "  START   %s   clip %d" % (hms(start), i + 1), "  END     %s   (no note)" % hms(start + 8)]
for i in range(500):
    at = int(i * (length - 20) / 500) + 7
    lines += ["", "Mark %d" % (i + 1), "  AT      %s   mark %d" % (hms(at), i + 1)]
open("rec time notes.txt", "w", newline="").write("\r\n".join(lines) + "\r\n")
PY
/usr/bin/time -v "$build/src/export-cli/tallyhook-export" "rec time notes.txt" --format review 2>time.txt >/dev/null || true
grep -E "Wrote|pictures|Elapsed|Maximum resident" time.txt
echo "page: $(stat -c %s "rec time notes review.html") bytes"
