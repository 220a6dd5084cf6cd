"""The time of a press is the frame that was on screen: a probe source draws
the render loop's frame count into the picture, the hotkeys and the
`AddMarker` request mark while OBS records with x264 (OBS's default veryfast,
which holds frames for its B-frames and lookahead, and tune=zerolatency), and
each marker's time is looked up in the recording: the frame there must show
the number that was rendered at the press, within one frame (two after the split, see below). A pause and a
manual split are among the presses."""

import json
import subprocess
import time
from pathlib import Path

import obs_harness as h
from scenarios import LEAD_IN, Scenario, check
from scenarios_remote import call

FPS = h.FPS
WIDTH, HEIGHT = 320, 180
SOURCE_ID = "tallyhook_e2e_frame_number"


def use_frame_number_scene(run):
    """The scene shows only the probe's frame number source."""
    scene_file = run.obs_config / "basic" / "scenes" / "Test.json"
    scenes = json.loads(scene_file.read_text())
    scenes["sources"] = [s for s in scenes["sources"] if s["id"] != "color_source_v3"]
    scenes["sources"].insert(0, {"id": SOURCE_ID, "versioned_id": SOURCE_ID, "name": "Number", "enabled": True,
                                 "settings": {}})
    scene = next(s for s in scenes["sources"] if s["id"] == "scene")
    scene["settings"]["items"] = [{"name": "Number", "id": 1, "visible": True, "locked": False,
                                   "pos": {"x": 0.0, "y": 0.0}, "scale": {"x": 1.0, "y": 1.0}, "rot": 0.0,
                                   "align": 5, "bounds_type": 0}]
    scene_file.write_text(json.dumps(scenes))


def add_frame_number(run, scale=1.0):
    """Puts the probe's frame number source on top of the scene, scaled from
    the top left corner."""
    scene_file = run.obs_config / "basic" / "scenes" / "Test.json"
    scenes = json.loads(scene_file.read_text())
    scenes["sources"].insert(0, {"id": SOURCE_ID, "versioned_id": SOURCE_ID, "name": "Number", "enabled": True,
                                 "settings": {}})
    scene = next(s for s in scenes["sources"] if s["id"] == "scene")
    item_id = scene["settings"].get("id_counter", len(scene["settings"]["items"])) + 1
    scene["settings"]["items"].append({"name": "Number", "id": item_id, "visible": True, "locked": False,
                                       "pos": {"x": 0.0, "y": 0.0}, "scale": {"x": scale, "y": scale}, "rot": 0.0,
                                       "align": 5, "bounds_type": 0})
    scene["settings"]["id_counter"] = item_id
    scene_file.write_text(json.dumps(scenes))


