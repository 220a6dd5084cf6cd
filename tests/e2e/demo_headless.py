#!/usr/bin/python3
"""Headless demo of the tallyhook plug-in in the real OBS Studio.

    demo_headless.py --module PATH --data PATH --probe PATH --out DIR

Inside a private network namespace with Xvfb: starts OBS with the plug-in,
turns the panel on from the Docks menu, records, marks a clip (START, END
hotkeys) and a moment (MARK hotkey), stops, prints the notes file, saves a
screenshot of the main window with the panel, and exits OBS with SIGINT.
Everything it made stays in DIR (OBS folder, recording, notes, log, picture).
"""

import argparse
import shutil
import signal
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE))

import notes_text as nt  # noqa: E402
import obs_harness as h  # noqa: E402


def read(path):
    try:
        return path.read_bytes().decode("utf-8")
    except FileNotFoundError:
        return None


def press(run, hotkey, notes, count, timeout=10):
    """Triggers a hotkey and waits until the notes file shows it."""
    before = read(notes)
    run.trigger_hotkey(hotkey)
    run.sync_ui()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        text = read(notes)
        if text is not None and text != before and nt.marker_count(text) == count:
            return text
        time.sleep(0.05)
    raise h.HarnessError(f"{hotkey} did not reach the notes file {notes} (is the plug-in working?)")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--module", required=True)
    ap.add_argument("--data", required=True)
    ap.add_argument("--probe", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    out = Path(args.out).resolve()
    argv = [str(Path(__file__).resolve()), "--module", str(Path(args.module).resolve()), "--data",
            str(Path(args.data).resolve()), "--probe", str(Path(args.probe).resolve()), "--out", str(out)]
    h.enter_private_network(argv)  # returns only inside the private namespace
    machine_lock = h.lock_real_obs()  # noqa: F841 (shared with the other real-OBS runs)

    title = h.read_locale(args.data, "Tallyhook.Dock") or "Tallyhook.Dock"
    out.mkdir(parents=True, exist_ok=True)
    with h.ObsRun(args.module, args.data, probe=args.probe, keep=out, name="obs", preview=True) as run:
        run.start()
        run.wait_finished_loading()
        loaded = [l for l in run.log_text().splitlines() if "[tallyhook]" in l]
        print("OBS log:", *loaded, sep="\n  ")

        shown = run.ws.vendor("show_dock", {"title": title, "dockRight": True})
        if not shown.get("visible"):
            raise h.HarnessError(f"the panel {title!r} could not be turned on from the Docks menu: {shown}")
        run.fit_main_window()

        rec = Path(run.start_record())
        notes = rec.with_name(f"{rec.stem} time notes.txt")
        print(f"recording to {rec}")
        time.sleep(2.5)
        for hotkey, count, pause in (("tally_hook.start", 1, 3.0), ("tally_hook.end", 1, 1.5),
                                     ("tally_hook.mark", 2, 1.5)):
            print(f"hotkey {hotkey}")
            press(run, hotkey, notes, count)
            time.sleep(pause)
        run.stop_record()
        run.sync_ui()
        time.sleep(1.0)  # let the panel repaint its list
        shot = run.screenshot(out / "tallyhook-demo.png")
        text = notes.read_bytes().decode("utf-8")
        shutil.copy(notes, out / notes.name)
        print(f"\n--- {notes.name}\n{text.replace(chr(13), '')}---")
        rc = run.stop_obs(signal.SIGINT)
        unloaded = [l for l in run.log_text().splitlines() if "[tallyhook] plugin unloaded" in l]
        print(f"OBS exited with {rc}" + (f"; {unloaded[-1].split(': ', 1)[-1]}" if unloaded else ""))
        print(f"\nscreenshot: {shot}\nnotes file: {out / notes.name}\nOBS folder, recording and log: {run.root}")
        return 0 if rc == 0 else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except h.HarnessError as e:
        print(f"demo failed: {e}", file=sys.stderr)
        sys.exit(1)
