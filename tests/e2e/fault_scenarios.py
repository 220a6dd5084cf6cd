"""End-to-end fault scenarios: what the user marks or types must reach the
notes file when the disk, the settings or the process misbehave, in the real
OBS Studio.

Unwritable means unwritable for OBS although it runs as root: OBS runs without
CAP_DAC_OVERRIDE, so that file modes apply to it. A crash is a SIGKILL.
"""

import json
import os
import signal
import threading
import time
from pathlib import Path

import notes_text as nt
import obs_harness as h
from scenarios import (DOCK_OBJECT, GAP, LEAD_IN, Bracket, Scenario, ScenarioFailed, check, final_text, notes_for,
                       read_text, wait_for)

WRITE_FAILED = "[tallyhook] Could not write notes file: "
STOP_LINE = "Recording stopped at {stop} ({stopped:dt})"


def panel_settings(custom_folder="", use_custom=False, time_on_save=False):
    return {"use_custom_folder": use_custom, "custom_folder": custom_folder, "time_on_save": time_on_save}


def write_settings(run, content):
    """The module's settings file before OBS starts: bytes as they are, or a
    dict as JSON."""
    run.plugin_config.mkdir(parents=True, exist_ok=True)
    run.settings_path.write_bytes(content if isinstance(content, bytes) else json.dumps(content, indent=4).encode())


def logged(run, start):
    """The OBS log lines (time stamp removed) that start with `start`."""
    return [l.split(": ", 1)[-1] for l in run.log_text().splitlines() if l.split(": ", 1)[-1].startswith(start)]


def output_lines(run):
    """OBS's own output, which names each entry's level ("info: ...",
    "warning: ..."). Complete only once OBS has exited: OBS writes it through
    a buffer."""
    return run.obs_stdout.read_text(errors="replace").splitlines()


def mark_lines(count):
    """`count` marks in display order, each with its time {m1}, {m2}, ..."""
    lines = []
    for i in range(1, count + 1):
        lines += ["", f"Mark {i}", nt.time_line("AT", f"{{m{i}}}")]
    return lines


class UnwritableFirstSave(Scenario):
    """The recording's folder cannot be written by OBS once the recording has
    started (mode 0555 for an OBS without CAP_DAC_OVERRIDE): START and MARK
    by hotkey fail to save. The folder becomes writable, and then the
    recording only stops: the notes file holds every marker and the stop
    line."""
    name = "unwritable-first-save"
    CAP_DAC_OVERRIDE = 1

    def run(self):
        run = self.start(self.new_run(file_modes_apply=True))
        check(not run.capabilities() & (1 << self.CAP_DAC_OVERRIDE), "OBS runs with CAP_DAC_OVERRIDE")
        rec, t_start, t_started = self.record(run)
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        # OBS's muxer opens the recording file once the first frames are
        # encoded; after that the folder may turn read-only.
        wait_for(f"the recording file {rec.name}", lambda: rec.exists() and rec.stat().st_size > 0, timeout=10)
        self.folder = run.rec_dir
        os.chmod(run.rec_dir, 0o555)
        brackets = {}
        for hotkey, field in (("tally_hook.start", "s1"), ("tally_hook.mark", "m1")):
            lo = run.record_ms()
            run.trigger_hotkey(hotkey)
            run.sync_ui()
            brackets[field] = Bracket(f"clock around {hotkey}", lo, run.record_ms())
            time.sleep(GAP)
        failures = logged(run, WRITE_FAILED)
        self.report(f"while the folder was read-only: {len(failures)} failed writes logged")
        check(failures, f"the OBS log has no line {WRITE_FAILED!r}: the writes did not fail")
        check(not notes.exists(), f"{notes} exists although its folder was read-only for OBS")

        os.chmod(run.rec_dir, 0o755)
        time.sleep(0.5)
        check(not notes.exists(), "the notes file was written before the stop; the scenario needs the stop "
                                  "to be the first change after the folder became writable")
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        final_frames = run.outputs()["recording"]["totalFrames"]
        text = wait_for(f"the notes file {notes} after the stop", lambda: read_text(notes), timeout=5)
        doc = nt.recording_header(rec) + [
            nt.SEPARATOR, "",
            "Clip 1", nt.time_line("START", "{s1}"),
            nt.time_line("END", "?", "(recording stopped at {stop} before END was pressed)"), "",
            "Mark 1", nt.time_line("AT", "{m1}"),
        ] + nt.footer(STOP_LINE)
        v = nt.match_document(text, doc)
        self.check_datetime("Started", v["started"], t_start, t_started)
        self.check_datetime("stop date and time", v["stopped"], t_stop, t_stopped)
        for field in ("s1", "m1"):
            self.check_in(field, v[field], brackets[field])
        fm = final_frames * 1000 // h.FPS
        self.check_in("recording stopped at", v["stop"], Bracket("final frame count", fm, fm))
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")

    def close(self):
        if getattr(self, "folder", None):
            os.chmod(self.folder, 0o755)
        super().close()


