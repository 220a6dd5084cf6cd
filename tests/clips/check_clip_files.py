"""tallyhook-export --format clips as a user runs it, with real consumers
reading what it writes: ffprobe sees the recording's streams and the marks as
chapters, ffmpeg decodes every clip without a word, and the first and last
frames are the right ones (each frame of the recordings shows its number).
Then the command's exit codes, --out, the progress on a terminal only, and
Ctrl+C, which leaves no part of a clip behind."""

import json
import os
import pty
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "export", "consumers"))
from notes_fixture import Workspace, check, run  # noqa: E402

program = sys.argv[1]
ws = Workspace()
RATE = 30
GOP = 60  # a keyframe every 2 s


def source(seconds, audio_tracks):
    args = ["-f", "lavfi", "-i", "color=black:size=64x64:rate=%d:duration=%d,"
            "geq=lum='16+mod(N,50)*4':cb='64+floor(N/50)*8':cr=128" % (RATE, seconds)]
    for i in range(audio_tracks):
        args += ["-f", "lavfi", "-i", "sine=frequency=%d:duration=%d" % (440 * (i + 1), seconds)]
    for i in range(audio_tracks + 1):
        args += ["-map", str(i)]
    return args


def make(path, seconds=12, audio_tracks=2, bframes=2, extra=()):
    run("ffmpeg", "-nostdin", "-v", "error", "-y", "-nostdin", *source(seconds, audio_tracks), "-c:v", "libx264", "-crf", "5",
        "-g", str(GOP), "-keyint_min", str(GOP), "-sc_threshold", "0", "-bf", str(bframes), "-c:a", "aac",
        *extra, path)


def probe(path):
    out = run("ffprobe", "-v", "error", "-show_streams", "-show_chapters", "-show_format", "-of", "json", path)
    return json.loads(out)


def media_streams(info):
    # An mp4 keeps its chapters in a text track of its own (bin_data).
    return [(s["codec_type"], s["codec_name"]) for s in info["streams"] if s.get("codec_name") != "bin_data"]


def frame_numbers(path):
    raw = run("ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-vf", "crop=2:2:31:31", "-fps_mode", "passthrough",
              "-f", "rawvideo", "-pix_fmt", "yuv420p", "-")
    numbers = []
    for i in range(0, len(raw), 6):  # 2x2 luma, one blue, one red
        y, u = raw[i], raw[i + 4]
        numbers.append(round((y - 16) / 4) + 50 * round((u - 64) / 8))
    return numbers


def video_span(path):
    """Seconds from the first video frame's start to the last one's end, and the first start."""
    out = run("ffprobe", "-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time,duration_time",
              "-of", "json", path)
    packets = json.loads(out)["packets"]
    starts = [float(p["pts_time"]) for p in packets]
    ends = [float(p["pts_time"]) + float(p.get("duration_time", 1 / RATE)) for p in packets]
    return max(ends) - min(starts), min(starts)


def notes(recording, markers, name):
    return ws.write_notes(recording, markers, name=name)


