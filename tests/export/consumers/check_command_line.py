"""tallyhook-export as a user runs it: the default file names beside the notes
file (two for the EDL), --out PATH and --out -, and for a file it cannot
read, a session a format refuses (also one where nothing can be placed) or
files it cannot write: a message, a non-zero exit code and nothing written."""

import os
import re
import subprocess
import sys

from notes_fixture import Workspace, check, run_export

program = sys.argv[1]
ws = Workspace()


def call(*args):
    return subprocess.run([program, *args], capture_output=True, text=True)


notes = ws.write_notes("/srv/videos/rec.mkv", [("clip", 2, 9, "one"), ("mark", 30, "two"), ("mark", 60, "three")])
FILES = [("ffmpeg", ["ffmpeg chapters.txt"]), ("youtube", ["youtube chapters.txt"]), ("csv", ["table.csv"]),
         ("segments", ["segments.csv"]), ("mlt", ["shotcut.mlt"]), ("edl", ["edl.edl", "edl markers.edl"])]
for fmt, names in FILES:
    result = run_export(program, notes, fmt)
    for name in names:
        path = ws.file("rec time notes " + name)
        check(os.path.isfile(path), "%s: %s was written" % (fmt, path))
        check("Wrote " + path in result.stderr, "%s: the message names the file: %r" % (fmt, result.stderr))
    printed = subprocess.run([program, notes, "--format", fmt, "--out", "-"], capture_output=True).stdout
    with open(ws.file("rec time notes " + names[0]), "rb") as f:
        check(f.read() == printed, fmt + ": --out - prints the same bytes")


def read(path):
    with open(path, "rb") as f:
        return f.read()


# The EDL's markers file: printed with --markers, named after --out PATH.
printed = subprocess.run([program, notes, "--format", "edl", "--out", "-", "--markers"], capture_output=True).stdout
check(printed == read(ws.file("rec time notes edl markers.edl")), "--markers prints the markers file")
os.mkdir(ws.file("out"))
result = call(notes, "--format", "edl", "--out", ws.file("out/cut.edl"))
check(result.returncode == 0, "--out PATH: %r" % result.stderr)
check(sorted(os.listdir(ws.file("out"))) == ["cut markers.edl", "cut.edl"], "--out PATH: %r" % os.listdir(ws.file("out")))
check(read(ws.file("out/cut.edl")) == read(ws.file("rec time notes edl.edl")), "--out PATH: the same timeline")
for args in (["--format", "csv", "--out", "-", "--markers"], ["--format", "edl", "--markers"]):
    result = call(notes, *args)
    check(result.returncode == 2 and "--markers goes with" in result.stderr, "%r: %r" % (args, result.stderr))

# A mark inside a clip: on the timeline the clips alone, the mark in the markers file.
inside = ws.write_notes("/srv/videos/in.mkv", [("clip", 2, 9, "one"), ("mark", 5, "inside")], name="in time notes.txt")
run_export(program, inside, "edl")
timeline = read(ws.file("in time notes edl.edl")).decode()
markers = read(ws.file("in time notes edl markers.edl")).decode()
check(len(re.findall(r"^\d{3}  ", timeline, re.M)) == 1 and "|C:" not in timeline, "timeline: " + timeline)
check("001  001      V     C        01:00:03:00 01:00:03:01 01:00:03:00 01:00:03:01\r\n"
      " |C:ResolveColorBlue |M:Mark 1: inside |D:1\r\n" in markers, "markers: " + markers)

# YouTube: "<" and ">" left out of the titles, and said.
angled = ws.write_notes("/srv/videos/yt.mkv", [("mark", 0, "intro"), ("mark", 20, "<b>boss</b>"), ("mark", 40, "end")],
                        name="yt time notes.txt")
