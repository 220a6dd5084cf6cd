"""Clip files of a recording made by real OBS with its own default x264
settings (veryfast, B-frames in a pyramid, a keyframe every 250 frames) and
two audio tracks, of a moving picture: tallyhook-export --format clips cuts
every one-second span and a spread of longer ones, and each clip decodes
with the ffmpeg program without a word (tests/clips/check_clip_spans.py)."""

import subprocess
import sys
import time
from pathlib import Path

from scenarios import Scenario, check
from scenarios_clips import add_clock_source, make_clock_video

RECORD_SECONDS = 27.5


class ClipSpans(Scenario):
    name = "clip-spans"

    def run(self):
        export = Path(self.args.module).parent.parent / "export-cli" / "tallyhook-export"
        check(export.exists(), f"no tallyhook-export beside the module: {export}")
        for container in ("mkv", "mp4"):
            rec = self.record_default_x264(container)
            spans = Path(__file__).resolve().parent.parent / "clips" / "check_clip_spans.py"
            r = subprocess.run([sys.executable, str(spans), str(export), str(rec)], capture_output=True, text=True,
                               stdin=subprocess.DEVNULL, timeout=280)
            self.report(f"{container}: {r.stdout.strip().splitlines()[-1] if r.stdout.strip() else r.stderr[-300:]}")
            check(r.returncode == 0, f"{rec.name}: {r.stdout[-3000:]} {r.stderr[-2000:]}")

    def record_default_x264(self, container):
        run = self.new_run(label=container)
        prof = run.obs_config / "basic" / "profiles" / "Test"
        (prof / "recordEncoder.json").write_text("{}")  # OBS's own defaults
        for key, value in (("BaseCX", 640), ("BaseCY", 360), ("OutputCX", 640), ("OutputCY", 360)):
            run.set_profile_key("Video", key, value)
        run.set_profile_key("AdvOut", "RecFormat", container)
        run.set_profile_key("AdvOut", "RecTracks", "3")  # tracks 1 and 2
        add_clock_source(run, make_clock_video(run.root, size="640x360"))
        self.start(run)
        rec = Path(run.start_record())
        time.sleep(RECORD_SECONDS)
        run.stop_record()
        run.stop_obs()
        return rec


SCENARIOS = {c.name: c for c in (ClipSpans,)}