def read_numbers(path, scale=1.0):
    """The number drawn in every frame of the video, in presentation order
    (None where the blocks do not read back: the check row disagrees);
    `scale` as the source was put into the scene."""
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(path), "-map", "0:v:0", "-fps_mode", "passthrough",
                        "-f", "rawvideo", "-pix_fmt", "gray", "-"], capture_output=True, timeout=300)
    check(r.returncode == 0, f"ffmpeg could not decode {path.name}: {r.stderr.decode(errors='replace')}")
    size = WIDTH * HEIGHT
    bw, bh = int(WIDTH * scale) // 8, int(HEIGHT * scale) // 3
    half = max(2, min(bw, bh) // 5)
    numbers = []
    for f in range(len(r.stdout) // size):
        frame = r.stdout[f * size:(f + 1) * size]

        def bit(row, col):
            y0, x0 = row * bh + bh // 2 - half, col * bw + bw // 2 - half
            total = sum(frame[(y0 + dy) * WIDTH + x0 + dx] for dy in range(2 * half) for dx in range(2 * half))
            return total > 128 * 4 * half * half

        rows = [[bit(row, col) for col in range(8)] for row in range(3)]
        ok = all(rows[0][c] != rows[2][c] for c in range(8))
        numbers.append(sum(1 << c for c in range(8) if rows[0][c]) + sum(1 << (8 + c) for c in range(8) if rows[1][c])
                       if ok else None)
    return numbers


def frame_at(ms, fps=FPS):
    """The frame of a file position in milliseconds (the plug-in truncates
    frames * 1000 / rate to whole milliseconds)."""
    return (ms + 1) * fps // 1000


class FrameClock(Scenario):
    """Every marker's time shows, in the recording, the frame rendered at its
    press."""
    name = "frame-clock"
    tune = ""
    after_stream = False
    fps = FPS

    def run(self):
        run = self.new_run(split=True, rtmp=self.after_stream)
        if self.fps != FPS:
            run.set_profile_key("Video", "FPSInt", self.fps)
        if self.tune:
            encoder = run.obs_config / "basic" / "profiles" / "Test" / "recordEncoder.json"
            settings = json.loads(encoder.read_text())
            settings["tune"] = self.tune
            encoder.write_text(json.dumps(settings))
        use_frame_number_scene(run)
        self.start(run)
        if self.after_stream:
            run.start_stream()
            time.sleep(LEAD_IN)
        rec = Path(run.start_record())
        time.sleep(LEAD_IN)
        first = [self.press(run, "tally_hook.start"), self.pause_gap(1.1), self.request(run, "mark"),
                 self.pause_gap(1.1), self.press(run, "tally_hook.mark")]
        time.sleep(0.7)
        run.pause_record()
        time.sleep(0.5)
        paused = self.press(run, "tally_hook.mark")
        time.sleep(1.5)
        run.resume_record()
        time.sleep(1.2)
        first += [self.press(run, "tally_hook.end"), self.pause_gap(0.8), self.press(run, "tally_hook.start")]
        time.sleep(1.0)
        second_file = run.split_file()
        time.sleep(1.5)
        second = [self.press(run, "tally_hook.mark"), self.pause_gap(0.8), self.request(run, "end")]
        time.sleep(1.0)
        run.stop_record()
        events = run.ws.vendor("output_events")["events"]
        self.report("signals: " + "; ".join(
            f"{e['output']} {e['signal']} R={e['at']['rendered']} V={e['at']['video']} F={e['at']['recording']}"
            for e in events))
        run.stop_obs()

        numbers = read_numbers(rec)
        start = next(e for e in events if e["output"] == "recording" and e["signal"] == "activate")["at"]
        self.report(f"{rec.name}: {len(numbers)} frames showing {numbers[0]}..{numbers[-1]}, "
                    f"{sum(n is None for n in numbers)} unreadable; at the output's activate R={start['rendered']} "
                    f"V={start['video']}")
        ok = self.check_presses(numbers, [p for p in first if p], "first file")
        # A press while paused stands at the pause: one of the last frames before it.
        pause_at = next(e for e in events if e["output"] == "recording" and e["signal"] == "pause")["at"]
        ok = self.check_presses(numbers, [paused], "first file, while paused",
                                shown_at=lambda p: (pause_at["rendered"], pause_at["rendered"] + 1)) and ok
        numbers2 = read_numbers(second_file)
        self.report(f"{second_file.name}: {len(numbers2)} frames showing {numbers2[0]}..{numbers2[-1]}")
        # After a split, one frame more either way: OBS signals the split
        # after a count of frames that is one more or one less from run to
        # run (3 or 4 past the old file's last frame, with the audio packets
        # between), and the new file's times start from that count.
        ok = self.check_presses(numbers2, [p for p in second if p], "second file", slack=2) and ok
        # The split: the old file ends where the new one begins.
        split = next(e for e in events if e["output"] == "recording" and e["signal"] == "file_changed")["at"]
        self.report(f"split: signal at R={split['rendered']} F={split['recording']}; old file {len(numbers)} frames, "
                    f"new file's first frame shows {numbers2[0]}")
        check(ok, "a marker's frame in the recording is not the one on screen at its press")

    @staticmethod
    def pause_gap(seconds):
        time.sleep(seconds)
        return None

    def press(self, run, hotkey):
        before = self.session(run)
        res = run.ws.vendor("press", {"hotkey": hotkey})
        check(res.get("found"), f"the probe found no hotkey {hotkey}")
        run.sync_ui()
        res["ms"] = self.new_time(before, self.session(run))
        res["what"] = hotkey
        return res

    def request(self, run, kind):
        before = self.session(run)
        lo = run.ws.vendor("counters")["now"]
        call(run.ws, "AddMarker", {"type": kind})
        hi = run.ws.vendor("counters")["now"]
        run.sync_ui()
        return {"before": lo, "after": hi, "ms": self.new_time(before, self.session(run)), "what": f"AddMarker {kind}"}

    def session(self, run):
        return {m["id"]: m for m in call(run.ws, "GetSession")["markers"]}

    @staticmethod
    def new_time(before, after):
        """The time the press gave: a new marker's start, or a clip's end."""
        for mid, m in after.items():
            if mid not in before:
                return m["start"]["ms"]
            if m != before[mid] and m["type"] == "clip" and not m.get("open"):
                return m["end"]["ms"]
        raise AssertionError(f"the press changed no marker: {after}")

    def check_presses(self, numbers, presses, where, shown_at=None, slack=1):
        ok = True
        for p in presses:
            ms = p["ms"]
            idx = frame_at(ms, self.fps)
            shown = numbers[idx] if 0 <= idx < len(numbers) else None
            lo, hi = (p["before"]["rendered"], p["after"]["rendered"]) if not shown_at else shown_at(p)
            good = shown is not None and lo - slack <= shown <= hi + slack
            old = p["before"]["recording"]
            old_shown = numbers[old] if 0 <= old < len(numbers) else None
            self.report(f"{where}: {p['what']} at R={p['before']['rendered']}..{p['after']['rendered']} "
                        f"V={p['before']['video']} F={old}: {ms} ms = frame {idx} shows {shown} (want {lo}..{hi}); "
                        f"the encoded count's frame shows {old_shown}"
                        + (f" ({p['before']['rendered'] - old_shown} frames earlier)" if old_shown is not None else ""))
            ok = ok and good
        return ok


class FrameClockZeroLatency(FrameClock):
    name = "frame-clock-zerolatency"
    tune = "zerolatency"


class FrameClockAfterStream(FrameClock):
    """The recording starts while a stream runs (each with its own x264), so
    the video output's count does not start at the recording."""
    name = "frame-clock-after-stream"
    after_stream = True


class FrameClock60(FrameClock):
    """At 60 frames a second."""
    name = "frame-clock-60fps"
    fps = 60


SCENARIOS = {c.name: c for c in (FrameClock, FrameClockZeroLatency, FrameClockAfterStream, FrameClock60)}
