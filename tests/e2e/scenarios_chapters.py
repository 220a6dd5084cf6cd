"""Recording chapters in OBS 30.2 and later: OBS records Hybrid MP4
(RecFormat2=hybrid_mp4) while the hotkeys press START, MARK, END, then MARK
during a pause and MARK after it; ffprobe then reads the file's chapters. Every
START and MARK made while the recording ran is a chapter named after its
marker, at the marker's place in the file, after OBS's own "Start" at 0; the MARK made during the pause is
none (OBS takes no chapter then) and END adds none. Then an mkv recording with
two MARKs: the file has no chapters, and OBS's log says once that the recording
takes none."""

import time

import obs_harness as h
from scenarios import GAP, LEAD_IN, Scenario, check, notes_for, wait_for
from scenarios_clips import ffprobe
from scenarios_remote import call

# How far a chapter may lie from its marker's time in the file, which is the
# frame on screen at the press: OBS 30.2 stamps it at the last packet written,
# which lags the picture by the encoder's delay (20 frames, 0.67 s, with x264
# veryfast at 30 fps; 0.77 s seen), OBS 32 at the frame shown at the call.
EARLY_S = 1.2
LATE_S = 2.0
NO_CHAPTERS_LOG = "This recording takes no chapters (only Hybrid MP4 does)"


class Chapters(Scenario):
    name = "chapters"

    def run(self):
        check(h.obs_version() >= (30, 2), f"OBS {h.obs_version()} has no recording chapters (30.2 and later)")
        self.hybrid_mp4()
        self.mkv()

    def press(self, run, hotkey, count, notes, clock):
        self.hotkey(run, hotkey, notes, count, clock)
        time.sleep(GAP)

    def markers(self, run):
        return call(run.ws, "GetSession")["markers"]

    def hybrid_mp4(self):
        run = self.new_run("hybrid")
        run.set_record_format("hybrid_mp4")
        self.start(run)
        rec, _, _ = self.record(run)
        check(rec.suffix == ".mp4", f"a Hybrid MP4 recording is an .mp4 file, not {rec}")
        notes = notes_for(rec)
        clock = run.record_ms
        time.sleep(LEAD_IN)
        self.press(run, "tally_hook.start", 1, notes, clock)
        self.press(run, "tally_hook.mark", 2, notes, clock)
        self.press(run, "tally_hook.end", 2, notes, clock)
        run.pause_record()
        self.press(run, "tally_hook.mark", 3, notes, clock)
        run.resume_record()
        time.sleep(GAP)
        self.press(run, "tally_hook.mark", 4, notes, clock)
        markers = self.markers(run)
        run.stop_record()
        wait_for("the recording's end in the notes file",
                 lambda: "Recording stopped at" in (notes.read_text(encoding="utf-8") if notes.exists() else ""),
                 timeout=10)

        chapters = ffprobe(rec, "-show_chapters")["chapters"]
        titles = [c.get("tags", {}).get("title") for c in chapters]
        self.report(f"OBS {'.'.join(map(str, h.obs_version()))}: chapters {titles} at "
                    f"{[round(float(c['start_time']), 3) for c in chapters]} s")
        by_label = {m["label"]: m for m in markers}
        # OBS itself opens the file with a chapter "Start" at 0 once it has one.
        expected = ["Start", "Clip 1", "Mark 1", "Mark 3"]
        check(titles == expected, f"the chapters are {titles}, not {expected} (the MARK in the pause, Mark 2, "
                                  f"takes none)")
        check(float(chapters[0]["start_time"]) == 0.0, f"OBS's own first chapter starts at {chapters[0]}")
        chapters, titles = chapters[1:], titles[1:]
        check("Mark 2" in by_label and by_label["Mark 2"]["start"]["ms"] >= 0,
              f"the MARK during the pause is in the session with its time: {by_label.get('Mark 2')}")
        for chapter, title in zip(chapters, titles):
            at_ms = by_label[title]["start"]["ms"]
            offset = float(chapter["start_time"]) - at_ms / 1000.0
            self.report(f"chapter {title!r}: {float(chapter['start_time']):.3f} s, the marker at "
                        f"{at_ms / 1000.0:.3f} s in the file ({offset:+.3f} s)")
            check(-EARLY_S <= offset <= LATE_S, f"chapter {title!r} lies {offset:+.3f} s from its marker")
        log = run.log_text()
        check(NO_CHAPTERS_LOG not in log, "the log says a Hybrid MP4 recording takes no chapters")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")

    def mkv(self):
        run = self.new_run("mkv")
        run.set_record_format("mkv")
        self.start(run)
        rec, _, _ = self.record(run)
        check(rec.suffix == ".mkv", f"the recording is {rec}, not an .mkv")
        notes = notes_for(rec)
        clock = run.record_ms
        time.sleep(LEAD_IN)
        self.press(run, "tally_hook.mark", 1, notes, clock)
        self.press(run, "tally_hook.mark", 2, notes, clock)
        run.stop_record()
        chapters = ffprobe(rec, "-show_chapters")["chapters"]
        check(chapters == [], f"the mkv recording has chapters: {chapters}")
        said = run.log_text().count(NO_CHAPTERS_LOG)
        self.report(f"mkv: no chapters; the log says so {said} time(s)")
        check(said == 1, f"the log says {said} times that the recording takes no chapters, not once")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


SCENARIOS = {c.name: c for c in (Chapters,)}
