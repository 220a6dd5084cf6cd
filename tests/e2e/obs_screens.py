#!/usr/bin/python3
"""Pictures of the tallyhook panel and its dialogs in the real OBS Studio 29,
in every theme that OBS ships, for a person to look at. Not a test.

    obs_screens.py --module PATH --data PATH --probe PATH --out DIR
                   [--themes Dark,Light] [--scale-themes Dark,Light] [--language de-DE]

For each theme (chosen through OBS's settings file, global.ini [General]
CurrentTheme3) OBS starts headless with the plug-in, the panel docked at the
right, and records while the panel's own popups and the hotkeys make a session
of a dozen markers: every kind of row that needs attention, a long note, notes
in Cyrillic and Greek, an open clip. Then OUT/<theme>/ gets the panel in a
normal, a narrow (300 px) and a wide dock, a row's tooltip, each popup, the
edit dialog of a closed, an open and a single-moment marker, the Delete
question and the session notes dialog. The themes of --scale-themes are shot
once more with QT_SCALE_FACTOR=2 into OUT/<theme>@2x/. With --language, OBS
runs in that language (global.ini [General] Language) and the panel is driven
with the words of that language's locale file; the narrow picture shows the
panel at its minimum width.

Runs itself in a private network namespace, as the end-to-end tests do.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
import types
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE))

import obs_harness as h  # noqa: E402
import scenarios as sc  # noqa: E402

THEME_DIR = Path("/usr/share/obs/obs-studio/themes")
LONG_NOTE = ("Long rally down the left wing: three passes, a dummy at the edge of the box and a shot "
             "that hits both posts before the keeper gets a hand to it")
CYRILLIC_NOTE = "Гол! Красивый удар с линии штрафной"
GREEK_NOTE = "Γκολ από τα 30 μέτρα"
WIDTHS = {"normal": 440, "narrow": 300, "wide": 760}
# The user's own words: never translated.
QUICK_NOTES = ["Goal", "Miss", "Save", "Yellow card", "Funny", "Boss down", "Penalty"]


def bundled_themes():
    return sorted(p.stem for p in THEME_DIR.glob("*.qss"))


class Shooter(sc.Panel):
    name = "screens"

    def __init__(self, args, out, scale=1):
        super().__init__(args)
        self.out = out
        self.scale = scale  # Qt's coordinates are in device-independent pixels
        self.language = args.language
        self.dock_title = self.t("Tallyhook.Dock")

    def t(self, key, *args):
        """A text of the panel in the language OBS runs in."""
        text = h.read_locale(self.args.data, key, self.language) or h.read_locale(self.args.data, key)
        sc.check(text is not None, f"no locale text {key}")
        for i, arg in enumerate(args, 1):
            text = text.replace(f"%{i}", str(arg))
        return text.replace("&", "")

    def marker(self, kind, number):
        return self.t("Tallyhook.Marker.Mark" if kind == "Mark" else "Tallyhook.Marker.Clip", number)

    def wait_dialog(self, run, title):
        if self.scale == 1:
            return super().wait_dialog(run, title)

        def ready():
            res = run.ws.vendor("widgets", {"within": "@modal"})
            ok = res.get("found") and res["window"]["title"] == title and res["window"]["visible"]
            return res if ok else None
        res = sc.wait_for(f"the {title!r} dialog", ready, self.UI_TIMEOUT, 0.05)
        time.sleep(0.5)
        return res

    # ---- pictures

    def grab_root(self, run, path, x, y, w, hgt):
        x, y, w, hgt = (v * self.scale for v in (x, y, w, hgt))
        subprocess.run(["import", "-window", "root", "-crop", f"{w}x{hgt}+{x}+{y}", "+repage", str(path)],
                       env=run.env(), check=True, capture_output=True)
        h.log(f"picture {path}")

    def grab_dock(self, run, folder, name, width):
        geo = run.ws.vendor("resize_dock", {"title": self.dock_title, "width": width})
        sc.check(geo.get("found"), "the panel's dock is gone")
        time.sleep(0.6)
        geo = run.ws.vendor("resize_dock", {"title": self.dock_title, "width": width})
        self.grab_root(run, folder / f"{name}.png", geo["x"], geo["y"], geo["width"], geo["height"])
        return geo

    def grab_dialog(self, run, folder, name, title):
        dlg = self.wait_dialog(run, title)
        time.sleep(0.4)
        win = dlg["window"]
        self.grab_root(run, folder / f"{name}.png", win["x"], win["y"], win["width"], win["height"])
        return dlg

    # ---- the panel's own flows, through the probe

    def press(self, run, text):
        res = run.ws.vendor("click", {"within": sc.DOCK_OBJECT, "text": text})
        sc.check(res.get("clicked"), f"could not press {text}: {res.get('error')}")

    def answer(self, run, title, folder=None, shot=None, button=None, **fields):
        button = button or self.t("Tallyhook.Button.Save")
        self.wait_dialog(run, title)
        res = run.ws.vendor("modal_set", fields)
        sc.check(res.get("done"), f"could not fill in {title!r}: {res.get('error')}")
        if shot:
            self.grab_dialog(run, folder, shot, title)
        res = run.ws.vendor("modal_set", {"button": button})
        sc.check(res.get("done"), f"no {button!r} in {title!r}: {res.get('error')}")
        time.sleep(0.3)
        modal = run.ws.vendor("modal")
        if modal.get("open") and modal.get("title") == self.t("Tallyhook.NoNote.Title"):
            run.ws.vendor("modal_fill", {"button": self.t("Tallyhook.NoNote.Save")})
        sc.wait_for(f"{title!r} to close", lambda: not run.ws.vendor("modal").get("open"), self.UI_TIMEOUT)

    def hotkey(self, run, name):
        run.trigger_hotkey(name)
        run.sync_ui()
        time.sleep(sc.GAP)

    def row_index(self, run, label):
        rows = self.widgets(run, sc.DOCK_OBJECT)["rows"]
        for row in rows:
            if row["text"].split("\t")[0].split(" ", 1)[-1] == label or row["text"].split("\t")[0] == label:
                return row["index"]
        raise sc.ScenarioFailed(f"no row {label!r}: {[r['text'] for r in rows]}")

    def select(self, run, label, tooltip=False, column=3):
        res = run.ws.vendor("select_row", {"within": sc.DOCK_OBJECT, "index": self.row_index(run, label),
                                           "tooltip": tooltip, "column": column})
        sc.check(res.get("found"), f"could not select {label}")
        return res

    def make_session(self, run, folder):
        t = self.t
        start, end, mark = t("Tallyhook.Panel.Start"), t("Tallyhook.Panel.End"), t("Tallyhook.Panel.Mark")
        clip_start, clip_end = t("Tallyhook.Popup.ClipStart"), t("Tallyhook.Popup.ClipEnd")
        starts_now, ends_now = t("Tallyhook.Popup.StartsNow"), t("Tallyhook.Popup.EndsNow")
        self.press(run, mark)
        self.answer(run, t("Tallyhook.Popup.Mark"), folder, "popup-mark", line="Kick-off")
        time.sleep(sc.GAP)
        self.press(run, start)
        self.answer(run, clip_start, radio=starts_now, line=LONG_NOTE)
        time.sleep(sc.GAP)
        self.press(run, end)
        self.answer(run, clip_end, radio=ends_now, line="Goal!")
        time.sleep(sc.GAP)
        self.press(run, start)
        self.answer(run, clip_start, folder, "popup-clip-start", radio=t("Tallyhook.Popup.StartedEarlier"),
                    minutes=0, seconds=5, line=CYRILLIC_NOTE)
        time.sleep(sc.GAP)
        self.press(run, end)
        self.answer(run, clip_end, radio=ends_now, line="")
        self.hotkey(run, "tally_hook.mark")  # a mark without a note
        self.press(run, end)  # no clip open: when did it start?
        self.answer(run, clip_end, folder, "popup-end-without-start", radio=t("Tallyhook.Popup.DontKnow"),
                    line="replay from the other side")
        time.sleep(sc.GAP)
        self.press(run, start)
        self.answer(run, clip_start, radio=starts_now, line="Penalty?")
        time.sleep(sc.GAP * 2)
        self.press(run, end)
        self.answer(run, clip_end, folder, "popup-clip-end", radio=t("Tallyhook.Popup.EndedEarlier"), minutes=0,
                    seconds=1, line=GREEK_NOTE)
        time.sleep(sc.GAP)
        self.press(run, start)
        self.answer(run, clip_start, radio=starts_now, line="Corner")
        time.sleep(sc.GAP)
        self.hotkey(run, "tally_hook.start")  # START again: the corner's end is lost, a new clip opens
        self.hotkey(run, "tally_hook.mark")
        self.press(run, mark)
        self.answer(run, t("Tallyhook.Popup.Mark"), line="Halftime")

    def quick_notes(self, run, folder):
        """The Quick notes dialog as a user fills it in, then the panel with
        their buttons at its narrowest and at its usual width."""
        title = self.t("Tallyhook.QuickNotes.Title")
        self.press(run, self.t("Tallyhook.Panel.QuickNotes"))
        self.wait_dialog(run, title)
        for note in QUICK_NOTES:
            res = run.ws.vendor("modal_set", {"line": note, "button": self.t("Tallyhook.QuickNotes.Add")})
            sc.check(res.get("done"), f"could not add the quick note {note!r}: {res.get('error')}")
            time.sleep(0.2)
        self.grab_dialog(run, folder, "quick-notes", title)
        run.ws.vendor("modal_fill", {"button": self.t("Tallyhook.QuickNotes.Close")})
        sc.wait_for("the Quick notes dialog to close", lambda: not run.ws.vendor("modal").get("open"), self.UI_TIMEOUT)
        self.grab_dock(run, folder, "panel-quick-notes-narrow", WIDTHS["narrow"])
        self.grab_dock(run, folder, "panel-quick-notes", WIDTHS["normal"])

    def shoot_theme(self, theme, scale):
        label = theme + ("@2x" if scale else "")
        folder = self.out / label
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("*.png"):
            old.unlink()
        size = (2560, 1600) if scale else (1280, 800)
        run = self.new_run(label=label, width=size[0], height=size[1])
        ini = run.obs_config / "global.ini"
        text = ini.read_text().replace("[General]\n", f"[General]\nCurrentTheme3={theme}\n", 1)
        ini.write_text(text.replace("Language=en-US", f"Language={self.language}", 1))
        self.start(run)
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        sc.check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        run.fit_main_window()
        self.grab_dock(run, folder, "panel-empty", WIDTHS["normal"])
        self.record(run)
        time.sleep(sc.LEAD_IN)
        self.make_session(run, folder)
        for name, width in WIDTHS.items():
            self.grab_dock(run, folder, f"panel-{name}", width)
        geo = self.grab_dock(run, folder, "panel-normal", WIDTHS["normal"])

        self.select(run, self.marker("Clip", 1), tooltip=True)
        time.sleep(0.8)
        left = max(0, geo["x"] - 360)
        self.grab_root(run, folder / "tooltip.png", left, geo["y"], geo["x"] + geo["width"] - left, geo["height"])

        for label_, name in ((self.marker("Clip", 5), "edit-clip-no-end"), (self.marker("Clip", 6), "edit-open-clip"),
                             (self.marker("Mark", 2), "edit-mark")):
            self.select(run, label_)
            self.press(run, self.t("Tallyhook.Panel.Edit"))
            self.grab_dialog(run, folder, name, self.t("Tallyhook.Edit.Title", label_))
            run.ws.vendor("modal_fill", {"button": self.t("Tallyhook.Button.Cancel")})
            sc.wait_for("the edit dialog to close", lambda: not run.ws.vendor("modal").get("open"), self.UI_TIMEOUT)

        self.select(run, self.marker("Mark", 3))
        self.press(run, self.t("Tallyhook.Panel.Delete"))
        self.grab_dialog(run, folder, "delete-question", self.t("Tallyhook.Delete.Title"))
        run.ws.vendor("modal_fill", {"button": self.t("Tallyhook.Button.No")})
        sc.wait_for("the question to close", lambda: not run.ws.vendor("modal").get("open"), self.UI_TIMEOUT)

        self.press(run, self.t("Tallyhook.Panel.RecordingNotes"))
        self.grab_dialog(run, folder, "session-notes", self.t("Tallyhook.SessionNotes.RecordingTitle"))
        run.ws.vendor("modal_fill", {"button": self.t("Tallyhook.Button.Cancel")})
        sc.wait_for("the notes dialog to close", lambda: not run.ws.vendor("modal").get("open"), self.UI_TIMEOUT)

        self.quick_notes(run, folder)

        run.stop_record()
        self.grab_dock(run, folder, "panel-after-stop", WIDTHS["normal"])
        run.stop_obs()
        run.close()
        self.runs.remove(run)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--module", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--themes", help="comma-separated (may be empty); default: every theme in " + str(THEME_DIR))
    ap.add_argument("--scale-themes", default="Dark,Light", help="themes shot again at QT_SCALE_FACTOR=2")
    ap.add_argument("--language", default="en-US", help="OBS's language, one of data/locale/*.ini")
    args = ap.parse_args()
    for name in ("module", "data", "probe", "out"):
        setattr(args, name, str(Path(getattr(args, name)).resolve()))
    h.enter_private_network([str(Path(__file__).resolve())] + sys.argv[1:])
    machine_lock = h.lock_real_obs()  # noqa: F841 (shared with the other real-OBS runs)

    themes = bundled_themes() if args.themes is None else [t for t in args.themes.split(",") if t]
    scaled = [t for t in args.scale_themes.split(",") if t] if args.scale_themes else []
    out = Path(args.out)
    ns = types.SimpleNamespace(module=args.module, data=args.data, probe=args.probe,
                               keep=tempfile.mkdtemp(prefix="tallyhook-screens-"), version=None,
                               language=args.language)
    failed = []
    for theme, scale in [(t, False) for t in themes] + [(t, True) for t in scaled]:
        if scale:
            os.environ["QT_SCALE_FACTOR"] = "2"
        else:
            os.environ.pop("QT_SCALE_FACTOR", None)
        shooter = Shooter(ns, out, 2 if scale else 1)
        try:
            shooter.shoot_theme(theme, scale)
        except Exception as e:  # one theme's trouble does not stop the others
            failed.append(f"{theme}{'@2x' if scale else ''}: {e}")
            h.log(f"FAILED {theme}: {e}")
        finally:
            shooter.close()
    print(f"pictures in {out}")
    for line in failed:
        print("failed: " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