class CustomFolderIsFile(Scenario):
    """The chosen notes folder is a regular file: the notes go beside the
    recording, the panel says where, the log has a warning, and the user's
    setting stays as chosen."""
    name = "custom-folder-is-file"
    BLOCKER_TEXT = "a file where the notes folder should be\n"

    def run(self):
        run = self.new_run()
        blocker = run.root / "chosen notes folder"
        blocker.write_text(self.BLOCKER_TEXT)
        write_settings(run, panel_settings(str(blocker), use_custom=True))
        self.start(run)
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        check(shown.get("visible"), f"the panel could not be shown: {shown}")
        rec, t_start, t_started = self.record(run)
        notes = notes_for(rec)
        folder = str(rec.parent)
        message = f"The chosen notes folder cannot be used. Notes are saved in {folder} instead."
        time.sleep(LEAD_IN)

        messages = set()
        before_text = read_text(notes)
        lo = run.record_ms()
        run.trigger_hotkey("tally_hook.mark")
        run.sync_ui()

        def written():
            # every message the panel shows on the way
            messages.update(l["text"] for l in self.dock_labels(run)["labels"])
            t = read_text(notes)
            return t if t is not None and t != before_text and nt.marker_count(t) == 1 else None
        wait_for(f"the MARK in {notes}", written, timeout=5)
        b_m1 = Bracket("clock around MARK", lo, run.record_ms())
        try:
            wait_for(f"the panel message {message!r}",
                     lambda: messages.update(l["text"] for l in self.dock_labels(run)["labels"]) or message in messages,
                     timeout=3)
        except ScenarioFailed:
            pass  # checked at the end, after the notes and the settings
        warning = f"[tallyhook] Custom notes folder cannot be used, notes saved in: {folder}"
        check(warning in logged(run, warning), f"the OBS log has no line {warning!r}")

        time.sleep(GAP)
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        doc = nt.recording_header(rec) + [nt.SEPARATOR] + mark_lines(1) + nt.footer(STOP_LINE)
        v = nt.match_document(final_text(notes, "Recording stopped at"), doc)
        self.check_datetime("stop date and time", v["stopped"], t_stop, t_stopped)
        self.check_in("m1", v["m1"], b_m1)
        check(blocker.read_text() == self.BLOCKER_TEXT, "the file in the custom folder's place was changed")
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")
        check("warning: " + warning in output_lines(run), f"the line {warning!r} was not logged as a warning")
        saved = json.loads(run.settings_path.read_text())
        self.report(f"settings file after the exit: {json.dumps(saved)}")
        check(saved.get("use_custom_folder") is True and saved.get("custom_folder") == str(blocker),
              f"the user's custom folder setting was not kept: {saved}")
        check(message in messages, f"the panel never showed {message!r}; its labels read {sorted(messages)}")


