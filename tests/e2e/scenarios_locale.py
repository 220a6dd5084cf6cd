"""The plug-in in another language: OBS started with Language=de-DE in its
global.ini shows the panel, its popups, the dock's title and the hotkeys'
names in German, from data/locale/de-DE.ini, while the notes file stays in
the file format's own English."""

import re
import time

import notes_text as nt
from scenarios import (DOCK_OBJECT, LEAD_IN, Panel, check, final_text, notes_for, read_text, wait_for)

LANGUAGE = "de-DE"


class German(Panel):
    """OBS in German: the dock titled as de-DE.ini says, the hotkeys named
    after it, the panel's buttons and status lines, a MARK hotkey's message,
    the START popup answered with its German words; the notes file is the
    same English format as in any language."""
    name = "german"

    def words(self, key, *args, language=LANGUAGE):
        return super().words(key, *args, language=language)

    def run(self):
        # A quick note's own text stays as the user wrote it; the words around it are German.
        run = self.new_run(label="german", plugin_settings={"quick_notes": [{"text": "Goal", "kind": "mark"},
                                                                            {"text": "Boss down", "kind": "start"}]})
        ini = run.obs_config / "global.ini"
        text = ini.read_text()
        check("Language=en-US" in text, "the global.ini template sets no Language")
        ini.write_text(text.replace("Language=en-US", f"Language={LANGUAGE}", 1))
        self.start(run)

        title = self.words("Tallyhook.Dock")
        docks = run.ws.vendor("docks")
        ours = [d for d in docks["docks"] if d["objectName"] == DOCK_OBJECT]
        check(ours and ours[0]["title"] == title, f"the dock is not titled {title!r}: {ours}")
        check(title in [a["text"] for a in docks["docksMenu"]], f"the Docks menu has no entry {title!r}")

        hotkeys = {k["name"]: k["description"] for k in run.ws.vendor("hotkeys")["hotkeys"]}
        for name, key in (("tally_hook.start", "Tallyhook.Hotkey.Start"), ("tally_hook.end", "Tallyhook.Hotkey.End"),
                          ("tally_hook.mark", "Tallyhook.Hotkey.Mark")):
            want = self.words(key, title)
            check(hotkeys.get(name) == want, f"the hotkey {name} is named {hotkeys.get(name)!r}, not {want!r}")
        for name, key, note in (("tally_hook.quick_note.Goal", "Tallyhook.Hotkey.QuickMark", "Goal"),
                                ("tally_hook.quick_note.Boss down", "Tallyhook.Hotkey.QuickStart", "Boss down")):
            want = self.words(key, title, note)
            check(hotkeys.get(name) == want, f"the hotkey {name} is named {hotkeys.get(name)!r}, not {want!r}")
        named = ("tally_hook.start", "tally_hook.end", "tally_hook.mark", "tally_hook.quick_note.Goal")
        self.report(f"hotkeys: {[hotkeys[n] for n in named]}")

        shown = run.ws.vendor("show_dock", {"title": title, "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        run.fit_main_window()
        panel = self.dock_labels(run)
        labels = {l["objectName"]: l["text"] for l in panel["labels"] if l["objectName"]}
        check(labels.get("status") == self.words("Tallyhook.Status.Idle"), f"status line: {labels.get('status')!r}")
        check(labels.get("detail") == self.words("Tallyhook.Status.StartToMark"), f"detail: {labels.get('detail')!r}")
        buttons = [b["text"] for b in panel["buttons"]]
        for key in ("Tallyhook.Panel.Start", "Tallyhook.Panel.End", "Tallyhook.Panel.Mark", "Tallyhook.Panel.Edit",
                    "Tallyhook.Panel.Delete", "Tallyhook.Panel.RecordingNotes", "Tallyhook.Panel.OpenFile",
                    "Tallyhook.Panel.OpenFolder", "Tallyhook.Panel.Export", "Tallyhook.Panel.SaveLocation",
                    "Tallyhook.Panel.TimeOnSave"):
            check(self.words(key) in buttons, f"the panel has no button {self.words(key)!r}: {buttons}")

        rec = self.record(run)[0]
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        run.trigger_hotkey("tally_hook.mark")
        wait_for("the MARK in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 1, 10)
        run.sync_ui()
        message = {l["objectName"]: l["text"] for l in self.dock_labels(run)["labels"]}.get("message", "")
        pattern = re.escape(self.words("Tallyhook.Message.HotkeyMarkSaved", "@")).replace("@", r"\d\d:\d\d:\d\d")
        check(re.fullmatch(pattern, message), f"the message line reads {message!r}")
        self.report(f"message line: {message!r}")

        # START in the panel opens the German popup; "Jetzt" and "Speichern".
        self.click(run, DOCK_OBJECT, "button", text=self.words("Tallyhook.Panel.Start"))
        dlg = self.wait_dialog(run, self.words("Tallyhook.Popup.ClipStart"))
        self.type_into(run, dlg, "Sprung", kind="lineEdit", placeholder=self.words("Tallyhook.Note.Placeholder"))
        self.click(run, "@modal", "button", text=self.words("Tallyhook.Button.Save"))
        self.wait_closed(run, dlg)
        wait_for("the START in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 2, 10)
        started = self.words("Tallyhook.Panel.Started")
        check(started in [b["text"] for b in self.dock_labels(run)["buttons"]], f"START does not read {started!r}")
        self.screenshot(run, "german-panel.png")

        run.stop_record()
        text = final_text(notes, "Recording stopped at ")
        check(text.startswith("ZARA DUDOR\r\nRecording: "), f"the notes file's head is not the file format's: "
                                                           f"{text[:80]!r}")
        check("\r\nMark 1\r\n  AT      " in text and "\r\nClip 1\r\n  START   " in text and "   Sprung\r\n" in text,
              f"the notes file does not hold the mark and the clip as the file format writes them:\n{text}")
        check("(clip still open)" not in text and "??:??:??   (recording stopped at " in text,
              f"the open clip's end is not the file format's English reason:\n{text}")
        self.report("the notes file is the English file format")
        run.stop_obs()


SCENARIOS = {c.name: c for c in (German,)}
