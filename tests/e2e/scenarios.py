"""End-to-end scenarios: the tallyhook module inside the real OBS Studio.

Each scenario starts from a fresh OBS configuration folder, drives OBS through
obs-websocket (and X key presses and mouse clicks where real input is the
point), and compares
the notes files on disk with the text the plug-in must write. Marker times are
read from the files and checked against the recording position measured just
before and just after each hotkey: the recording output's frame count, the
same counter that the plug-in's clock is made from.
"""

import json
import os
import re
import signal
import subprocess
import time
from pathlib import Path

import notes_text as nt
import obs_harness as h

VERSION_DEFAULT = "0.2.0"
DOCK_OBJECT = "tally_hook_dock"
HOTKEYS = ["tally_hook.start", "tally_hook.end", "tally_hook.mark"]
GAP = 1.1  # seconds between presses, so that every marker has a time of its own
LEAD_IN = 2.0  # seconds of recording before the first press (the first frames reach the file after ~1 s)


class ScenarioFailed(AssertionError):
    pass


def check(cond, msg):
    if not cond:
        raise ScenarioFailed(msg)


def local_epoch(text):
    """Seconds since the epoch of a local "yyyy-MM-dd HH:mm:ss" text."""
    return time.mktime(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def read_text(path):
    try:
        return Path(path).read_bytes().decode("utf-8")
    except FileNotFoundError:
        return None


def wait_for(what, fn, timeout=10, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        value = fn()
        if value:
            return value
        if time.monotonic() > deadline:
            raise ScenarioFailed(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Bracket:
    """Where the plug-in's clock must have stood: between `lo` and `hi`
    milliseconds (measured before and after the action)."""

    def __init__(self, what, lo, hi):
        self.what, self.lo, self.hi = what, lo, hi


class Scenario:
    name = None

    def __init__(self, args):
        self.args = args
        self.version = args.version or VERSION_DEFAULT
        self.dock_title = h.read_locale(args.data, "Tallyhook.Dock")
        self.lines = []  # the report of measured times
        self.runs = []

    # ---- runs

    def new_run(self, label=None, **kw):
        run = h.ObsRun(self.args.module, self.args.data, probe=self.args.probe, keep=self.args.keep,
                       name=f"{self.name}-{label}" if label else self.name, **kw)
        self.runs.append(run)
        return run

    def record(self, run):
        """Starts recording; gives the file and the wall-clock times just before and after."""
        t_start = time.time()
        rec = Path(run.start_record())
        return rec, t_start, time.time()

    def start(self, run):
        run.start()
        run.wait_finished_loading()
        names = run.hotkey_names()
        missing = [n for n in HOTKEYS if n not in names]
        check(not missing, f"OBS has no hotkey {', '.join(missing)}: is the plug-in loaded? (OBS log: {run.log_files()})")
        return run

    def close(self):
        for run in self.runs:
            run.close()

    def report(self, msg):
        self.lines.append(msg)
        h.log(msg)

    # ---- the panel

    def dock_labels(self, run):
        res = run.ws.vendor("labels", {"within": DOCK_OBJECT})
        if not res.get("found") and self.dock_title:
            res = run.ws.vendor("labels", {"within": self.dock_title})
        check(res.get("found"), f"no panel named {DOCK_OBJECT!r} or titled {self.dock_title!r}")
        return res

    def check_message(self, labels, expected):
        """`labels`: the panel's label texts read right after a press."""
        check(expected in labels, f"the panel did not show the message {expected!r}; its labels read {labels}")

    # ---- times

    def check_in(self, label, text, bracket, tol=h.FRAME_MS):
        """The time text HH:MM:SS (the plug-in's milliseconds, truncated to
        seconds) must fit the bracket, one frame of tolerance."""
        t = nt.time_ms(text)
        lo, hi = bracket.lo - tol, bracket.hi + tol
        deviation = max(0.0, lo - (t + 999), t - hi)
        self.report(f"{label}: file {text} = [{t}, {t + 999}] ms; measured {bracket.what} "
                    f"[{bracket.lo:.0f}, {bracket.hi:.0f}] ms; deviation {deviation:.0f} ms")
        check(deviation == 0, f"{label}: {text} in the notes file, but {bracket.what} was between "
                              f"{bracket.lo:.0f} and {bracket.hi:.0f} ms")
        return t

    def check_below_duration(self, label, text, media):
        dur = h.ffprobe_duration_ms(media)
        t = nt.time_ms(text)
        check(t < dur, f"{label}: {text} is not below the duration of {Path(media).name} ({dur:.0f} ms)")

    def check_datetime(self, label, text, lo_epoch, hi_epoch):
        t = local_epoch(text)
        check(int(lo_epoch) <= t <= hi_epoch,
              f"{label}: {text} is not between {time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(lo_epoch))} "
              f"and {time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(hi_epoch))}")

    # ---- hotkeys

    def hotkey(self, run, name, notes, expect_markers, clock):
        """Triggers a hotkey by name and waits until the notes file shows it.
        Returns the new text, the clock bracket (clock read before the trigger
        and after the change was on disk) and the panel's label texts."""
        before_text = read_text(notes)
        lo = clock()
        run.trigger_hotkey(name)
        run.sync_ui()  # the plug-in's queued press has run on the UI thread
        text = wait_for(f"the notes file to show the {name} press ({expect_markers} markers)",
                        lambda: self._changed(notes, before_text, expect_markers), timeout=5)
        hi = clock()
        labels = [l["text"] for l in self.dock_labels(run)["labels"]]
        return text, Bracket(f"clock around {name}", lo, hi), labels

    @staticmethod
    def _changed(notes, before, count):
        t = read_text(notes)
        if t is not None and t != before and nt.marker_count(t) == count:
            return t
        return None

    def set_overall_note(self, run, notes, note):
        """Opens the panel from the Docks menu, clicks its session notes
        button, types the overall note in the dialog and saves."""
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        if not shown.get("visible"):
            self.report(f"the panel could not be shown: {shown}")
            return False
        click = run.ws.vendor("click", {"within": DOCK_OBJECT, "text": "Recording notes", "requireVisible": True})
        if not click.get("clicked"):
            self.report(f"the session notes button could not be clicked: {click}")
            return False
        modal = wait_for("the session notes dialog",
                         lambda: (lambda m: m if m.get("open") else None)(run.ws.vendor("modal")), timeout=10)
        check(modal["title"] == "Recording notes", f"the dialog that opened is {modal['title']!r}")
        check(len(modal["textEdits"]) == 2, f"the dialog has {len(modal['textEdits'])} text boxes")
        filled = run.ws.vendor("modal_fill", {"texts": [{"text": note}], "button": "Save"})
        check(filled.get("done"), f"could not fill in the dialog: {filled}")
        wait_for("the dialog to close", lambda: not run.ws.vendor("modal").get("open"), timeout=10)
        wait_for("the overall note in the notes file",
                 lambda: "Recording note:\r\n" in (read_text(notes) or ""), timeout=5)
        return True

    def notes_files(self, run):
        return sorted(p.name for p in run.rec_dir.glob("*.txt"))


def final_text(path, end_text, timeout=5):
    """The notes file once its end line is on disk (it is written in the
    background after the stop)."""
    return wait_for(f"{end_text!r} in {Path(path).name}",
                    lambda: (lambda t: t if t and end_text in t else None)(read_text(path)), timeout=timeout)


def notes_for(recording):
    p = Path(recording)
    return p.with_name(f"{p.stem} time notes.txt")


# --------------------------------------------------------------------------

class Load(Scenario):
    """The module loads, logs its line, registers its dock, hotkeys and
    settings file."""
    name = "load"

    def run(self):
        run = self.new_run(preview=True)
        check(not run.plugin_config.exists(), "the fresh OBS folder already has the module's config folder")
        run.start()
        run.wait_finished_loading()
        lines = run.log_text().splitlines()
        check(any(re.fullmatch(r"\s+tallyhook\.so", l.split(": ", 1)[-1]) for l in lines),
              "OBS's list of loaded modules has no tallyhook.so")
        want = f"[tallyhook] plugin loaded successfully (version {self.version})"
        check(any(l.split(": ", 1)[-1] == want for l in lines), f"the OBS log has no line {want!r}")

        check(self.dock_title, "data/locale/en-US.ini has no Tallyhook.Dock text")
        docks = run.ws.vendor("docks")
        ours = [d for d in docks["docks"] if d["objectName"] == DOCK_OBJECT]
        check(ours, f"no dock with the object name {DOCK_OBJECT}; docks: "
                    f"{[(d['objectName'], d['title']) for d in docks['docks']]}")
        dock = ours[0]
        check(dock["title"] == self.dock_title, f"the dock's title is {dock['title']!r}, not {self.dock_title!r}")
        check("tallyhook::MarkerDock" in (dock["class"], dock["widgetClass"]),
              f"the dock holds no MarkerDock panel ({dock['class']} / {dock['widgetClass']})")
        entries = [a["text"] for a in docks["docksMenu"]]
        check(self.dock_title in entries, f"the Docks menu has no entry {self.dock_title!r}: {entries}")
        self.report(f"dock {DOCK_OBJECT!r} titled {dock['title']!r}, visible={dock['visible']} "
                    f"floating={dock['floating']}; Docks menu: {entries}")
        names = run.hotkey_names()
        check(all(n in names for n in HOTKEYS), f"OBS's hotkeys lack some of {HOTKEYS}")

        # A person turns the panel on from the Docks menu.
        shown = run.ws.vendor("show_dock", {"title": self.dock_title, "dockRight": True})
        check(shown.get("menuEntryFound") and shown.get("visible"), f"the dock did not show: {shown}")
        panel = self.dock_labels(run)
        buttons = {b["text"]: b for b in panel["buttons"]}
        for b in ("START", "END", "MARK"):
            check(b in buttons and buttons[b]["visible"], f"the panel shows no {b} button")
            check(not buttons[b]["enabled"], f"{b} is enabled while nothing is recorded")
        run.fit_main_window()
        time.sleep(0.5)
        shot = run.screenshot(run.root / "load-dock.png")
        self.report(f"screenshot: {shot}")

        rc = run.stop_obs(None)  # closing the main window, as a person does
        check(rc == 0, f"OBS exited with {rc}")
        lines = run.log_text().splitlines()
        check(any(l.split(": ", 1)[-1] == "[tallyhook] plugin unloaded" for l in lines),
              "the OBS log has no line '[tallyhook] plugin unloaded'")
        check(run.settings_path.exists(), f"no settings file {run.settings_path} after the exit")
        settings = json.loads(run.settings_path.read_text())
        self.report(f"settings file after the exit: {json.dumps(settings)}")
        check(settings.get("use_custom_folder") is False and settings.get("custom_folder") == ""
              and settings.get("time_on_save") is False, f"unexpected panel settings: {settings}")
        for key in ("hotkey_start", "hotkey_end", "hotkey_mark"):
            check(settings.get(key) == [], f"{key} should be an empty binding list, is {settings.get(key)!r}")


class Hotkeys(Scenario):
    """START, MARK, END, START, START by hotkey during a recording, then stop."""
    name = "hotkeys"

    def run(self):
        run = self.start(self.new_run())
        rec, t_start, t_started = self.record(run)
        notes = notes_for(rec)
        clock = run.record_ms
        time.sleep(LEAD_IN)
        brackets = {}
        steps = [("tally_hook.start", 1, "s1", "Hotkey: clip started at {}"),
                 ("tally_hook.mark", 2, "m1", "Hotkey: mark saved at {}"),
                 ("tally_hook.end", 2, "e1", "Hotkey: clip ended at {}"),
                 ("tally_hook.start", 3, "s2", "Hotkey: clip started at {}"),
                 ("tally_hook.start", 4, "s3", "Hotkey: clip started at {}")]
        labels = {}
        for hotkey, count, field, message in steps:
            text, brackets[field], labels[field] = self.hotkey(run, hotkey, notes, count, clock)
            time.sleep(GAP)
        # the state while the last clip is open, as written at that moment
        open_doc = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"), nt.time_line("END", "{e1}"), "",
            "Mark 1", nt.time_line("AT", "{m1}"), "",
            "Clip 2", nt.time_line("START", "{s2}"), nt.time_line("END", "?", "(START was pressed again before END)"), "",
            "Clip 3", nt.time_line("START", "{s3}"), nt.open_end_line()]
        nt.match_document(text, open_doc, "notes file before the stop")

        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        final_frames = run.outputs()["recording"]["totalFrames"]
        check(run.recordings() == [rec], f"expected the one recording {rec.name}, found {run.recordings()}")
        text = final_text(notes, "Recording stopped at")
        doc = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"), nt.time_line("END", "{e1}"), "",
            "Mark 1", nt.time_line("AT", "{m1}"), "",
            "Clip 2", nt.time_line("START", "{s2}"), nt.time_line("END", "?", "(START was pressed again before END)"), "",
            "Clip 3", nt.time_line("START", "{s3}"),
            nt.time_line("END", "?", "(recording stopped at {stop} before END was pressed)"),
        ] + nt.footer("Recording stopped at {stop} ({stopped:dt})")
        v = nt.match_document(text, doc)
        self.check_datetime("Started", v["started"], t_start, t_started)
        self.check_datetime("stop date and time", v["stopped"], t_stop, t_stopped)
        for hotkey, count, field, message in steps:
            self.check_in(f"{field} ({hotkey})", v[field], brackets[field])
            self.check_below_duration(field, v[field], rec)
            # the panel's message names the time that the press wrote
            self.check_message(labels[field], message.format(v[field]))
        self.check_in("recording stopped at", v["stop"],
                      Bracket("position at the stop (final frame count)", final_frames * 1000 // h.FPS,
                              final_frames * 1000 // h.FPS))
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


class Pause(Scenario):
    """Markers set before, during and after a pause carry positions in the
    file: the paused stretch does not count."""
    name = "pause"
    PAUSE = 4.0

    def run(self):
        run = self.start(self.new_run())
        rec, t_start, t_started = self.record(run)
        notes = notes_for(rec)
        clock = run.record_ms
        time.sleep(LEAD_IN)
        _, b_s1, _ = self.hotkey(run, "tally_hook.start", notes, 1, clock)
        w_s1 = time.monotonic()
        time.sleep(GAP)
        run.pause_record()
        w_pause = time.monotonic()
        p0 = clock()
        time.sleep(0.5)
        _, b_m1, _ = self.hotkey(run, "tally_hook.mark", notes, 2, clock)
        time.sleep(self.PAUSE)
        p1 = clock()
        check(p0 == p1 == b_m1.lo == b_m1.hi, f"the recording position moved during the pause ({p0}, {p1})")
        run.resume_record()
        w_resume = time.monotonic()
        time.sleep(1.5)
        _, b_e1, _ = self.hotkey(run, "tally_hook.end", notes, 2, clock)
        w_e1 = time.monotonic()
        time.sleep(GAP)
        _, b_m2, _ = self.hotkey(run, "tally_hook.mark", notes, 3, clock)
        time.sleep(0.5)
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        final_frames = run.outputs()["recording"]["totalFrames"]
        doc = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"), nt.time_line("END", "{e1}"), "",
            "Mark 1", nt.time_line("AT", "{m1}"), "",
            "Mark 2", nt.time_line("AT", "{m2}"),
        ] + nt.footer("Recording stopped at {stop} ({stopped:dt})")
        v = nt.match_document(final_text(notes, "Recording stopped at"), doc)
        self.check_datetime("Started", v["started"], t_start, t_started)
        self.check_datetime("stop date and time", v["stopped"], t_stop, t_stopped)
        for field, b in (("s1", b_s1), ("m1", b_m1), ("e1", b_e1), ("m2", b_m2)):
            self.check_in(field, v[field], b)
            self.check_below_duration(field, v[field], rec)
        self.check_in("recording stopped at", v["stop"],
                      Bracket("final frame count", final_frames * 1000 // h.FPS, final_frames * 1000 // h.FPS))
        # The clip spans the pause: in the file it is shorter than the wall
        # time between the presses by about the paused stretch.
        span = nt.time_ms(v["e1"]) - nt.time_ms(v["s1"])
        wall = (w_e1 - w_s1) * 1000
        paused = (w_resume - w_pause) * 1000
        self.report(f"clip 1: {span} ms in the file, {wall:.0f} ms of wall time, {paused:.0f} ms paused")
        check(span <= wall - paused + 1500, f"the clip's times count the pause: {span} ms in the file, "
                                            f"{wall:.0f} ms wall time of which {paused:.0f} ms paused")
        dur = h.ffprobe_duration_ms(rec)
        check(dur < (t_stopped - t_start) * 1000 - paused + 1000, "the recording file contains the pause")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


class Split(Scenario):
    """A manual split while a clip is open carries the clip and the overall
    note into the new file's notes."""
    name = "split"
    NOTE = "Split test: the overall note\nsecond line"

    def run(self):
        run = self.start(self.new_run(split=True, split_type="Manual"))
        rec_a, t_start, t_started = self.record(run)
        check(run.ws.vendor("watch_split").get("watching"), "the probe cannot follow the recording output")
        notes_a = notes_for(rec_a)
        time.sleep(LEAD_IN)
        _, b_s1, _ = self.hotkey(run, "tally_hook.start", notes_a, 1, run.record_ms)

        # the overall note, written in the panel's session notes dialog
        note_set = self.set_overall_note(run, notes_a, self.NOTE)

        time.sleep(GAP)
        lo_frames = run.record_frames()
        w_split = time.time()
        rec_b = run.split_file()
        notes_b = notes_for(rec_b)
        wait_for(f"the new notes file {notes_b.name}", notes_b.exists, timeout=10)
        run.sync_ui()
        w_split_done = time.time()
        hi_frames = run.record_frames()
        events = run.ws.vendor("split_events")["events"]
        check(len(events) == 1 and Path(events[0]["nextFile"]) == rec_b, f"split signals: {events}")
        signal_frames = events[0]["frames"]
        check(lo_frames <= signal_frames <= hi_frames, "the split's frame count is outside the measured span")
        # The cut is at a keyframe: the old file holds the frames before it.
        # The signal comes once the output has counted the keyframe and the
        # frames held back with it.
        split_frames = h.ffprobe_video_frames(rec_a)
        offset = split_frames
        time.sleep(GAP)
        _, b_m1, _ = self.hotkey(run, "tally_hook.mark", notes_b, 2, lambda: run.record_ms(offset))
        time.sleep(0.5)
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        final_frames = run.outputs()["recording"]["totalFrames"]
        check(run.recordings() == sorted([rec_a, rec_b]), f"recordings: {run.recordings()}")

        note_lines = (["", *nt.note_block("Recording note:", self.NOTE)] if note_set else [])
        doc_a = nt.recording_header(rec_a) + note_lines + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"),
            nt.time_line("END", "{split}", f"(file split here - continues in {rec_b.name})"),
        ] + nt.footer(f"File split at {{split}}. Notes continue in the notes file for {rec_b.name}.")
        va = nt.match_document(final_text(notes_a, "File split at"), doc_a, f"old notes file {notes_a.name}")
        doc_b = nt.recording_header(rec_b) + note_lines + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "00:00:00", "(continued from the previous file)"),
            nt.time_line("END", "?", "(recording stopped at {stop} before END was pressed)"), "",
            "Mark 1", nt.time_line("AT", "{m1}"),
        ] + nt.footer("Recording stopped at {stop} ({stopped:dt})")
        vb = nt.match_document(final_text(notes_b, "Recording stopped at"), doc_b, f"new notes file {notes_b.name}")

        self.check_datetime("Started (old file)", va["started"], t_start, t_started)
        self.check_datetime("Started (new file)", vb["started"], w_split, w_split_done)
        self.check_datetime("stop date and time", vb["stopped"], t_stop, t_stopped)
        self.check_in("s1", va["s1"], b_s1)
        split_ms = split_frames * 1000 // h.FPS
        self.check_in("split time", va["split"], Bracket("the old file's frames", split_ms, split_ms))
        self.report(f"old file: {split_frames} frames; the file_changed signal came at frame {signal_frames} "
                    f"({signal_frames - split_frames:+d} frames)")
        self.check_in("m1 (new file)", vb["m1"], b_m1)
        self.check_below_duration("m1 (new file)", vb["m1"], rec_b)
        stop_ms = (final_frames - offset) * 1000 // h.FPS
        self.check_in("recording stopped at (new file)", vb["stop"], Bracket("final frame count", stop_ms, stop_ms))
        check(self.notes_files(run) == sorted([notes_a.name, notes_b.name]), f"notes files: {self.notes_files(run)}")
        if not note_set:
            raise ScenarioFailed("the overall note could not be set through the panel (see above); "
                                 "the clip part of the split was checked")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


class Stream(Scenario):
    """Stream notes with stream times; a recording started during the stream
    ends the stream session; a stream session follows the recording."""
    name = "stream"

    def run(self):
        run = self.start(self.new_run(rtmp=True))
        w0 = time.time()
        req_mono = time.monotonic()
        run.start_stream()  # waits for the started event, then for the UI thread
        clock_hi = time.monotonic()
        w1 = time.time()
        # the plug-in's stream clock started between req_mono and clock_hi
        def stream_bracket(what, lo_mono, hi_mono):
            return Bracket(what, (lo_mono - clock_hi) * 1000, (hi_mono - req_mono) * 1000)

        time.sleep(1.5)
        lo = time.monotonic()
        run.trigger_hotkey("tally_hook.start")
        run.sync_ui()
        s_notes = wait_for("a stream notes file in the recording folder",
                           lambda: (lambda l: l[0] if len(l) == 1 else None)(list(run.rec_dir.glob("* stream time notes.txt"))),
                           timeout=5)
        wait_for("the START in the stream notes", lambda: nt.marker_count(read_text(s_notes) or "") == 1, timeout=5)
        b_s1 = stream_bracket("stream time around START", lo, time.monotonic())
        time.sleep(GAP)
        _, wall, m1_labels = self.hotkey(run, "tally_hook.mark", s_notes, 2, time.monotonic)
        b_m1 = stream_bracket("stream time around MARK", wall.lo, wall.hi)
        time.sleep(GAP)

        # a recording starts while the stream runs
        t_rec = time.time()
        rec = Path(run.start_record())
        t_rec_done = time.time()
        r_notes = notes_for(rec)
        time.sleep(LEAD_IN)
        _, b_r1, _ = self.hotkey(run, "tally_hook.mark", r_notes, 1, run.record_ms)
        time.sleep(GAP)
        t_rstop = time.time()
        run.stop_record()
        t_rstop_done = time.time()
        final_frames = run.outputs()["recording"]["totalFrames"]

        # the stream goes on alone: a new stream session, on the stream's clock
        time.sleep(GAP)
        lo = time.monotonic()
        run.trigger_hotkey("tally_hook.mark")
        run.sync_ui()
        s2_notes = wait_for("a second stream notes file",
                            lambda: (lambda l: l[0] if len(l) == 1 else None)(
                                [p for p in run.rec_dir.glob("* stream time notes*.txt") if p != s_notes]),
                            timeout=5)
        wait_for("the MARK in the second stream notes", lambda: nt.marker_count(read_text(s2_notes) or "") == 1, 5)
        b_s2m = stream_bracket("stream time around MARK (second stream session)", lo, time.monotonic())
        time.sleep(GAP)
        lo_stop = time.monotonic()
        t_sstop = time.time()
        run.stop_stream()
        b_sstop = stream_bracket("stream time at the stop", lo_stop, time.monotonic())
        t_sstop_done = time.time()

        doc_s1 = nt.stream_header() + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"),
            nt.time_line("END", "?", "(recording started before END was pressed)"), "",
            "Mark 1", nt.time_line("AT", "{m1}"),
        ] + nt.footer("Recording started. Notes continue in the recording's notes file.")
        v1 = nt.match_document(final_text(s_notes, "Recording started."), doc_s1, f"stream notes file {s_notes.name}")
        self.check_datetime("Started (stream)", v1["started"], w0, w1)
        check(s_notes.name == v1["started"].replace(":", "-") + " stream time notes.txt",
              f"the stream notes file {s_notes.name} is not named after its start {v1['started']}")
        self.check_in("s1 (stream)", v1["s1"], b_s1)
        self.check_in("m1 (stream)", v1["m1"], b_m1)
        self.check_message(m1_labels, f"Hotkey: mark saved at {v1['m1']}")

        doc_r = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Mark 1", nt.time_line("AT", "{r1}"),
        ] + nt.footer("Recording stopped at {stop} ({stopped:dt})")
        vr = nt.match_document(final_text(r_notes, "Recording stopped at"), doc_r, f"recording notes file {r_notes.name}")
        self.check_datetime("Started (recording)", vr["started"], t_rec, t_rec_done)
        self.check_datetime("recording stop date and time", vr["stopped"], t_rstop, t_rstop_done)
        self.check_in("r1 (recording)", vr["r1"], b_r1)
        self.check_below_duration("r1", vr["r1"], rec)
        fm = final_frames * 1000 // h.FPS
        self.check_in("recording stopped at", vr["stop"], Bracket("final frame count", fm, fm))

        doc_s2 = nt.stream_header() + [
            nt.SEPARATOR, "",
            "Mark 1", nt.time_line("AT", "{m1}"),
        ] + nt.footer("Stream stopped at {stop} ({stopped:dt})")
        v2 = nt.match_document(final_text(s2_notes, "Stream stopped at"), doc_s2, f"second stream notes file {s2_notes.name}")
        check(s2_notes.name == v2["started"].replace(":", "-") + " stream time notes.txt",
              f"the second stream notes file {s2_notes.name} is not named after its start {v2['started']}")
        self.check_datetime("Started (second stream session)", v2["started"], t_rstop, t_rstop_done)
        self.check_in("m1 (second stream session, counted from the stream's start)", v2["m1"], b_s2m)
        self.check_in("stream stopped at", v2["stop"], b_sstop)
        self.check_datetime("stream stop date and time", v2["stopped"], t_sstop, t_sstop_done)
        check(sorted(self.notes_files(run)) == sorted([s_notes.name, s2_notes.name, r_notes.name]),
              f"notes files: {self.notes_files(run)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


class Exit(Scenario):
    """A key bound in the settings file marks; exiting OBS while recording
    closes the session; the settings and the binding survive the exit."""
    name = "exit"

    def run(self):
        custom = "/nonexistent/tallyhook-e2e-custom-folder"  # kept in the file, not used (flag off)
        settings_in = {"use_custom_folder": False, "custom_folder": custom, "time_on_save": True,
                       "hotkey_start": [{"key": "OBS_KEY_F9"}], "written_by": "the e2e test"}
        run = self.start(self.new_run("first", plugin_settings=settings_in))
        rec, t_start, t_started = self.record(run)
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        lo = run.record_ms()
        run.press_key("F9")  # a real key press, bound only through the settings file
        wait_for("the F9 press in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 1, timeout=10)
        b_s1 = Bracket("clock around the F9 press", lo, run.record_ms())
        time.sleep(GAP)
        _, b_m1, _ = self.hotkey(run, "tally_hook.mark", notes, 2, run.record_ms)
        time.sleep(GAP)
        # OBS may drop what the encoder holds on its way out: the line names the
        # last frame written, from the encoded count on.
        lo_exit = run.record_frames() * 1000 // h.FPS
        rc = run.stop_obs(signal.SIGINT)
        check(rc == 0, f"OBS exited with {rc}")
        doc = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"),
            nt.time_line("END", "?", "(OBS closed at {closed} before END was pressed)"), "",
            "Mark 1", nt.time_line("AT", "{m1}"),
        ] + nt.footer("OBS closed at {closed}")
        v = nt.match_document(read_text(notes) or "", doc)
        self.check_datetime("Started", v["started"], t_start, t_started)
        self.check_in("s1 (F9)", v["s1"], b_s1)
        self.check_in("m1", v["m1"], b_m1)
        dur = h.ffprobe_video_frames(rec) * 1000 / h.FPS
        self.check_in("OBS closed at", v["closed"], Bracket("frames written at the exit (before, file length)", lo_exit,
                                                            dur),
                      tol=3 * h.FRAME_MS)

        check(run.settings_path.exists(), "the settings file is gone")
        saved = json.loads(run.settings_path.read_text())
        self.report(f"settings file after the exit: {json.dumps(saved)}")
        check("written_by" not in saved, "the settings file was not rewritten at the exit")
        check(saved.get("use_custom_folder") is False, f"use_custom_folder: {saved.get('use_custom_folder')!r}")
        check(saved.get("custom_folder") == custom, f"custom_folder: {saved.get('custom_folder')!r}")
        check(saved.get("time_on_save") is True, f"time_on_save: {saved.get('time_on_save')!r}")
        check(self._keys(saved.get("hotkey_start")) == ["OBS_KEY_F9"], f"hotkey_start: {saved.get('hotkey_start')!r}")
        check(saved.get("hotkey_end") == [] and saved.get("hotkey_mark") == [],
              f"hotkey_end / hotkey_mark: {saved.get('hotkey_end')!r} {saved.get('hotkey_mark')!r}")
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")

        # the saved file works in the next OBS: F9 still starts a clip
        run2 = self.start(self.new_run("second", plugin_settings=saved))
        rec2 = Path(run2.start_record())
        notes2 = notes_for(rec2)
        time.sleep(LEAD_IN)
        run2.press_key("F9")
        wait_for("the F9 press after the restart", lambda: nt.marker_count(read_text(notes2) or "") == 1, timeout=10)
        run2.stop_record()
        rc = run2.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")

    @staticmethod
    def _keys(bindings):
        if not isinstance(bindings, list):
            return None
        keys = []
        for b in bindings:
            extra = {k: v for k, v in b.items() if k != "key" and v}
            keys.append(b.get("key") if not extra else f"{b.get('key')}+{sorted(extra)}")
        return keys


class Kill(Scenario):
    """OBS killed right after hotkey markers: the notes file on disk is whole
    and holds every marker written before the kill."""
    name = "kill"

    def run(self):
        run = self.start(self.new_run())
        rec = Path(run.start_record())
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        brackets = {}
        for hotkey, count, field in (("tally_hook.start", 1, "s1"), ("tally_hook.mark", 2, "m1"),
                                     ("tally_hook.end", 2, "e1"), ("tally_hook.start", 3, "s2")):
            last, brackets[field], _ = self.hotkey(run, hotkey, notes, count, run.record_ms)
            time.sleep(GAP)
        # one more press, and the kill at once, without waiting for it
        lo = run.record_ms()
        run.trigger_hotkey("tally_hook.mark")
        rc = run.stop_obs(signal.SIGKILL)
        check(rc == -signal.SIGKILL, f"OBS ended with {rc}")
        base = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"), nt.time_line("END", "{e1}"), "",
            "Mark 1", nt.time_line("AT", "{m1}"), "",
            "Clip 2", nt.time_line("START", "{s2}"), nt.open_end_line()]
        text = read_text(notes)
        check(text is not None, "the notes file is gone after the kill")
        try:
            v = nt.match_document(text, base + ["", "Mark 2", nt.time_line("AT", "{m2}")])
            self.report(f"the press sent just before the kill made it into the file too (at {v['m2']})")
            check(nt.time_ms(v["m2"]) + 999 >= lo - h.FRAME_MS,
                  f"the last mark ({v['m2']}) is earlier than the position before its press ({lo} ms)")
        except nt.NotesMismatch:
            v = nt.match_document(text, base)
            check(text == last, "the file differs from what was on disk before the kill")
            self.report("the press sent just before the kill did not reach the file (killed first)")
        for field in ("s1", "m1", "e1", "s2"):
            self.check_in(field, v[field], brackets[field])
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")


