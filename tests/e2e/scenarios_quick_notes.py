"""Quick notes and the marks that come by themselves, in the real OBS: two
quick notes come from the settings file (one bound to F9 there), their hotkeys
are pressed with TriggerHotkeyByName and with the real key, AddMarker names
one by its text, and scenes are switched and the recording paused with the
automatic marks on; then once more with them off, where nothing but the
pressed note is added.

Registered in scenarios.SCENARIOS."""

import json
import re
import time

from scenarios import DOCK_OBJECT, GAP, LEAD_IN, Bracket, Scenario, check, final_text, notes_for, wait_for
from scenarios_remote import call

GOAL = "Goal"
BOSS = "Boss fight \u2013 phase 2"  # a blank and a non-ASCII character in the hotkey's name
PREFIX = "tally_hook.quick_note."
SCENE = "Scene"  # the scene collection's own scene
OTHER_SCENE = "Gameplay"


def settings(automatic):
    return {"use_custom_folder": False, "custom_folder": "", "time_on_save": False,
            "quick_notes": [{"text": GOAL, "kind": "mark", "keys": [{"key": "OBS_KEY_F9"}]},
                            {"text": BOSS, "kind": "start"}],
            "mark_scene_changes": automatic, "mark_pauses": automatic}


def time_lines(text):
    """(name, time, text) of every time line in the notes file, in file order."""
    return [(m.group(1), m.group(2), m.group(3))
            for m in re.finditer(r"^  (START|END|AT) +([~ ][0-9?:]{8}|--:--:--)   (.*?)\r?$", text, re.M)]


