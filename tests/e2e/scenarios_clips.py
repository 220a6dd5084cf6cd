"""Clip files from real OBS recordings: OBS records mkv and then mp4, each with
two audio tracks, while the hotkeys mark two clips and a MARK inside the
first; once the recording has stopped, Export > "Clip files" is chosen in the
panel with the X server's pointer. The files beside the recording are then
opened with ffprobe and ffmpeg: the same streams as the recording, a duration
of END minus the keyframe the clip starts at, a clean decode, the recording's
own frames from that keyframe to END, and the MARK as a chapter."""

import json
import re
import subprocess
import time
from pathlib import Path

from scenarios import DOCK_OBJECT, LEAD_IN, Panel, check, notes_for, read_text, wait_for
from scenarios_clock import add_frame_number, frame_at, read_numbers
from scenarios_remote import call

FPS = 30
NUMBER_SCALE = 0.5


def ffprobe(path, *args):
    r = subprocess.run(["ffprobe", "-v", "error", "-of", "json", *args, str(path)], capture_output=True, text=True,
                       timeout=120)
    check(r.returncode == 0, f"ffprobe {path.name}: {r.stderr.strip()}")
    return json.loads(r.stdout)


def stream_kinds(path):
    """The streams, but for the text track in which an mp4 or mov keeps its
    chapters for QuickTime players (one sample per chapter)."""
    probed = ffprobe(path, "-show_streams", "-show_chapters")
    chapters = len(probed.get("chapters", []))
    return [(s["codec_type"], s["codec_name"]) for s in probed["streams"]
            if not (chapters and s["codec_type"] == "data" and s.get("codec_tag_string") == "text"
                    and int(s.get("nb_frames", -1)) == chapters)]


def keyframe_times(path):
    frames = ffprobe(path, "-select_streams", "v:0", "-skip_frame", "nokey", "-show_entries", "frame=pts_time",
                     "-show_frames")["frames"]
    return [float(f["pts_time"]) for f in frames]


def frame_hashes(path):
    """The video's decoded frames in order: (seconds, md5 of the picture)."""
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-map", "0:v:0", "-f", "framemd5", "-"],
                       capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, f"ffmpeg framemd5 {path.name}: {r.stderr.strip()}")
    timebase, frames = 1.0, []
    for line in r.stdout.splitlines():
        tb = re.match(r"#tb 0: (\d+)/(\d+)", line)
        if tb:
            timebase = int(tb.group(1)) / int(tb.group(2))
        if line.startswith("#") or not line.strip():
            continue
        parts = [p.strip() for p in line.split(",")]
        frames.append((int(parts[2]) * timebase, parts[5]))
    return frames


def make_clock_video(folder, seconds=60, size="320x180"):
    """A video whose every frame differs (testsrc2 counts and moves), so that
    a frame tells where it is."""
    folder.mkdir(parents=True, exist_ok=True)
    clock = folder / "clock.mkv"
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi",
                    "-i", f"testsrc2=size={size}:rate={FPS}:duration={seconds}", "-c:v", "libx264", "-preset",
                    "ultrafast", str(clock)], check=True, timeout=120)
    return clock


def add_clock_source(run, clock):
    """The clock video, looping, as a media source in the scene of the run's OBS."""
    scene_file = run.obs_config / "basic" / "scenes" / "Test.json"
    scenes = json.loads(scene_file.read_text())
    scenes["sources"].insert(0, {"id": "ffmpeg_source", "versioned_id": "ffmpeg_source", "name": "Clock",
                                 "enabled": True, "settings": {"local_file": str(clock), "looping": True,
                                                               "is_local_file": True}})
    scene = next(s for s in scenes["sources"] if s["id"] == "scene")
    scene["settings"]["items"].append({"name": "Clock", "id": 2, "visible": True, "locked": False,
                                       "pos": {"x": 0.0, "y": 0.0}, "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0,
                                       "align": 5, "bounds_type": 0})
    scene["settings"]["id_counter"] = 2
    scene_file.write_text(json.dumps(scenes))