class Panel(Scenario):
    """START, END ("It ended earlier", 3 s), MARK and an edit by double-click
    in the panel's list during a recording, then a closing note in the
    session notes dialog after the stop, all with real mouse clicks and key
    presses (xdotool) on the X display. Widget positions come from the probe
    ("widgets": the screen rectangles Qt laid the widgets out at)."""
    name = "panel"
    START_NOTE = "Big jump, first try"
    END_NOTE = "landed it (ish)"
    MARK_NOTE = "chat: 50% said yes"
    EDITED_NOTE = "landed it - edited later"
    CLOSING_NOTE = "Closing line one\nand a second line"
    EARLIER_S = 3  # "It ended earlier": 0 min 3 sec
    GAP_END = 5.0  # seconds between the START and END presses (more than EARLIER_S)
    UI_TIMEOUT = 15  # against hangs only

    def run(self):
        run = self.start(self.new_run())
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        run.fit_main_window()

        rec, t_start, t_started = self.record(run)
        notes = notes_for(rec)
        clock = run.record_ms
        time.sleep(LEAD_IN)

        # 1. START -> "Clip start": the note, Enter
        lo = clock()
        w_s1 = time.monotonic()
        self.click(run, DOCK_OBJECT, "button", text="START")
        dlg = self.wait_dialog(run, "Clip start")
        b_s1 = Bracket("clock around the START click", lo, clock())
        q_s1 = self.question(run, "Clip start at ")
        self.type_into(run, dlg, self.START_NOTE, kind="lineEdit", placeholder="What happened?")
        self.key(run, "Return")
        self.wait_closed(run, dlg)
        wait_for("the START in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 1, 5)
        self.screenshot(run, "panel-1-start.png")

        # 2. END, a few seconds later -> "Clip end": "It ended earlier", 0 min 3 sec, the note, Save
        time.sleep(max(0.0, w_s1 + self.GAP_END - time.monotonic()))
        lo = clock()
        self.click(run, DOCK_OBJECT, "button", text="END")
        dlg = self.wait_dialog(run, "Clip end")
        b_e1 = Bracket("clock around the END click", lo, clock())
        q_e1 = self.question(run, "Clip 1 end at ")
        self.click(run, "@modal", "button", text="It ended earlier", at="left")
        wait_for("the minutes and seconds boxes", lambda: len(self.find_all(run, "@modal", "spinBox")) == 2,
                 self.UI_TIMEOUT)
        minutes, seconds = sorted(self.find_all(run, "@modal", "spinBox"), key=lambda w: w["x"])
        check(minutes["suffix"] == " min" and seconds["suffix"] == " sec",
              f"unexpected boxes {minutes['text']!r} {seconds['text']!r}")
        self.type_into(run, dlg, "0", kind="spinBox", index=0, value=0, at="left")
        self.type_into(run, dlg, str(self.EARLIER_S), kind="spinBox", index=1, value=self.EARLIER_S, at="left")
        self.type_into(run, dlg, self.END_NOTE, kind="lineEdit", placeholder="What happened?")
        radio = self.find(run, "@modal", "button", text="It ended earlier")
        check(radio["checked"], "\"It ended earlier\" is not selected")
        before = read_text(notes)
        self.click(run, "@modal", "button", text="Save")
        self.wait_closed(run, dlg)
        wait_for("the END in the notes file", lambda: read_text(notes) != before, 5)
        self.screenshot(run, "panel-2-end.png")

        # 3. MARK -> "Mark": the note, Enter
        time.sleep(GAP)
        lo = clock()
        self.click(run, DOCK_OBJECT, "button", text="MARK")
        dlg = self.wait_dialog(run, "Mark")
        b_m1 = Bracket("clock around the MARK click", lo, clock())
        q_m1 = self.question(run, "Mark at ")
        self.type_into(run, dlg, self.MARK_NOTE, kind="lineEdit", placeholder="What happened?")
        self.key(run, "Return")
        self.wait_closed(run, dlg)
        wait_for("the MARK in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 2, 5)

        # 4. double-click the clip's row -> "Edit Clip 1": a new end note, Save
        self.click(run, DOCK_OBJECT, "row", text="Clip 1", at="left", double=True)
        dlg = self.wait_dialog(run, "Edit Clip 1")
        note_edits = sorted((w for w in self.find_all(run, "@modal", "lineEdit") if not w["placeholder"]),
                            key=lambda w: w["y"])
        check([w["text"] for w in note_edits] == [self.START_NOTE, self.END_NOTE],
              f"the edit dialog's note boxes read {[w['text'] for w in note_edits]}")
        self.screenshot(run, "panel-4-edit.png", dlg["window"]["winId"])
        before = read_text(notes)
        self.type_into(run, dlg, self.EDITED_NOTE, kind="lineEdit", text=self.END_NOTE)
        self.click(run, "@modal", "button", text="Save")
        self.wait_closed(run, dlg)
        wait_for("the edited note in the notes file",
                 lambda: (lambda t: t != before and self.EDITED_NOTE in t)(read_text(notes) or ""), 5)

        # 5. stop, then "Recording notes": a closing note in the second box, Save
        time.sleep(0.5)
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        final_frames = run.outputs()["recording"]["totalFrames"]
        wait_for("the stop line in the notes file", lambda: "Recording stopped at" in (read_text(notes) or ""), 5)
        self.click(run, DOCK_OBJECT, "button", text="Recording notes")
        dlg = self.wait_dialog(run, "Recording notes")
        boxes = sorted(self.find_all(run, "@modal", "textEdit"), key=lambda w: w["y"])
        check(len(boxes) == 2, f"the session notes dialog has {len(boxes)} text boxes")
        self.type_into(run, dlg, self.CLOSING_NOTE, kind="textEdit", index=1)
        self.click(run, "@modal", "button", text="Save")
        self.wait_closed(run, dlg)
        wait_for("the closing note in the notes file", lambda: "Closing note:" in (read_text(notes) or ""), 5)
        self.screenshot(run, "panel-5-after.png")

        # the whole file
        check(run.recordings() == [rec], f"expected the one recording {rec.name}, found {run.recordings()}")
        doc = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}", self.START_NOTE),
            nt.time_line("END", "~{e1}", f"{self.EDITED_NOTE}  (END was pressed after the moment ended)"), "",
            "Mark 1", nt.time_line("AT", "{m1}", self.MARK_NOTE),
        ] + nt.footer("Recording stopped at {stop} ({stopped:dt})", closing_note=self.CLOSING_NOTE)
        v = nt.match_document(read_text(notes) or "", doc)
        self.check_datetime("Started", v["started"], t_start, t_started)
        self.check_datetime("stop date and time", v["stopped"], t_stop, t_stopped)
        self.check_in("s1 (START click)", v["s1"], b_s1)
        earlier = self.EARLIER_S * 1000
        self.check_in(f"e1 (END click - {self.EARLIER_S} s)", v["e1"],
                      Bracket(f"clock around the END click - {earlier} ms", b_e1.lo - earlier, b_e1.hi - earlier))
        self.check_in("m1 (MARK click)", v["m1"], b_m1)
        for field in ("s1", "e1", "m1"):
            self.check_below_duration(field, v[field], rec)
        # the popups asked about the same press times that were written
        check(q_s1 == v["s1"], f"the START popup asked about {q_s1}, the file has {v['s1']}")
        check(q_m1 == v["m1"], f"the MARK popup asked about {q_m1}, the file has {v['m1']}")
        check(nt.time_ms(v["e1"]) == nt.time_ms(q_e1) - earlier,
              f"the END popup asked about {q_e1}, the file has ~{v['e1']} (not {self.EARLIER_S} s earlier)")
        fm = final_frames * 1000 // h.FPS
        self.check_in("recording stopped at", v["stop"], Bracket("final frame count", fm, fm))
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")

    # ---- real input on the X display

    def select_row(self, run, main, label):
        """A real click on the row: it becomes the current row and the list
        gets the keyboard focus in the active main window."""
        self.click(run, DOCK_OBJECT, "row", text=label, at="left")
        wait_for("the list to have the keyboard focus", lambda: self.widgets(run, DOCK_OBJECT)["focusClass"] ==
                 "QTableView" and int(self.xdo(run, "getwindowfocus").strip() or 0) == int(main), self.UI_TIMEOUT)
        current = [r["text"].split("\t")[0].replace("\u26a0 ", "")
                   for r in self.find_all(run, DOCK_OBJECT, "row") if r["current"]]
        check(current == [label], f"the current row is {current}, not {label}")

    def xdo(self, run, *args):
        r = subprocess.run(["xdotool", *[str(a) for a in args]], env=run.env(), capture_output=True, text=True,
                           timeout=30)
        if r.returncode != 0:
            raise h.HarnessError(f"xdotool {' '.join(map(str, args))}: {r.stderr.strip()}")
        return r.stdout

    def key(self, run, keysym):
        self.xdo(run, "key", "--clearmodifiers", keysym)

    def pointer_window(self, run):
        """The top-level window under the pointer, and the pointer's place.
        xdotool may name a native child window (Qt 6.11 gives OBS 32's docks
        and preview windows of their own): its top-level ancestor counts."""
        out = self.xdo(run, "getmouselocation", "--shell")
        values = dict(l.split("=", 1) for l in out.split() if "=" in l)
        return self.top_level(run, int(values.get("WINDOW", "0"))), int(values.get("X", "-1")), int(values.get("Y", "-1"))

    @staticmethod
    def top_level(run, win):
        for _ in range(32):
            r = subprocess.run(["xwininfo", "-children", "-id", str(win)], env=run.env(), capture_output=True,
                               text=True, timeout=30)
            root = re.search(r"Root window id: (0x[0-9a-f]+)", r.stdout)
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", r.stdout)
            if r.returncode != 0 or not root or not parent or parent.group(1) in (root.group(1), "0x0"):
                return win
            win = int(parent.group(1), 16)
        return win

    def widgets(self, run, within):
        res = run.ws.vendor("widgets", {"within": within})
        check(res.get("found"), f"no {within}: {res.get('error')}")
        return res

    def find_all(self, run, within, kind, res=None):
        res = res or self.widgets(run, within)
        return res["rows"] if kind == "row" else [w for w in res["widgets"] if w["kind"] == kind]

    def find(self, run, within, kind, text=None, placeholder=None, index=None, res=None):
        """The one widget (or list row) that fits; `text` of a row is a part of
        it, of a widget its whole text."""
        found = self.find_all(run, within, kind, res)
        if text is not None:
            found = [w for w in found if (text in w["text"].split("\t")[0] if kind == "row" else w["text"] == text)]
        if placeholder is not None:
            found = [w for w in found if w.get("placeholder") == placeholder]
        if index is not None:
            found = sorted(found, key=lambda w: (w["y"], w["x"]))[index:index + 1]
        check(len(found) == 1, f"{len(found)} {kind}s {text or placeholder or ''!r} in {within}")
        return found[0]

    @staticmethod
    def point(w, at):
        x = w["x"] + (min(12, w["width"] // 2) if at == "left" else w["width"] // 2)
        return x, w["y"] + w["height"] // 2

    def click(self, run, within, kind, at="center", double=False, **what):
        """Moves the pointer onto the widget and clicks it with the X server's
        pointer, once its top-level window is the one under the pointer and
        the widget is still where Qt laid it out."""
        deadline = time.monotonic() + self.UI_TIMEOUT
        while True:
            res = self.widgets(run, within)
            w = self.find(run, within, kind, res=res, **what)
            check(kind == "row" or w["enabled"], f"{what} in {within} is disabled")
            check(kind != "row" or w["shown"], f"the row {what} is not in view")
            x, y = self.point(w, at)
            self.xdo(run, "mousemove", "--sync", x, y)
            under, px, py = self.pointer_window(run)
            again = self.find(run, within, kind, **what)
            if (under == res["window"]["winId"] and (px, py) == (x, y)
                    and (again["x"], again["y"], again["width"], again["height"]) == (w["x"], w["y"], w["width"], w["height"])):
                break
            if time.monotonic() > deadline:
                raise ScenarioFailed(f"could not point at {what} in {within}: window {under} under the pointer "
                                     f"at {px},{py}, expected {res['window']['winId']} at {x},{y}")
            time.sleep(0.1)
        if double:
            self.xdo(run, "click", "--repeat", 2, "--delay", 80, 1)
        else:
            self.xdo(run, "click", 1)

    def x_window(self, run, win):
        r = subprocess.run(["xwininfo", "-id", str(win)], env=run.env(), capture_output=True, text=True, timeout=30)
        if r.returncode != 0:
            return None
        info = {}
        for line in r.stdout.splitlines():
            k, sep, v = line.strip().partition(":")
            if sep:
                info[k.strip()] = v.strip()
        return info

    def mapped_where_qt_says(self, run, window):
        """The X server shows the window (mapped and viewable) at the place
        and size Qt has for it."""
        info = self.x_window(run, window["winId"])
        return bool(info) and info.get("Map State") == "IsViewable" and \
            (info.get("Absolute upper-left X"), info.get("Absolute upper-left Y"), info.get("Width"),
             info.get("Height")) == tuple(str(window[k]) for k in ("x", "y", "width", "height"))

    def wait_dialog(self, run, title):
        """Waits until the modal dialog titled `title` is open in Qt, is a
        mapped top-level window on the X display and has the X input focus
        (a key pressed before that goes to the window behind it); returns its
        widgets."""
        def ready():
            res = run.ws.vendor("widgets", {"within": "@modal"})
            if res.get("found") and res["window"]["title"] == title and res["window"]["visible"] \
                    and self.mapped_where_qt_says(run, res["window"]) \
                    and int(self.xdo(run, "getwindowfocus").strip() or 0) == res["window"]["winId"]:
                return res
            return None
        try:
            return wait_for(f"the {title!r} dialog", ready, self.UI_TIMEOUT, 0.05)
        except ScenarioFailed:
            modal = run.ws.vendor("modal")
            raise ScenarioFailed(f"no {title!r} dialog on the screen; open modal: {modal.get('title')!r}; "
                                 f"X windows:\n{run.x_windows()}")

    def wait_closed(self, run, dlg):
        win = dlg["window"]["winId"]
        wait_for(f"the {dlg['window']['title']!r} dialog to close",
                 lambda: not run.ws.vendor("modal").get("open") and
                 (lambda i: not i or i.get("Map State") != "IsViewable")(self.x_window(run, win)),
                 self.UI_TIMEOUT)

    def type_into(self, run, dlg, typed, kind, value=None, at="center", **what):
        """Clicks the text box (or spin box), waits until it has the keyboard
        focus in Qt and its window has the X input focus, selects what it
        holds (Ctrl+A) and types `typed` with real key presses; then waits
        until the box shows the text."""
        win = dlg["window"]["winId"]
        self.click(run, "@modal", kind, at=at, **what)
        where = dict(what)
        if "text" in where:  # the box's text changes as we type: find it by position from now on
            box = self.find(run, "@modal", kind, **what)
            where = {"index": sorted(self.find_all(run, "@modal", kind), key=lambda w: (w["y"], w["x"])).index(box)}

        def focused():
            w = self.find(run, "@modal", kind, **where)
            return w["hasFocus"] and int(self.xdo(run, "getwindowfocus").strip() or 0) == win
        wait_for(f"the keyboard focus in the {kind} of {dlg['window']['title']!r}", focused, self.UI_TIMEOUT)
        self.key(run, "ctrl+a")
        for i, piece in enumerate(typed.split("\n")):
            if i:
                self.key(run, "Return")  # xdotool types "\n" as a key that Qt ignores
            if piece:
                self.xdo(run, "type", "--delay", 30, "--", piece)

        def shows():
            w = self.find(run, "@modal", kind, **where)
            return w.get("value") == value if kind == "spinBox" else w["text"] == typed
        try:
            wait_for(f"the typed text in the {kind}", shows, 5)
        except ScenarioFailed:
            w = self.find(run, "@modal", kind, **where)
            raise ScenarioFailed(f"typed {typed!r} into the {kind} of {dlg['window']['title']!r}, "
                                 f"it shows {w['text']!r}")

    def words(self, key, *args, language="en-US"):
        """A text of the module's locale file of that language, %1, %2, ...
        replaced by args."""
        text = h.read_locale(self.args.data, key, language)
        check(text, f"{language}.ini has no {key}")
        for i, arg in enumerate(args, 1):
            text = text.replace(f"%{i}", arg)
        return text

    def question(self, run, prefix):
        """The time in the open popup's question line "<prefix>HH:MM:SS"."""
        labels = [l["text"] for l in run.ws.vendor("labels", {"within": "@modal"}).get("labels", [])]
        found = [l[len(prefix):] for l in labels if l.startswith(prefix)]
        check(len(found) == 1 and re.fullmatch(r"\d{2}:\d{2}:\d{2}", found[0]),
              f"the popup asks no {prefix!r}HH:MM:SS question; its labels: {labels}")
        return found[0]

    def screenshot(self, run, name, window=None):
        if run.keep:
            run.screenshot(run.root / name, str(window) if window else None)


class ListKeys(Panel):
    """The marker list from the keyboard, with real key presses (xdotool): a
    click selects a row, Enter opens its edit dialog (Escape leaves it, and
    Enter in the note field saves it), Delete asks before it deletes (Escape
    keeps the marker, Y deletes it)."""
    name = "keys"
    NOTE = "typed with the keyboard"

    def run(self):
        run = self.start(self.new_run())
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        main = run.fit_main_window()
        rec, _, _ = self.record(run)
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        for count in (1, 2):
            run.trigger_hotkey("tally_hook.mark")
            wait_for(f"mark {count} in the notes file", lambda: nt.marker_count(read_text(notes) or "") == count, 5)
            time.sleep(GAP)

        self.select_row(run, main, "Mark 1")

        # Enter opens the edit dialog of the selected row; Escape closes it unchanged
        self.key(run, "Return")
        dlg = self.wait_dialog(run, "Edit Mark 1")
        before = read_text(notes)
        self.key(run, "Escape")
        self.wait_closed(run, dlg)
        time.sleep(0.5)
        check(read_text(notes) == before, "Escape in the edit dialog changed the notes file")

        # Enter again, a note, Enter in the note field saves
        self.key(run, "Return")
        dlg = self.wait_dialog(run, "Edit Mark 1")
        self.type_into(run, dlg, self.NOTE, kind="lineEdit", placeholder="")
        self.key(run, "Return")
        self.wait_closed(run, dlg)
        wait_for("the typed note in the notes file", lambda: self.NOTE in (read_text(notes) or ""), 5)

        # Delete asks; Escape keeps the marker. (Xvfb has no window manager to
        # give the main window back the focus when a dialog closes: click.)
        self.select_row(run, main, "Mark 1")
        self.key(run, "Delete")
        box = self.wait_dialog(run, "Delete")
        labels = [l["text"] for l in run.ws.vendor("labels", {"within": "@modal"}).get("labels", [])]
        check("Delete Mark 1? This cannot be undone." in labels, f"the Delete question reads {labels}")
        self.key(run, "Escape")
        self.wait_closed(run, box)
        time.sleep(0.5)
        check(nt.marker_count(read_text(notes) or "") == 2, "Escape in the Delete question deleted the marker")

        # Delete, then Y: the marker with the typed note is gone
        self.select_row(run, main, "Mark 1")
        self.key(run, "Delete")
        box = self.wait_dialog(run, "Delete")
        self.key(run, "y")
        self.wait_closed(run, box)
        wait_for("one marker left in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 1, 5)
        check(self.NOTE not in read_text(notes), "the deleted marker's note is still in the notes file")
        self.screenshot(run, "keys-after.png")
        run.stop_record()
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


class Harness(Scenario):
    """The harness itself against the real OBS, without relying on the
    plug-in: network isolation, module loading, recording, pause, split,
    stream, key presses, docks, screenshot, SIGINT and SIGKILL."""
    name = "harness"

    def run(self):
        check(h.network_interfaces() == ["lo"], f"network interfaces: {h.network_interfaces()}")
        run = self.new_run(split=True, rtmp=True, preview=True)
        run.set_profile_key("Hotkeys", "OBSBasic.StartRecording", json.dumps({"bindings": [{"key": "OBS_KEY_F9"}]}))
        run.start()
        run.wait_finished_loading()
        lines = [l.split(": ", 1)[-1] for l in run.log_text().splitlines()]
        check(any(l.strip() == "tallyhook.so" for l in lines), "tallyhook.so is not among OBS's loaded modules")
        check(any(l.strip() == f"{h.PROBE_NAME}.so" for l in lines), "the probe module is not loaded")
        check(not Path("/usr/lib/x86_64-linux-gnu/obs-plugins/tallyhook.so").exists(),
              "a tallyhook.so is installed system-wide; the test could load the wrong one")

        since = run.ws.mark_events()
        run.press_key("F9")
        e = run.ws.wait_event("RecordStateChanged", lambda d: d.get("outputState") == "OBS_WEBSOCKET_OUTPUT_STARTED",
                              since=since, timeout=10)
        rec = Path(e["eventData"]["outputPath"])
        self.report(f"F9 (bound in the profile) started the recording {rec.name}")
        check(run.ws.vendor("watch_split")["watching"], "no recording output to watch")
        time.sleep(1.5)
        run.pause_record()
        f0 = run.record_frames()
        time.sleep(1.5)
        f1 = run.record_frames()
        check(f0 == f1, f"frames went on during the pause: {f0} -> {f1}")
        run.resume_record()
        time.sleep(1.5)
        check(run.record_frames() > f1, "frames did not go on after the pause")
        rec_b = run.split_file()
        split = run.ws.vendor("split_events")["events"]
        check(len(split) == 1 and Path(split[0]["nextFile"]) == rec_b, f"split events {split}")
        time.sleep(1.0)
        run.start_stream()
        time.sleep(1.5)
        st = run.ws.request("GetStreamStatus")
        check(st["outputActive"] and st["outputBytes"] > 0, f"stream status {st}")
        run.stop_stream()
        access = (run.root / "nginx" / "rtmp_access.log").read_text()
        check("live" in access, f"nginx saw no stream: {access!r}")
        run.stop_record()
        final = run.outputs()["recording"]["totalFrames"]
        files = run.recordings()
        check(files == sorted([rec, rec_b]), f"recordings {files}")
        counted = [h.ffprobe_video_frames(f) for f in files]
        self.report(f"frames: {counted} in the files, {final} counted by the output; "
                    f"file_changed came at frame {split[0]['frames']}, the old file has {counted[0]}")
        check(abs(sum(counted) - final) <= 3, "the files do not hold the frames the output counted")
        check(h.ffprobe_duration_ms(files[0]) > 0, "the first file has no duration")

        docks = run.ws.vendor("docks")
        stats = [d for d in docks["docks"] if d["objectName"] == "statsDock"]
        check(stats and not stats[0]["visible"] and stats[0]["floating"], "the Stats dock is not hidden and floating")
        shown = run.ws.vendor("show_dock", {"title": "Stats", "dockRight": True})
        check(shown["visible"] and not shown["floating"], f"show_dock {shown}")
        run.fit_main_window()
        time.sleep(0.5)
        shot = run.screenshot(run.root / "harness.png")
        import subprocess
        size = subprocess.run(["identify", "-format", "%w %h", str(shot)], capture_output=True, text=True).stdout
        check(size.strip() == f"{run.width} {run.height}", f"screenshot size {size!r}")
        check(any("Could not resolve host" in l for l in lines + [l.split(": ", 1)[-1] for l in run.log_text().splitlines()]),
              "no sign in the log that OBS's attempt to reach the internet failed")
        rc = run.stop_obs(signal.SIGINT)
        check(rc == 0, f"OBS exited with {rc} after SIGINT")

        run_close = self.new_run("close")
        run_close.start()
        run_close.wait_finished_loading()
        run_close.start_record()
        time.sleep(1.0)
        rc = run_close.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc} after its window was closed while recording")
        check("==== Shutting down ==" in run_close.log_text() or "Number of memory leaks" in run_close.log_text(),
              "OBS did not shut down normally after its window was closed")

        run2 = self.new_run("kill")
        run2.start()
        run2.wait_finished_loading()
        rec2 = Path(run2.start_record())
        time.sleep(2)
        rc = run2.stop_obs(signal.SIGKILL)
        check(rc == -signal.SIGKILL, f"OBS ended with {rc} after SIGKILL")
        check(not run2.group_alive(), f"processes left: {run2.group_alive()}")
        self.report(f"after SIGKILL the recording {rec2.name} reads as {h.ffprobe_duration_ms(rec2):.0f} ms")

        # A fault in OBS shows its stack in OBS's output (the crash reporter).
        check(os.path.exists(os.environ.get(h.CRASH_REPORT_LIB, "")), f"{h.CRASH_REPORT_LIB} names no library")
        run3 = self.new_run("fault")
        run3.start()
        run3.wait_finished_loading()
        rc = run3.stop_obs(signal.SIGSEGV)
        out = run3.obs_stdout.read_text(errors="replace")
        check(rc == -signal.SIGSEGV, f"OBS ended with {rc} after SIGSEGV")
        check("tallyhook-crash: signal 11" in out and "tallyhook-crash: end" in out,
              "OBS's output shows no stack after SIGSEGV")
        self.report(f"after SIGSEGV OBS's output has {out.count('tallyhook-crash: #')} frames of its stack")


SCENARIOS = {c.name: c for c in (Load, Hotkeys, Pause, Split, Stream, Exit, Kill, Panel, ListKeys, Harness)}


import scenarios_load  # noqa: E402  (its scenarios build on the ones above)

SCENARIOS.update(scenarios_load.SCENARIOS)

import fault_scenarios  # noqa: E402  (the same)

SCENARIOS.update(fault_scenarios.SCENARIOS)

import scenarios_remote  # noqa: E402  (the same)

SCENARIOS.update(scenarios_remote.SCENARIOS)

import scenarios_locale  # noqa: E402  (the same)

SCENARIOS.update(scenarios_locale.SCENARIOS)

import scenarios_languages  # noqa: E402  (the same)

SCENARIOS.update(scenarios_languages.SCENARIOS)

import scenarios_clips  # noqa: E402

SCENARIOS.update(scenarios_clips.SCENARIOS)

import scenarios_clock  # noqa: E402

SCENARIOS.update(scenarios_clock.SCENARIOS)

import scenarios_live_clips  # noqa: E402

SCENARIOS.update(scenarios_live_clips.SCENARIOS)

import scenarios_clip_spans  # noqa: E402

SCENARIOS.update(scenarios_clip_spans.SCENARIOS)

import scenarios_chapters  # noqa: E402

SCENARIOS.update(scenarios_chapters.SCENARIOS)

import scenarios_quick_notes  # noqa: E402

SCENARIOS.update(scenarios_quick_notes.SCENARIOS)

import scenarios_pictures  # noqa: E402

SCENARIOS.update(scenarios_pictures.SCENARIOS)

import scenarios_pictures_hybrid  # noqa: E402

SCENARIOS.update(scenarios_pictures_hybrid.SCENARIOS)
