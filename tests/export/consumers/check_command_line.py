"""tallyhook-export as a user runs it: the default file name beside the notes
file, --out -, and for a file it cannot read or a session a format refuses:
a message with the line, a non-zero exit code and nothing written."""

import os
import subprocess
import sys

from notes_fixture import Workspace, check, run_export

program = sys.argv[1]
ws = Workspace()


def call(*args):
    return subprocess.run([program, *args], capture_output=True, text=True)


notes = ws.write_notes("/srv/videos/rec.mkv", [("clip", 2, 9, "one"), ("mark", 30, "two"), ("mark", 60, "three")])
for fmt, name in [("ffmpeg", "ffmpeg chapters.txt"), ("youtube", "youtube chapters.txt"), ("csv", "table.csv"),
                  ("segments", "segments.csv"), ("mlt", "shotcut.mlt"), ("edl", "edl.edl")]:
    result = run_export(program, notes, fmt)
    path = ws.file("rec time notes " + name)
    check(os.path.isfile(path), "%s: %s was written" % (fmt, path))
    check("Wrote " + path in result.stderr, "%s: the message names the file: %r" % (fmt, result.stderr))
    printed = subprocess.run([program, notes, "--format", fmt, "--out", "-"], capture_output=True).stdout
    with open(path, "rb") as f:
        check(f.read() == printed, fmt + ": --out - prints the same bytes")

broken = ws.file("broken time notes.txt")
with open(broken, "w", encoding="utf-8", newline="") as f:
    f.write("ZARA DUDOR\nRecording: a.mkv\nFolder: /srv\nStarted: 2024-05-01 20:00:00\n" + "-" * 50 +
            "\n\nClip 1\n  START   00:01:02   ok\n  END     00:61:00   bad\n")
before = sorted(os.listdir(ws.path))
result = call(broken, "--format", "csv")
check(result.returncode == 1, "unreadable file: exit code %d" % result.returncode)
check("line 9: minutes and seconds go up to 59" in result.stderr, "the message names the line: " + result.stderr)
check(sorted(os.listdir(ws.path)) == before, "nothing written for an unreadable file")

result = call(ws.file("missing.txt"), "--format", "csv")
check(result.returncode == 1 and "cannot read" in result.stderr, "missing file: %r" % result.stderr)

few = ws.write_notes("/srv/videos/few.mkv", [("mark", 30, "only one")], name="few time notes.txt")
before = sorted(os.listdir(ws.path))
result = call(few, "--format", "youtube")
check(result.returncode == 3 and "at least three chapters" in result.stderr, "refused: %r" % result.stderr)
check(sorted(os.listdir(ws.path)) == before, "nothing written for a refused export")

result = call(notes, "--format", "pdf")
check(result.returncode == 2 and 'no format called "pdf"' in result.stderr, "unknown format: %r" % result.stderr)
result = call(notes, "--format", "edl", "--fps", "fast")
check(result.returncode == 2, "bad frame rate: exit code %d" % result.returncode)

result = call(notes, "--format", "edl", "--fps", "30000/1001", "--out", "-")
check("00:00:02:00 00:00:09:00 01:00:00:00 01:00:07:00" in result.stdout, "NTSC timecodes: " + result.stdout)
print("tallyhook-export: six formats, three failures checked")