# One clip from 5 s to 9 s with a mark at 6 s: the clip starts at the
# keyframe at 4 s, 1 s before its START.
START, END, KEY, MARK = 5, 9, 4, 6
CONTAINERS = [
    # name, file, audio tracks, muxer options, holds chapters, B-frames
    ("mkv", "rec.mkv", 2, [], True, 2),
    ("mkv without B-frames", "flat.mkv", 2, [], True, 0),
    ("mp4", "rec.mp4", 2, [], True, 2),
    ("mov", "rec.mov", 2, [], True, 2),
    ("flv", "rec.flv", 1, [], False, 2),
    ("ts", "rec.ts", 2, [], False, 2),
    ("Hybrid MP4 (fragmented)", "hybrid.mp4", 2, ["-movflags", "frag_keyframe+empty_moov"], True, 2),
]
for name, file, tracks, extra, chapters, bframes in CONTAINERS:
    recording = ws.file(file)
    make(recording, audio_tracks=tracks, bframes=bframes, extra=extra)
    base = os.path.splitext(file)[0]
    note_file = notes(recording, [("clip", START, END, "boss: down?"), ("mark", MARK, "in")], base + " time notes.txt")
    result = subprocess.run([program, note_file, "--format", "clips"], capture_output=True, text=True)
    check(result.returncode == 0, "%s: exit code %d: %s" % (name, result.returncode, result.stderr))
    clip = ws.file("%s clips/%s Clip 1 boss down.%s" % (base, base, file.rsplit(".", 1)[1]))
    check(os.path.isfile(clip), "%s: %s was written: %r" % (name, clip, os.listdir(ws.path)))
    check("Clip 1 starts 1.0 s before its START, at a keyframe" in result.stderr and "Wrote " + clip in result.stderr,
          "%s: the report: %r" % (name, result.stderr))
    check("Cutting clips" not in result.stderr, name + ": no progress when standard error is not a terminal")

    source_info, clip_info = probe(recording), probe(clip)
    check(media_streams(clip_info) == media_streams(source_info),
          "%s: streams %r, the recording's %r" % (name, media_streams(clip_info), media_streams(source_info)))
    decoded = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", clip, "-map", "0", "-f", "null", "-"],
                             capture_output=True, text=True)
    check(decoded.returncode == 0 and decoded.stderr == "", "%s: decoding says %r" % (name, decoded.stderr))

    # The clip ends with the frame at END; the reordering of B-frames may
    # need up to that many frames after it.
    frame = 1 / RATE
    span, first_start = video_span(clip)
    length = END - KEY
    check(length - frame <= span <= length + (1 + bframes) * frame,
          "%s: the video lasts %.3f s, END minus the keyframe is %d s" % (name, span, length))
    numbers = frame_numbers(clip)
    check(numbers[0] == KEY * RATE, "%s: the first frame is %d, not the keyframe's %d" % (name, numbers[0], KEY * RATE))
    check(END * RATE <= numbers[-1] <= END * RATE + bframes,
          "%s: the last frame is %d, END's is %d" % (name, numbers[-1], END * RATE))
    check(numbers == list(range(numbers[0], numbers[0] + len(numbers))), "%s: frames missing: %r" % (name, numbers))
    # Every stream shifted alike: the audio starts with the video.
    for stream in clip_info["streams"]:
        if stream["codec_type"] == "audio":
            offset = float(stream["start_time"]) - first_start
            check(abs(offset) <= frame, "%s: audio starts %.3f s from the video" % (name, offset))

    titles = [(c["tags"]["title"], round(float(c["start_time"]), 3)) for c in clip_info["chapters"]]
    if chapters:
        check(titles == [("Clip 1: boss: down?", 0.0), ("Mark 1: in", float(MARK - KEY))],
              "%s: chapters %r" % (name, titles))
    else:
        check(titles == [] and "Clip 1: its file's container holds no chapters; 1 mark is inside it"
              in result.stderr, "%s: chapters %r, report %r" % (name, titles, result.stderr))

# --out FOLDER, and a taken name gets " (2)".
mkv = ws.file("rec.mkv")
mkv_notes = notes(mkv, [("clip", START, END, "boss: down?")], "rec time notes.txt")
out = ws.file("chosen")
for expected in ["rec Clip 1 boss down.mkv", "rec Clip 1 boss down (2).mkv"]:
    result = subprocess.run([program, mkv_notes, "--format", "clips", "--out", out], capture_output=True, text=True)
    check(result.returncode == 0 and "Wrote %s/%s" % (out, expected) in result.stderr, "--out: %r" % result.stderr)
check(sorted(os.listdir(out)) == ["rec Clip 1 boss down (2).mkv", "rec Clip 1 boss down.mkv"], "--out: %r" % os.listdir(out))


def call(*args):
    return subprocess.run([program, *args], capture_output=True, text=True)


result = call(mkv_notes, "--format", "clips", "--out", "-")
check(result.returncode == 2 and "--format clips writes video files into a folder" in result.stderr, "--out -")
no_clip = notes(mkv, [("mark", 3, "only")], "noclip time notes.txt")
result = call(no_clip, "--format", "clips")
check(result.returncode == 3 and "Clip files: There is no clip with a known start and end to cut." in result.stderr,
      "no clip: %d %r" % (result.returncode, result.stderr))
