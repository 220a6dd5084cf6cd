"""Every one-second span, and a spread of longer ones, of a recording cut by
tallyhook-export --format clips: each clip is written (exit 0) and decodes
with the ffmpeg program without a word. The recording is an argument (a
real OBS recording) or made here with x264's B-frame pyramid, as OBS's
default x264 settings make it.

check_clip_spans.py TALLYHOOK_EXPORT [RECORDING]"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "export", "consumers"))
from notes_fixture import Workspace, check, run  # noqa: E402

program = sys.argv[1]
ws = Workspace()


def make_pyramid(path, seconds=27):
    # OBS's x264 defaults: veryfast, B-frames in a pyramid, a keyframe every
    # 250 frames; two audio tracks.
    run("ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
        "testsrc2=size=320x180:rate=30:duration=%d" % seconds,
        "-f", "lavfi", "-i", "sine=frequency=440:duration=%d" % seconds,
        "-f", "lavfi", "-i", "sine=frequency=880:duration=%d" % seconds,
        "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-preset", "veryfast",
        "-x264-params", "b-pyramid=normal:keyint=250", "-bf", "3", "-c:a", "aac", path)


def video_seconds(path):
    out = run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "json", path)
    return int(float(json.loads(out)["format"]["duration"]))


def cut(recording, start, end):
    name = "%s %d-%d" % (os.path.basename(recording), start, end)
    folder = ws.file(name + " clips")
    notes = ws.write_notes(recording, [("clip", start, end, "")], name=name + " time notes.txt")
    done = subprocess.run([program, notes, "--format", "clips", "--out", folder], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        return "exit %d: %s" % (done.returncode, done.stderr.strip())
    clips = [f for f in os.listdir(folder) if not f.startswith(".")]
    if len(clips) != 1:
        return "files: %s" % clips
    decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", os.path.join(folder, clips[0]),
                              "-map", "0", "-f", "null", "-"], capture_output=True, text=True,
                             stdin=subprocess.DEVNULL)
    if decoded.returncode != 0 or decoded.stderr.strip():
        return "ffmpeg decoding: %s" % decoded.stderr.strip()[-500:]
    return None


if len(sys.argv) > 2:
    recordings = [sys.argv[2]]
else:
    recordings = [ws.file("pyramid.mkv"), ws.file("pyramid.mp4")]
    for path in recordings:
        make_pyramid(path)

failures = []
spans = 0
for recording in recordings:
    length = video_seconds(recording)
    chosen = [(s, s + 1) for s in range(length)]
    chosen += [(s, s + n) for n in (3, 7, 12) for s in range(0, length - n, 4)]
    chosen += [(0, length)]
    for start, end in chosen:
        spans += 1
        problem = cut(recording, start, end)
        if problem:
            failures.append("%s %d-%d s: %s" % (os.path.basename(recording), start, end, problem))
for failure in failures:
    print(failure)
check(not failures, "%d of %d spans failed" % (len(failures), spans))
print("%d spans cut and decoded" % spans)
