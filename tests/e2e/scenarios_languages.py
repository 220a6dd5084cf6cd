"""Every language of data/locale in the real OBS: started with that
Language in its global.ini, OBS loads the locale file of that name, and the
dock's title, the hotkeys' names and the panel's words are that file's."""

from pathlib import Path

import obs_harness as h
from scenarios import Panel, check

# What the panel shows before a recording, by its locale keys.
PANEL_BUTTONS = ("Tallyhook.Panel.Start", "Tallyhook.Panel.End", "Tallyhook.Panel.Mark", "Tallyhook.Panel.Edit",
                 "Tallyhook.Panel.Delete", "Tallyhook.Panel.RecordingNotes", "Tallyhook.Panel.OpenFile",
                 "Tallyhook.Panel.OpenFolder", "Tallyhook.Panel.Export", "Tallyhook.Panel.SaveLocation",
                 "Tallyhook.Panel.TimeOnSave")
HOTKEYS = (("tally_hook.start", "Tallyhook.Hotkey.Start"), ("tally_hook.end", "Tallyhook.Hotkey.End"),
           ("tally_hook.mark", "Tallyhook.Hotkey.Mark"))


class Languages(Panel):
    """OBS once in each language besides en-US: the hotkeys named and the
    panel's buttons and status lines worded as that language's file says (not
    as en-US.ini, which OBS falls back to when it finds no file of the
    language's name)."""
    name = "languages"

    def run(self):
        languages = sorted(p.stem for p in (Path(self.args.data) / "locale").glob("*.ini") if p.stem != "en-US")
        check(len(languages) >= 11, f"data/locale has only {languages}")
        for language in languages:
            self.check_language(language)
        self.report(f"{len(languages)} languages: {' '.join(languages)}")

    def check_language(self, language):
        def words(key, *args):
            return self.words(key, *args, language=language)

        run = self.new_run(label=language)
        ini = run.obs_config / "global.ini"
        text = ini.read_text()
        check("Language=en-US" in text, "the global.ini template sets no Language")
        ini.write_text(text.replace("Language=en-US", f"Language={language}", 1))
        self.start(run)

        title = words("Tallyhook.Dock")
        hotkeys = {k["name"]: k["description"] for k in run.ws.vendor("hotkeys")["hotkeys"]}
        for name, key in HOTKEYS:
            want = words(key, title)
            check(want != h.read_locale(self.args.data, key).replace("%1", title), f"{language}: {key} is English")
            check(hotkeys.get(name) == want, f"{language}: the hotkey {name} is named {hotkeys.get(name)!r}, "
                                             f"not {want!r}")

        shown = run.ws.vendor("show_dock", {"title": title, "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"{language}: the panel could not be docked: {shown}")
        panel = self.dock_labels(run)
        labels = {l["objectName"]: l["text"] for l in panel["labels"] if l["objectName"]}
        for name, key in (("status", "Tallyhook.Status.Idle"), ("detail", "Tallyhook.Status.StartToMark")):
            check(labels.get(name) == words(key), f"{language}: the {name} line reads {labels.get(name)!r}")
        buttons = [b["text"] for b in panel["buttons"]]
        missing = [words(key) for key in PANEL_BUTTONS if words(key) not in buttons]
        check(not missing, f"{language}: the panel has no button {missing}: {buttons}")
        self.report(f"{language}: {hotkeys['tally_hook.mark']!r}, {labels['status']!r}")
        run.stop_obs()


SCENARIOS = {c.name: c for c in (Languages,)}