class KillStorm(Scenario):
    """SIGKILL in the middle of a storm of MARK presses (TriggerHotkeyByName in
    a loop without pauses, a few hundred a second): the notes file on disk is a
    whole document and holds every marker whose press was acknowledged at
    least COMMITTED_AFTER seconds before the kill."""
    name = "kill-storm"
    STORM_BEFORE_KILL = 3.0  # seconds of presses before the kill
    MIN_PRESSES = 100  # a slow machine still makes a storm of this many
    COMMITTED_AFTER = 1.0

    def run(self):
        run = self.start(self.new_run())
        rec = Path(run.start_record())
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        acked = []  # monotonic time of each acknowledged press
        stop = threading.Event()

        def storm():
            while not stop.is_set():
                try:
                    run.ws.request("TriggerHotkeyByName", {"hotkeyName": "tally_hook.mark"}, timeout=5)
                except Exception:  # the kill closes the connection
                    return
                acked.append(time.monotonic())

        presser = threading.Thread(target=storm, daemon=True)
        t0 = time.monotonic()
        presser.start()
        time.sleep(self.STORM_BEFORE_KILL)
        check(len(acked) >= self.MIN_PRESSES, f"only {len(acked)} presses acknowledged in {self.STORM_BEFORE_KILL} s")
        # the kill lands while presses are still arriving
        pid = run.obs.pid
        t_kill = time.monotonic()
        os.kill(pid, signal.SIGKILL)
        stop.set()
        presser.join(10)
        rc = run.stop_obs(signal.SIGKILL)
        check(rc == -signal.SIGKILL, f"OBS ended with {rc}")
        committed = sum(1 for t in acked if t <= t_kill - self.COMMITTED_AFTER)
        text = read_text(notes)
        check(text is not None, "no notes file after the kill")
        count = nt.marker_count(text)
        self.report(f"{len(acked)} presses acknowledged in {t_kill - t0:.1f} s, {committed} of them at least "
                    f"{self.COMMITTED_AFTER:.0f} s before the kill; the file holds {count} marks "
                    f"({len(text)} bytes)")
        v = nt.match_document(text, nt.recording_header(rec) + [nt.SEPARATOR] + mark_lines(count))
        check(count >= committed, f"the file holds {count} marks, but {committed} presses were acknowledged "
                                  f"at least {self.COMMITTED_AFTER} s before the kill")
        check(count <= len(acked), f"the file holds {count} marks for {len(acked)} presses")
        times = [nt.time_ms(v[f"m{i}"]) for i in range(1, count + 1)]
        check(times == sorted(times), "the marks are not in time order")
        check(self.notes_files(run) == [notes.name], f"notes files: {self.notes_files(run)}")


class BadSettings(Scenario):
    """settings.json as garbage, as JSON with wrong types, and as garbage with
    a good backup beside it: OBS loads the module with its defaults (or the
    backup's settings), the hotkeys work, and the file is valid JSON after the
    exit."""
    name = "bad-settings"
    GARBAGE = b"\x00\xff{\"use_custom_folder\": tr\xc3\x28 ]]]\n\x1b[0m garbage"
    WRONG_TYPES = {"use_custom_folder": "yes", "custom_folder": 5, "time_on_save": [1], "cut_clips_when_they_end": "on",
                   "hotkey_start": {}, "hotkey_end": "OBS_KEY_F9", "hotkey_mark": [3, "x", None],
                   "quick_notes": "Goal", "mark_scene_changes": "yes", "mark_pauses": 3, "hide_pictures": "yes"}
    DEFAULTS = {"use_custom_folder": False, "custom_folder": "", "time_on_save": False, "cut_clips_when_they_end": False,
                "hotkey_start": [], "hotkey_end": [], "hotkey_mark": [],
                "quick_notes": [], "mark_scene_changes": False, "mark_pauses": False, "hide_pictures": False}
    # The one line a quick-notes list that is not one gives.
    NOT_A_LIST = '[tallyhook] Settings: "quick_notes" is not a list of quick notes; none loaded'

    def run(self):
        for label, content in (("garbage", self.GARBAGE), ("wrong-types", json.dumps(self.WRONG_TYPES).encode())):
            run = self.new_run(label)
            write_settings(run, content)
            self.start(run)
            self.check_loaded(run, label)
            rec = Path(run.start_record())
            notes = notes_for(rec)
            time.sleep(LEAD_IN)
            self.hotkey(run, "tally_hook.mark", notes, 1, run.record_ms)
            run.stop_record()
            nt.match_document(final_text(notes, "Recording stopped at"),
                              nt.recording_header(rec) + [nt.SEPARATOR] + mark_lines(1)
                              + nt.footer(STOP_LINE), f"{label}: notes file")
            logged_lines = [l for l in run.log_text().splitlines() if l.endswith(self.NOT_A_LIST)]
            check(len(logged_lines) == (1 if label == "wrong-types" else 0),
                  f"{label}: the log has {len(logged_lines)} lines {self.NOT_A_LIST!r}")
            saved = self.exit_and_read(run, label)
            check(saved == self.DEFAULTS, f"{label}: the settings saved at the exit are not the defaults: {saved}")
            self.report(f"{label}: settings file after the exit {json.dumps(saved)}; "
                        f"settings.json.bak: {self.describe_backup(run, content)}")

        # garbage beside a good backup: OBS puts the backup in the file's place
        run = self.new_run("garbage-with-backup")
        chosen = run.root / "chosen"
        chosen.mkdir()
        kept = panel_settings(str(chosen), use_custom=True, time_on_save=True)
        write_settings(run, self.GARBAGE)
        run.settings_path.with_name("settings.json.bak").write_text(json.dumps(kept))
        self.start(run)
        self.check_loaded(run, "garbage-with-backup")
        saved = self.exit_and_read(run, "garbage-with-backup")
        check({k: saved.get(k) for k in kept} == kept,
              f"garbage with a backup: the backup's settings were not used: {saved}")
        self.report(f"garbage with a backup: the backup's settings were loaded and saved: {json.dumps(saved)}")

    def check_loaded(self, run, label):
        want = f"[tallyhook] plugin loaded successfully (version {self.version})"
        check(any(l.split(": ", 1)[-1] == want for l in run.log_text().splitlines()),
              f"{label}: the OBS log has no line {want!r}")
        docks = run.ws.vendor("docks")["docks"]
        check(any(d["objectName"] == DOCK_OBJECT for d in docks), f"{label}: no dock {DOCK_OBJECT}")

    @staticmethod
    def describe_backup(run, content):
        backup = run.settings_path.with_name("settings.json.bak")
        if not backup.exists():
            return "none"
        data = backup.read_bytes()
        if data == content:
            return "the file as it was before OBS started"
        try:
            json.loads(data)
            return "an earlier save of this run (valid JSON)"
        except ValueError:
            return f"{len(data)} bytes that are not JSON"

    def exit_and_read(self, run, label):
        rc = run.stop_obs(None)
        check(rc == 0, f"{label}: OBS exited with {rc}")
        try:
            saved = json.loads(run.settings_path.read_bytes())
        except (OSError, ValueError) as e:
            raise ScenarioFailed(f"{label}: the settings file is not valid JSON after the exit: {e}")
        check(isinstance(saved, dict), f"{label}: the settings file holds {type(saved).__name__}, not an object")
        return saved