class ClipFiles(Panel):
    """Clip files cut in the panel from an mkv and from an mp4 recording."""
    name = "clip-files"

    def run(self):
        clock = self.clock_video()
        for container in ("mkv", "mp4"):
            self.one_recording(container, clock)

    def clock_video(self):
        """The clock video, played by a media source in the scene."""
        return make_clock_video(Path(self.args.keep) / self.name)

    def one_recording(self, container, clock):
        run = self.new_run(label=container)
        run.set_record_format(container)
        run.set_profile_key("AdvOut", "RecTracks", "3")  # tracks 1 and 2
        add_clock_source(run, clock)
        # The render loop's frame number in the top left quarter: what was on screen at END.
        add_frame_number(run, NUMBER_SCALE)
        self.start(run)
        shown = run.ws.vendor("show_dock", {"title": self.dock_title, "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        run.fit_main_window()

        rec = self.record(run)[0]
        check(rec.suffix == f".{container}", f"OBS records {rec.name}, not an {container}")
        time.sleep(LEAD_IN + 1.3)
        run.trigger_hotkey("tally_hook.start")
        time.sleep(1.2)
        run.trigger_hotkey("tally_hook.mark")
        time.sleep(1.5)
        ends = [run.ws.vendor("press", {"hotkey": "tally_hook.end"})]
        time.sleep(1.1)
        run.trigger_hotkey("tally_hook.start")
        time.sleep(1.7)
        ends.append(run.ws.vendor("press", {"hotkey": "tally_hook.end"}))
        time.sleep(1.0)
        session = call(run.ws, "GetSession")
        clips = [m for m in session["markers"] if m["type"] == "clip"]
        marks = [m for m in session["markers"] if m["type"] == "mark"]
        check(len(clips) == 2 and len(marks) == 1, f"GetSession answered {session}")
        run.stop_record()
        notes = notes_for(rec)
        wait_for("the notes file's end line", lambda: "Recording stopped at" in (read_text(notes) or ""), 15)

        # Export > Clip files, with the pointer, as a person would.
        export = self.words("Tallyhook.Panel.Export")
        self.click(run, DOCK_OBJECT, "button", text=export)
        wait_for("the Export menu", lambda: run.ws.vendor("widgets", {"within": "@popup"}).get("found"), 10)
        self.click(run, "@popup", "menuItem", text=self.words("Tallyhook.Export.ClipFiles"))
        folder = rec.parent / f"{rec.stem} clips"
        wrote = self.words("Tallyhook.ClipFiles.WroteMany", "2", str(folder))
        message = wait_for("the message that the clips were written", lambda: (lambda m: m if wrote in m else None)(
            {l["objectName"]: l["text"] for l in self.dock_labels(run)["labels"]}.get("message", "")), 60)
        self.report(f"{container}: message line: {message!r}")
        self.screenshot(run, f"clip-files-{container}.png")

        files = sorted(folder.iterdir())
        want = [f"{rec.stem} Clip {n}.{container}" for n in (1, 2)]
        check([f.name for f in files] == want, f"the clip folder holds {[f.name for f in files]}, not {want}")

        rec_streams = stream_kinds(rec)
        check([k for k, _ in rec_streams].count("audio") == 2, f"the recording has not two audio tracks: {rec_streams}")
        rec_keys = keyframe_times(rec)
        # Frames that show up to END may need a later one to decode (B-frames): a stream copy
        # keeps those too. In a pyramid a run of B-frames is one frame longer than the decoder's
        # delay (has_b_frames): x264's veryfast makes runs of 3 with a delay of 2, and the run's
        # first B-frame at END needs the rest of the run and the frame after it.
        video = next(s for s in ffprobe(rec, "-show_streams")["streams"] if s["codec_type"] == "video")
        delay = int(video.get("has_b_frames", 0))
        reorder = delay + 1 if delay > 1 else delay
        rec_frames = frame_hashes(rec)
        for clip, path, pressed in zip(clips, files, ends):
            start, end = clip["start"]["ms"] / 1000.0, clip["end"]["ms"] / 1000.0
            key = max(k for k in rec_keys if k <= start + 0.5 / FPS)
            check(stream_kinds(path) == rec_streams, f"{path.name} has the streams {stream_kinds(path)}, the recording "
                                                     f"{rec_streams}")
            duration = float(ffprobe(path, "-show_format")["format"]["duration"])
            check(-1.0 / FPS - 0.01 <= duration - (end - key) <= (1 + reorder) / FPS + 0.01,
                  f"{path.name} lasts {duration:.3f} s, not END - keyframe = {end - key:.3f} s (and at most "
                  f"{reorder} reordered frames)")
            r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-map", "0", "-f", "null", "-"],
                               capture_output=True, text=True, timeout=120)
            check(r.returncode == 0 and not r.stderr.strip(), f"{path.name} does not decode cleanly: {r.stderr}")
            frames = frame_hashes(path)
            first = min(range(len(rec_frames)), key=lambda i: abs(rec_frames[i][0] - key))
            check(abs(frames[0][0]) < 0.5 / FPS, f"{path.name} starts at {frames[0][0]:.3f} s, not 0")
            check(frames[0][1] == rec_frames[first][1], f"{path.name} does not start with the recording's frame at "
                                                        f"{key:.3f} s")
            hashes = [f[1] for f in frames]
            check(hashes == [f[1] for f in rec_frames[first:first + len(frames)]],
                  f"{path.name}'s frames are not the recording's from {key:.3f} s on")
            # The clip ends with the frame on screen at END (within one frame;
            # frames it holds beyond END are those the encoder reorders).
            numbers = read_numbers(path, NUMBER_SCALE)
            at_end = min(frame_at(clip["end"]["ms"]) - round(key * FPS), len(numbers) - 1)
            on_screen = (pressed["before"]["rendered"], pressed["after"]["rendered"])
            self.report(f"{container}: {path.name}: END pressed at frame {on_screen[0]}; the clip's frame at END "
                        f"({at_end}) shows {numbers[at_end]}, its last frame {numbers[-1]}")
            check(numbers[at_end] is not None and on_screen[0] - 1 <= numbers[at_end] <= on_screen[1] + 1,
                  f"{path.name} ends with the frame showing {numbers[at_end]}, not the one on screen at END "
                  f"({on_screen[0]})")
            last = rec_frames[first + len(frames) - 1][0]
            check(end - 1.5 / FPS <= last < end + (reorder + 0.5) / FPS,
                  f"{path.name}'s last frame is the recording's at {last:.3f} s, END is at {end:.3f} s")
            early = re.escape(self.words("Tallyhook.ClipFiles.StartsEarlier", clip["label"], "@")).replace(
                "@", r"([0-9]+\.[0-9])")
            said = re.search(early, message)
            on_time = self.words("Tallyhook.ClipFiles.StartsAtStart", clip["label"])
            check((said and abs(float(said.group(1)) - (start - key)) <= 0.051)
                  or (start - key < 0.05 and on_time in message),
                  f"the message does not say where {clip['label']} starts ({start - key:.3f} s early): {message!r}")
            self.report(f"{container}: {path.name}: keyframe {key:.3f} s, START {start:.3f} s, END {end:.3f} s, "
                        f"{duration:.3f} s, {len(frames)} frames (last at {last:.3f} s; {reorder} reordered), "
                        f"streams {stream_kinds(path)}")

        # Before its first mark a clip's file has a chapter named after the clip.
        chapters = [c for c in ffprobe(files[0], "-show_chapters")["chapters"]
                    if not c["tags"].get("title", "").startswith("Clip 1")]
        mark = marks[0]["start"]["ms"] / 1000.0
        first_key = max(k for k in rec_keys if k <= clips[0]["start"]["ms"] / 1000.0 + 0.5 / FPS)
        check(len(chapters) == 1 and chapters[0]["tags"].get("title", "").startswith("Mark 1")
              and abs(float(chapters[0]["start_time"]) - (mark - first_key)) < 0.05,
              f"Clip 1's chapters are {chapters}, not Mark 1 at {mark - first_key:.3f} s")
        check(not [c for c in ffprobe(files[1], "-show_chapters")["chapters"]
                   if c["tags"].get("title", "").startswith("Mark")], "Clip 2 has a chapter of a MARK outside it")
        check(not [p for p in folder.iterdir() if p.name.startswith(".")], "a temporary file was left in the folder")
        run.stop_obs()


SCENARIOS = {c.name: c for c in (ClipFiles,)}