missing = notes("/nowhere/gone.mkv", [("clip", 1, 2, "")], "gone time notes.txt")
result = call(missing, "--format", "clips")
check(result.returncode == 5 and "/nowhere/gone.mkv" in result.stderr, "missing: %d %r" % (result.returncode, result.stderr))
check(not os.path.exists(ws.file("gone clips")), "missing: no folder made")
with open(ws.file("plain file"), "w") as f:
    f.write("x")
result = call(mkv_notes, "--format", "clips", "--out", ws.file("plain file/clips"))
check(result.returncode == 4 and "could not be written" in result.stderr, "unwritable: %d %r" % (result.returncode, result.stderr))
# A muxer's refusal is a cutting failure (5), not a write failure (4): a clock
# that jumps back 1 s at 5 s makes decoding times that do not grow.
jump = ws.file("jump.mkv")
run("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", mkv, "-map", "0:v", "-c", "copy", "-bsf:v",
    "setts=pts=if(gte(PTS\\,5000)\\,PTS-1000\\,PTS):dts=N", jump)
jump_notes = notes(jump, [("clip", 4, 9, "")], "jump time notes.txt")
result = call(jump_notes, "--format", "clips")
check(result.returncode == 5 and "Clip 1 could not be cut into %s" % ws.file("jump clips/jump Clip 1.mkv") in result.stderr
      and "FFmpeg: " in result.stderr, "refused: %d %r" % (result.returncode, result.stderr))
check(not os.path.exists(ws.file("jump clips")), "refused: nothing left")
# An mp4 without its index: the error names the file.
with open(ws.file("noindex.mp4"), "wb") as f:
    f.write(open(ws.file("rec.mp4"), "rb").read()[:4096])  # its moov comes last
result = call(notes(ws.file("noindex.mp4"), [("clip", 1, 2, "")], "noindex time notes.txt"), "--format", "clips")
check(result.returncode == 5 and ws.file("noindex.mp4") in result.stderr, "no index: %d %r" % (result.returncode,
                                                                                           result.stderr))

# The progress on a terminal.
leader, follower = pty.openpty()
process = subprocess.Popen([program, mkv_notes, "--format", "clips", "--out", ws.file("tty")], stdout=subprocess.DEVNULL,
                           stderr=follower)
os.close(follower)
shown = b""
while True:
    try:
        chunk = os.read(leader, 4096)
    except OSError:
        break
    if not chunk:
        break
    shown += chunk
check(process.wait() == 0 and b"Cutting clips: 100%" in shown, "progress on a terminal: %r" % shown)

# Ctrl+C while the first of ten clips is being written.
big = ws.file("big.mkv")
run("ffmpeg", "-nostdin", "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=40",
    "-f", "lavfi", "-i", "sine=duration=40", "-map", "0", "-map", "1", "-c:v", "libx264", "-preset", "ultrafast",
    "-qp", "0", "-g", "60", "-c:a", "aac", big)
big_notes = notes(big, [("clip", 1, 39, "whole %d" % i) for i in range(10)], "big time notes.txt")
folder = ws.file("big clips")
process = subprocess.Popen([program, big_notes, "--format", "clips"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           text=True)
deadline = time.monotonic() + 60
while time.monotonic() < deadline and not (os.path.isdir(folder) and any(n.endswith(".part") for n in os.listdir(folder))):
    time.sleep(0.001)
process.send_signal(signal.SIGINT)
_, errors = process.communicate()
check(process.returncode == 130 and "Cancelled while cutting Clip " in errors, "Ctrl+C: %d %r" % (process.returncode, errors))
left = os.listdir(folder) if os.path.isdir(folder) else []
check(not any(n.endswith(".part") for n in left), "Ctrl+C left %r" % left)
check(len(left) < 10 and len(left) == errors.count("Wrote "), "Ctrl+C: the files written are reported: %r" % left)
print("clip files: %d containers read back by ffprobe and ffmpeg, --out, exit codes, progress and Ctrl+C checked"
      % len(CONTAINERS))
