"""FFmpeg chapters: muxed into a real video with -map_chapters and read back
with ffprobe -show_chapters. Titles must match, times within 1 ms."""

import json
import sys

from notes_fixture import Workspace, check, run, run_export

program = sys.argv[1]
ws = Workspace()
video = ws.file("rec.mkv")
run("ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=c=blue:s=32x24:r=5:d=60", "-c:v", "ffv1", video)

notes = ws.write_notes(video, [
    ("clip", 2, 9, "first = one; #1 \\ back"),
    ("mark", 5, "emoji \U0001F3AE and \u00e9t\u00e9"),
    ("clip", 12, 30, "estimated start", True),
    ("clip", 40, None, "no end"),
    ("mark", None, "no time"),
    ("mark", 55, ""),
])
result = run_export(program, notes, "ffmpeg")
check("Left out 2 markers" in result.stderr, "the left-out markers are reported: " + result.stderr)
chapters = notes.replace(".txt", " ffmpeg chapters.txt")

muxed = ws.file("muxed.mkv")
run("ffmpeg", "-nostdin", "-v", "error", "-i", video, "-i", chapters, "-map", "0", "-map_chapters", "1", "-c", "copy", muxed)
probe = json.loads(run("ffprobe", "-v", "error", "-show_chapters", "-of", "json", muxed))["chapters"]

expected = [
    (2.0, 9.0, "Clip 1: first = one; #1 \\ back"),
    (5.0, 5.0, "Mark 1: emoji \U0001F3AE and \u00e9t\u00e9"),
    (12.0, 30.0, "~Clip 2: estimated start"),
    (55.0, 55.0, "Mark 2"),  # the mark without a time sorts last
]
check(len(probe) == len(expected), "%d chapters read back, %d expected" % (len(probe), len(expected)))
for got, (start, end, title) in zip(probe, expected):
    check(got["tags"]["title"] == title, "title %r, expected %r" % (got["tags"]["title"], title))
    check(abs(float(got["start_time"]) - start) <= 0.001, "start %s, expected %s" % (got["start_time"], start))
    check(abs(float(got["end_time"]) - end) <= 0.001, "end %s, expected %s" % (got["end_time"], end))
print("ffmpeg read back %d chapters" % len(probe))