class QuickNotes(Scenario):
    """Quick-note hotkeys, AddMarker's quickNote, scene and pause marks."""
    name = "quick-notes"

    def run(self):
        marks = self.with_automatic_marks()
        self.report(f"with the automatic marks on: {marks}")
        self.without_automatic_marks()

    def start_checked(self, run):
        self.start(run)
        names = run.hotkey_names()
        for note in (GOAL, BOSS):
            check(PREFIX + note in names, f"OBS has no hotkey {PREFIX + note!r}: {names}")
        listed = call(run.ws, "GetQuickNotes")
        expected = [{"text": GOAL, "kind": "mark", "hotkey": PREFIX + GOAL},
                    {"text": BOSS, "kind": "start", "hotkey": PREFIX + BOSS}]
        check(listed.get("ok") and listed.get("quickNotes") == expected, f"GetQuickNotes answered {listed}")
        run.ws.request("CreateScene", {"sceneName": OTHER_SCENE})
        run.ws.request("SetCurrentProgramScene", {"sceneName": SCENE})
        run.sync_ui()

    def pressed(self, run, what, press, gap=GAP):
        """Does the press; the clock bracket around it."""
        lo = run.record_ms()
        press()
        run.sync_ui()
        bracket = Bracket(what, lo, run.record_ms())
        time.sleep(gap)
        return bracket

    def switch_scene(self, run, scene):
        """Returns once OBS has told the switch (the frontend's event comes
        after the request's answer) and the UI thread has served it."""
        since = run.ws.mark_events()
        run.ws.request("SetCurrentProgramScene", {"sceneName": scene})
        run.ws.wait_event("CurrentProgramSceneChanged", lambda d: d.get("sceneName") == scene, since=since)
        run.sync_ui()

    def dialog_and_hotkey_settings(self, run):
        """The Quick notes dialog from the panel's button, its notes with their
        keys, and OBS's own settings opened from it at their Hotkeys page."""
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        check(shown.get("visible"), f"the panel could not be shown: {shown}")
        clicked = run.ws.vendor("click", {"within": DOCK_OBJECT, "text": "Quick notes\u2026"})
        check(clicked.get("clicked"), f"no Quick notes button in the panel: {clicked}")
        dialog = wait_for("the Quick notes dialog", lambda: (lambda m: m if m.get("title") == "Quick notes" else None)(
            run.ws.vendor("modal")))
        rows = run.ws.vendor("labels", {"within": "@modal"}).get("listRows", [])
        self.report(f"the Quick notes dialog's rows: {rows}")
        check([r.get("text") for r in rows] == [f"{GOAL}\tMARK\tF9", f"{BOSS}\tclip START\tno key"],
              f"the dialog's rows read {rows}")
        run.ws.vendor("click", {"within": "@modal", "text": "Hotkey settings\u2026"})
        settings_dialog = wait_for("OBS's settings", lambda: (lambda m: m if m.get("class") == "OBSBasicSettings" else None)(
            run.ws.vendor("modal")))
        check(settings_dialog.get("page") == "hotkeyPage", f"OBS's settings opened at {settings_dialog.get('page')!r}")
        run.ws.vendor("click", {"within": "@modal", "text": "Cancel"})
        wait_for("the Quick notes dialog again", lambda: run.ws.vendor("modal").get("title") == "Quick notes")
        run.ws.vendor("click", {"within": "@modal", "text": "Close"})
        wait_for("the dialog to close", lambda: not run.ws.vendor("modal").get("open"))
        check(dialog.get("class") == "tallyhook::QuickNotesDialog", f"the dialog is a {dialog.get('class')}")

    def with_automatic_marks(self):
        run = self.new_run("on", plugin_settings=settings(True))
        self.start_checked(run)
        self.dialog_and_hotkey_settings(run)
        rec, _, _ = self.record(run)
        time.sleep(LEAD_IN)

        brackets = []  # (name, expected text, bracket) in the order of the presses
        brackets.append(("AT", GOAL, self.pressed(run, "Goal by name", lambda: run.trigger_hotkey(PREFIX + GOAL))))
        brackets.append(("START", BOSS, self.pressed(run, "Boss by name", lambda: run.trigger_hotkey(PREFIX + BOSS))))
        brackets.append(("AT", GOAL, self.pressed(run, "Goal by F9", lambda: run.press_key("F9"))))
        brackets.append(("AT", f"{OTHER_SCENE}  (automatic mark: scene changed)",
                         self.pressed(run, "scene switch", lambda: self.switch_scene(run, OTHER_SCENE))))
        brackets.append(("AT", f"{SCENE}  (automatic mark: scene changed)",
                         self.pressed(run, "scene switch back", lambda: self.switch_scene(run, SCENE))))
        paused_at = time.monotonic()
        pause = self.pressed(run, "pause", run.pause_record, gap=1.5)
        resume = self.pressed(run, "resume", run.resume_record, gap=0)
        paused_for = time.monotonic() - paused_at
        time.sleep(GAP)
        brackets.append(("AT", "(automatic mark: recording paused)", pause))
        brackets.append(("AT", None, resume))  # its pause's length, checked below

        refused = call(run.ws, "AddMarker", {"type": "mark", "quickNote": "No such note"})
        check(refused.get("ok") is False and refused.get("field") == "quickNote",
              f"AddMarker with an unknown quickNote answered {refused}")
        answers = []
        brackets.append(("AT", GOAL, self.pressed(run, "AddMarker quickNote",
                                                  lambda: answers.append(call(run.ws, "AddMarker",
                                                                              {"type": "mark", "quickNote": GOAL})))))
        check(answers[0].get("ok") and answers[0]["marker"]["start"]["note"] == GOAL,
              f"AddMarker with quickNote {GOAL!r} answered {answers[0]}")
        run.stop_record()
        text = final_text(notes_for(rec), "Recording stopped at")
        self.report("notes file:\n" + text)

        lines = time_lines(text)
        marks = [l for l in lines if l[0] == "AT"]
        check(len(marks) == 7, f"{len(marks)} marks in the notes file, not 7: {marks}")
        starts = [l for l in lines if l[0] == "START"]
        check(len(starts) == 1 and starts[0][2] == BOSS, f"the clip's START lines: {starts}")
        # Every marker at the time of its press, in the order of the presses
        # (the file is in time order, and the presses are GAP apart).
        in_order = [l for l in lines if l[0] in ("AT", "START")]
        for (name, expected, bracket), (got_name, got_time, got_text) in zip(brackets, in_order):
            check(got_name == name, f"{bracket.what}: a {got_name} line where {name} was expected: {in_order}")
            if expected is not None:
                check(got_text == expected, f"{bracket.what}: {got_text!r}, expected {expected!r}")
            self.check_in(bracket.what, got_time.strip(), bracket)
        resumed = re.fullmatch(r"\(automatic mark: recording resumed after a pause of (\d\d:\d\d:\d\d)\)",
                               in_order[6][2])
        check(resumed, f"the resume's mark reads {in_order[6][2]!r}")
        h, m, s = map(int, resumed.group(1).split(":"))
        check(abs(h * 3600 + m * 60 + s - paused_for) <= 1.5,
              f"the pause lasted {paused_for:.1f} s, its mark says {resumed.group(1)}")
        check(pause.lo // 1000 <= resume.hi // 1000 + 1, "the paused stretch was counted")

        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")
        saved = json.loads(run.settings_path.read_text())
        self.report(f"settings file after the exit: {json.dumps(saved)}")
        kept = saved.get("quick_notes")
        check(isinstance(kept, list) and [(n.get("text"), n.get("kind")) for n in kept] ==
              [(GOAL, "mark"), (BOSS, "start")], f"the quick notes were not saved as they were: {kept}")
        check([k.get("key") for k in kept[0].get("keys", [])] == ["OBS_KEY_F9"] and not kept[1].get("keys"),
              f"the quick notes' keys were not saved: {kept}")
        check(saved.get("mark_scene_changes") is True and saved.get("mark_pauses") is True,
              f"the automatic marks' switches were not saved: {saved}")
        return [l[2] for l in marks]

    def without_automatic_marks(self):
        run = self.new_run("off", plugin_settings=settings(False))
        self.start_checked(run)
        rec, _, _ = self.record(run)
        time.sleep(LEAD_IN)
        self.switch_scene(run, OTHER_SCENE)
        run.sync_ui()
        time.sleep(GAP)
        run.pause_record()
        time.sleep(GAP)
        run.resume_record()
        time.sleep(GAP)
        goal = self.pressed(run, "Goal by name", lambda: run.trigger_hotkey(PREFIX + GOAL))
        self.switch_scene(run, SCENE)
        run.sync_ui()
        time.sleep(GAP)
        run.stop_record()
        text = final_text(notes_for(rec), "Recording stopped at")
        self.report("notes file with the automatic marks off:\n" + text)
        lines = time_lines(text)
        check(len(lines) == 1 and lines[0][0] == "AT" and lines[0][2] == GOAL,
              f"with the automatic marks off the file should hold only the Goal mark: {lines}")
        self.check_in("Goal with the automatic marks off", lines[0][1].strip(), goal)
        check(run.stop_obs(None) == 0, "OBS did not exit cleanly")


def log_seconds(line):
    """The time stamp of an OBS log line, in seconds of the day."""
    h, m, s = line.split(": ", 1)[0].split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


class QuickNotesStartup(Scenario):
    """OBS's start-up with no quick note and with twenty, each with its own
    hotkey, alternately: the time from OBS's first log line to its "Startup
    complete" line, and the stretch in which it loads its modules (a
    measurement, not a judged limit)."""
    name = "quick-notes-startup"
    ROUNDS = 6

    def run(self):
        twenty = [{"text": f"Quick note {i + 1}", "kind": "mark" if i % 2 else "start",
                   "keys": [{"key": f"OBS_KEY_F{i % 12 + 1}", "shift": i >= 12}]} for i in range(20)]
        times = {0: [], 20: []}
        for round_ in range(self.ROUNDS):
            for count in (0, 20) if round_ % 2 == 0 else (20, 0):
                run = self.new_run(f"{count}-{round_}", plugin_settings={"quick_notes": twenty[:count]})
                self.start(run)
                names = [n for n in run.hotkey_names() if n.startswith(PREFIX)]
                check(len(names) == count, f"{len(names)} quick-note hotkeys registered, not {count}")
                lines = run.log_text().splitlines()
                first = log_seconds(lines[0])
                complete = next(log_seconds(l) for l in lines if "==== Startup complete" in l)
                modules = next(i for i, l in enumerate(lines) if l.endswith("  Loaded Modules:"))
                # The separator OBS writes before it loads the modules is the
                # last one before the list of loaded modules but one.
                separators = [i for i, l in enumerate(lines[:modules]) if l.endswith(": " + "-" * 33)]
                loading = log_seconds(lines[modules]) - log_seconds(lines[separators[-2]])
                times[count].append((complete - first, loading))
                check(run.stop_obs(None) == 0, "OBS did not exit cleanly")
                run.close()
        for count in (0, 20):
            starts = sorted(t for t, _ in times[count])
            loads = sorted(l for _, l in times[count])
            self.report(f"{count:2d} quick notes: start-up median {starts[len(starts) // 2] * 1000:.0f} ms "
                        f"(all {', '.join(f'{t * 1000:.0f}' for t in starts)}), modules loaded in median "
                        f"{loads[len(loads) // 2] * 1000:.0f} ms (all {', '.join(f'{l * 1000:.0f}' for l in loads)})")


SCENARIOS = {c.name: c for c in (QuickNotes, QuickNotesStartup)}
