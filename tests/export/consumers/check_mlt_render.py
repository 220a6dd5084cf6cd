"""The Shotcut/MLT project rendered headless by melt. The test video changes
colour every second, so each clip's first and last frames show where they
were cut from. The output's length must be the clips' total within a frame."""

import json
import sys

from notes_fixture import Workspace, check, run, run_export

program = sys.argv[1]
FPS = 30
W, H = 32, 24
ws = Workspace()
video = ws.file("rec.mkv")
# Second k is coloured (k mod 3, k/3 mod 3, k/9 mod 3) x 127: 27 distinct colours.
run("ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
    "color=c=black:s=%dx%d:r=%d:d=27,format=gbrp,"
    "geq=r='127*mod(floor(T),3)':g='127*mod(floor(T/3),3)':b='127*mod(floor(T/9),3)'" % (W, H, FPS),
    "-c:v", "ffv1", video)


def colour(second):
    return (127 * (second % 3), 127 * (second // 3 % 3), 127 * (second // 9 % 3))


clips = [(3, 7), (12, 15), (20, 26)]
notes = ws.write_notes(video, [
    ("clip", 3, 7, "first"),
    ("mark", 5, "inside the first"),
    ("mark", 9, "between clips"),
    ("clip", 12, 15, "estimated", True),
    ("clip", 20, 26, "last"),
    ("clip", 24, None, "no end"),
])
result = run_export(program, notes, "mlt", "--fps", str(FPS))
check("Left out 2 markers" in result.stderr, "left-out markers reported: " + result.stderr)
project = notes.replace(".txt", " shotcut.mlt")

rendered = ws.file("rendered.mkv")
run("melt", "-quiet", project, "-consumer", "avformat:" + rendered, "vcodec=ffv1", "an=1", "pix_fmt=yuv444p")

info = json.loads(run("ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                      "stream=nb_read_frames,r_frame_rate", "-of", "json", rendered))["streams"][0]
num, den = (int(x) for x in info["r_frame_rate"].split("/"))
frames = int(info["nb_read_frames"])
expected_frames = sum(end - start for start, end in clips) * FPS
check(num == FPS * den, "rendered at %s fps" % info["r_frame_rate"])
check(abs(frames - expected_frames) <= 1, "rendered %d frames, the clips hold %d" % (frames, expected_frames))

raw = run("ffmpeg", "-nostdin", "-v", "error", "-i", rendered, "-vf", "scale=%d:%d" % (W, H), "-f", "rawvideo", "-pix_fmt",
          "rgb24", "-")
frame_size = W * H * 3


def centre(frame):
    at = frame * frame_size + (H // 2 * W + W // 2) * 3
    return tuple(raw[at:at + 3])


def near(a, b):
    return all(abs(x - y) <= 40 for x, y in zip(a, b))


position = 0
for start, end in clips:
    first, last = centre(position), centre(position + (end - start) * FPS - 1)
    check(near(first, colour(start)), "clip from %ds starts with %r, expected %r" % (start, first, colour(start)))
    check(near(last, colour(end - 1)), "clip to %ds ends with %r, expected %r" % (end, last, colour(end - 1)))
    position += (end - start) * FPS
print("melt rendered %d frames for %d clips" % (frames, len(clips)))