result = run_export(program, angled, "youtube")
lines = read(ws.file("yt time notes youtube chapters.txt")).decode()
check(lines == "00:00 Mark 1: intro\n00:20 Mark 2: bboss/b\n00:40 Mark 3: end\n", "youtube: %r" % lines)
check("Left < and > out of 1 title, as YouTube refuses them in a description (Mark 2)" in result.stderr,
      "youtube: " + result.stderr)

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
# Nothing placeable: every format but the table refuses, writes nothing and exits with 3.
lost = ws.write_notes("/srv/videos/lost.mkv", [("mark", None, "no time"), ("clip", 5, None, "no end")],
                      name="lost time notes.txt")
for fmt, _ in FILES:
    before = sorted(os.listdir(ws.path))
    result = call(lost, "--format", fmt)
    if fmt == "csv":
        check(result.returncode == 0, "csv lists markers without a time: %r" % result.stderr)
        continue
    check(result.returncode == 3, "%s, nothing placeable: exit code %d" % (fmt, result.returncode))
    check("No marker has a known place in the video." in result.stderr and "Left out 2 markers" in result.stderr,
          "%s, nothing placeable: %r" % (fmt, result.stderr))
    check(sorted(os.listdir(ws.path)) == before, fmt + ": nothing written when nothing is placeable")
    result = call(lost, "--format", fmt, "--out", "-")
    check(result.returncode == 3 and result.stdout == "", fmt + ": nothing printed when nothing is placeable")
empty = ws.write_notes("/srv/videos/empty.mkv", [], name="empty time notes.txt")
for fmt, _ in FILES:
    result = call(empty, "--format", fmt)
    check(result.returncode == 3 and "The session has no markers." in result.stderr,
          "%s, no markers: %d %r" % (fmt, result.returncode, result.stderr))
check(not any(n.startswith("empty time notes ") for n in os.listdir(ws.path)), "nothing written without markers")

# Past 999 clips the EDL is split into numbered timelines of three-digit events.
os.mkdir(ws.file("long"))
many = [("clip", 10 * i, 10 * i + 5, "c%d" % i) for i in range(1200)]
long_notes = os.path.join("long", "long time notes.txt")
ws.write_notes("/srv/videos/long.mkv", many, name=long_notes)
result = run_export(program, ws.file(long_notes), "edl")
check("split into 2 timelines" in result.stderr, "split: " + result.stderr)
written = sorted(os.listdir(ws.file("long")))
check(written == ["long time notes edl 1 markers.edl", "long time notes edl 1.edl", "long time notes edl 2 markers.edl",
                  "long time notes edl 2.edl", "long time notes.txt"], "split files: %r" % written)
for name, events in [("edl 1.edl", 999), ("edl 2.edl", 201)]:
    text = read(ws.file("long/long time notes " + name)).decode()
    numbers = re.findall(r"^(\d+) ", text, re.M)
    check(numbers == ["%03d" % (i + 1) for i in range(events)], name + ": events 001 to %03d" % events)
    check(" 01:00:00:00 " in text.split("\r\n")[3], name + " starts at 01:00:00:00")
result = call(ws.file(long_notes), "--format", "edl", "--out", "-")
check(result.returncode == 2 and result.stdout == "" and "--out - prints one file" in result.stderr,
      "a split EDL is not printed: %r" % result.stderr)

# All or nothing: when the markers file cannot be written, the earlier timeline stays as it was.
earlier = read(ws.file("in time notes edl.edl"))
os.remove(ws.file("in time notes edl markers.edl"))
os.mkdir(ws.file("in time notes edl markers.edl"))
ws.write_notes("/srv/videos/in.mkv", [("clip", 2, 12, "changed")], name="in time notes.txt")
before = sorted(os.listdir(ws.path))
result = call(inside, "--format", "edl")
check(result.returncode == 4 and "in time notes edl markers.edl: could not write" in result.stderr,
      "unwritable: %d %r" % (result.returncode, result.stderr))
check(read(ws.file("in time notes edl.edl")) == earlier, "the earlier timeline is untouched")
check(sorted(os.listdir(ws.path)) == before, "no file left behind")
print("tallyhook-export: six formats, the EDL's files, nothing placeable and the failures checked")