class SplitUnchanged(Scenario):
    """A split with no open clip after the first file's notes were written,
    with an overall note, then a stop with no further change: the new file's
    notes file is written at the split and carries the overall note."""
    name = "split-unchanged"
    NOTE = "Overall note carried over the split"

    def run(self):
        run = self.start(self.new_run(split=True, split_type="Manual"))
        rec_a = Path(run.start_record())
        notes_a = notes_for(rec_a)
        time.sleep(LEAD_IN)
        self.hotkey(run, "tally_hook.mark", notes_a, 1, run.record_ms)
        check(self.set_overall_note(run, notes_a, self.NOTE), "the overall note could not be set in the panel")
        time.sleep(GAP)
        rec_b = run.split_file()
        notes_b = notes_for(rec_b)
        run.sync_ui()
        wait_for(f"the new notes file {notes_b.name} after the split", notes_b.exists, timeout=5)
        note = ["", *nt.note_block("Recording note:", self.NOTE)]
        at_split = nt.recording_header(rec_b) + note + [nt.SEPARATOR, "", "(no markers yet)"]
        nt.match_document(read_text(notes_b), at_split, f"new notes file {notes_b.name} right after the split")

        time.sleep(GAP)
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        va = nt.match_document(final_text(notes_a, "File split at"), nt.recording_header(rec_a) + note + [nt.SEPARATOR]
                               + mark_lines(1)
                               + nt.footer(f"File split at {{split}}. Notes continue in the notes file for "
                                           f"{rec_b.name}."), f"old notes file {notes_a.name}")
        vb = nt.match_document(final_text(notes_b, "Recording stopped at"), at_split + nt.footer(STOP_LINE),
                               f"new notes file {notes_b.name}")
        self.check_datetime("stop date and time", vb["stopped"], t_stop, t_stopped)
        self.report(f"old file split at {va['split']}, new file stopped at {vb['stop']}")
        check(self.notes_files(run) == sorted([notes_a.name, notes_b.name]), f"notes files: {self.notes_files(run)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


SCENARIOS = {c.name: c for c in (UnwritableFirstSave, CustomFolderIsFile, KillStorm, BadSettings, SplitUnchanged)}
