#!/usr/bin/python3
"""The Debian package in the real OBS Studio: installs the built .deb with
apt, checks that OBS loads the module from the system folder, and removes the
package again.

    system_install.py --deb PATH --module PATH --data PATH [--probe PATH]
                      [--keep DIR] [--expect-version X.Y.Z] [--deadline SECONDS]

1. With no tallyhook in the user's plug-in folder: the log line, the dock under
   the installed locale's title, a MARK by hotkey in a recording and its notes
   file, all from /usr/lib/<multiarch>/obs-plugins/tallyhook.so.
2. The same module in the user's folder as well (--module, --data): what OBS
   does with two modules of the same name.
3. apt-get remove, and no file or folder of the package is left.

While the package is installed every OBS started on this machine loads it, so
the script holds the machine-wide real-OBS lock exclusively from before it
looks at the installed packages until the package is removed; every other
end-to-end run holds that lock shared. The package is removed in every case
(failure, deadline, SIGTERM); one left behind by a killed run is purged at the
start. Runs in a private network namespace like the other end-to-end tests.
Exit status: 0 passed, 1 failed, 2 harness or usage error.
"""

import argparse
import os
import re
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True
sys.path.insert(0, str(HERE))

import notes_text as nt  # noqa: E402
import obs_harness as h  # noqa: E402
import scenarios as sc  # noqa: E402
from run_e2e import arm_deadline, build_probe, print_obs_output, print_report  # noqa: E402

LOADED_LINE = "[tallyhook] plugin loaded successfully (version {})"


def dpkg(*args, check=True):
    r = subprocess.run(["dpkg"] + list(args), capture_output=True, text=True)
    if check and r.returncode != 0:
        raise sc.ScenarioFailed(f"dpkg {' '.join(args)} failed ({r.returncode}): {r.stderr.strip()}")
    return r


class Package:
    """The .deb: its name, version and the paths it holds."""

    def __init__(self, deb):
        self.deb = deb
        field = lambda name: subprocess.run(["dpkg-deb", "--field", deb, name], capture_output=True, text=True,
                                            check=True).stdout.strip()
        self.name, self.version = field("Package"), field("Version")
        self.files, self.dirs = set(), set()
        listing = subprocess.run(["dpkg-deb", "--contents", deb], capture_output=True, text=True, check=True)
        for line in listing.stdout.splitlines():
            # drwxr-xr-x root/root 0 2026-01-01 00:00 ./usr/lib/
            mode, path = line.split()[0], line.split(None, 5)[5]
            path = "/" + path.removeprefix("./").rstrip("/")
            if path == "/":
                continue
            (self.dirs if mode.startswith("d") else self.files).add(path)

    def state(self):
        """dpkg's status of the package, or None when dpkg does not know it."""
        r = subprocess.run(["dpkg-query", "--show", "--showformat=${db:Status-Status}", self.name],
                           capture_output=True, text=True)
        return r.stdout.strip() or None if r.returncode == 0 else None

    def existing(self):
        return {p for p in self.files | self.dirs if os.path.lexists(p)}


class SystemInstall(sc.Scenario):
    name = "system-install"

    def __init__(self, args):
        super().__init__(args)
        self.package = Package(args.deb)
        self.installed = False
        self.before = set()
        self.module_path = None
        self.data_path = None

    # ---- the package

    def purge_leftover(self):
        state = self.package.state()
        if state and state != "not-installed":
            h.log(f"{self.package.name} is {state} before the test (left by a killed run?): purging it")
            dpkg("--purge", self.package.name)

    def install(self):
        pkg = self.package
        check_version = self.args.deb_version or self.args.version or sc.VERSION_DEFAULT
        sc.check(pkg.version == check_version, f"the package has version {pkg.version}, not {check_version}")
        self.before = pkg.existing()
        strays = sorted(p for p in self.before if p in pkg.files)
        sc.check(not strays, f"files of the package exist before it is installed: {strays}")
        self.installed = True  # from here on, remove() runs whatever happens
        # As a user installs it: apt, which also sees that its dependencies are there.
        r = subprocess.run(["apt-get", "install", "-y", "-o", "Dpkg::Use-Pty=0", str(Path(pkg.deb).resolve())],
                           capture_output=True, text=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        sc.check(r.returncode == 0, f"apt-get install {pkg.deb} failed ({r.returncode}): {r.stderr.strip()}")
        sc.check(pkg.state() == "installed", f"dpkg reports {pkg.name} as {pkg.state()} after apt-get install")
        listed = {p for p in dpkg("--listfiles", pkg.name).stdout.splitlines() if p != "/."}
        sc.check(listed == pkg.files | pkg.dirs,
                 f"dpkg -L and the .deb differ: {sorted(listed ^ (pkg.files | pkg.dirs))}")
        modules = [p for p in pkg.files if re.fullmatch(r"/usr/lib/[^/]+/obs-plugins/tallyhook\.so", p)]
        sc.check(len(modules) == 1, f"the package has no module in /usr/lib/<multiarch>/obs-plugins: "
                                    f"{sorted(pkg.files)}")
        self.module_path = modules[0]
        self.data_path = Path("/usr/share/obs/obs-plugins/tallyhook")
        sc.check((self.data_path / "locale" / "en-US.ini").is_file(), f"no {self.data_path}/locale/en-US.ini")
        self.dock_title = h.read_locale(self.data_path, "Tallyhook.Dock")
        sc.check(self.dock_title, f"{self.data_path}/locale/en-US.ini has no Tallyhook.Dock text")
        self.report(f"installed {pkg.deb} ({len(pkg.files)} files): module {self.module_path}, data {self.data_path}")

    def remove(self):
        """apt-get remove, then no file of the package may be left, and its folders
        exist only when they existed before (shared ones like /usr/lib)."""
        if not self.installed:
            return
        pkg = self.package
        r = subprocess.run(["apt-get", "remove", "-y", "-o", "Dpkg::Use-Pty=0", pkg.name], capture_output=True,
                           text=True, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.installed = False
        sc.check(r.returncode == 0, f"apt-get remove {pkg.name} failed ({r.returncode}): {r.stderr.strip()}")
        sc.check(pkg.state() in (None, "not-installed", "config-files"),
                 f"dpkg reports {pkg.name} as {pkg.state()} after apt-get remove")
        left = sorted(pkg.existing() - self.before)
        sc.check(not left, f"left after apt-get remove: {left}")
        gone = sorted(self.before - pkg.existing())
        sc.check(not gone, f"folders that existed before the install are gone: {gone}")
        self.report(f"removed: none of the package's {len(pkg.files)} files and "
                    f"{len(pkg.dirs - self.before)} own folders is left")

    # ---- OBS

    def obs_run(self, label, user_module, **kw):
        run = h.ObsRun(self.args.module if user_module else None, self.args.data, probe=self.args.probe,
                       keep=self.args.keep, name=f"{self.name}-{label}", **kw)
        self.runs.append(run)
        return run

    def loaded_lines(self, run):
        want = LOADED_LINE.format(self.version)
        return [l for l in run.log_text().splitlines() if l.split(": ", 1)[-1] == want]

    def system_only(self):
        """No plug-in in the user's folder: OBS loads the system one."""
        run = self.obs_run("system", user_module=False)
        user_folder = run.obs_config / "plugins" / h.MODULE_NAME
        sc.check(not user_folder.exists(), f"{user_folder} exists")
        self.start(run)
        sc.check(len(self.loaded_lines(run)) == 1,
                 f"the OBS log has {len(self.loaded_lines(run))} lines {LOADED_LINE.format(self.version)!r}")
        mapped = run.mapped_files("tallyhook.so")
        sc.check(mapped == {self.module_path}, f"OBS has mapped {mapped or 'no tallyhook.so'}, "
                                               f"not {self.module_path}")
        docks = [d for d in run.ws.vendor("docks")["docks"] if d["objectName"] == sc.DOCK_OBJECT]
        sc.check(len(docks) == 1, f"{len(docks)} docks {sc.DOCK_OBJECT}")
        sc.check(docks[0]["title"] == self.dock_title,
                 f"the dock's title is {docks[0]['title']!r}, not the installed locale's {self.dock_title!r}")
        sc.check("tallyhook::MarkerDock" in (docks[0]["class"], docks[0]["widgetClass"]), "the dock holds no MarkerDock")
        self.report(f"system module loaded from {self.module_path}, dock titled {self.dock_title!r}")

        rec, t_start, t_started = self.record(run)
        notes = sc.notes_for(rec)
        time.sleep(sc.LEAD_IN)
        _, mark, labels = self.hotkey(run, "tally_hook.mark", notes, 1, run.record_ms)
        t_stop = time.time()
        run.stop_record()
        t_stopped = time.time()
        doc = nt.recording_header(rec) + [nt.SEPARATOR, "", "Mark 1", nt.time_line("AT", "{m1}")] + \
            nt.footer("Recording stopped at {stop} ({stopped:dt})")
        v = nt.match_document(sc.final_text(notes, "Recording stopped at"), doc)
        self.check_datetime("Started", v["started"], t_start, t_started)
        self.check_datetime("stop date and time", v["stopped"], t_stop, t_stopped)
        self.check_in("m1", v["m1"], mark)
        self.check_below_duration("m1", v["m1"], rec)
        self.check_message(labels, f"Hotkey: mark saved at {v['m1']}")
        rc = run.stop_obs(None)
        sc.check(rc == 0, f"OBS exited with {rc}")
        sc.check(any(l.split(": ", 1)[-1] == "[tallyhook] plugin unloaded" for l in run.log_text().splitlines()),
                 "the OBS log has no line '[tallyhook] plugin unloaded'")

    def user_and_system(self):
        """The same module in the user's folder and in the system folder: OBS
        29 loads both. Each registers its dock and hotkeys, a bound key runs
        in both panels, and both keep a session with the same notes file.
        The README warns about this; the test tells when OBS does otherwise."""
        run = self.obs_run("user-and-system", user_module=True,
                           plugin_settings={"hotkey_mark": [{"key": "OBS_KEY_F10"}]})
        user_module = str(run.obs_config / "plugins" / h.MODULE_NAME / "bin" / "64bit" / "tallyhook.so")
        run.start()
        run.wait_finished_loading()
        mapped = run.mapped_files("tallyhook.so")
        sc.check(mapped == {user_module, self.module_path}, f"OBS has mapped {sorted(mapped)}, "
                                                            f"not both {user_module} and {self.module_path}")
        sc.check(len(self.loaded_lines(run)) == 2, f"{len(self.loaded_lines(run))} load lines, not 2")
        docks = [d for d in run.ws.vendor("docks")["docks"] if d["objectName"] == sc.DOCK_OBJECT]
        entries = [a["text"] for a in run.ws.vendor("docks")["docksMenu"] if a["text"] == self.dock_title]
        names = run.hotkey_names()
        sc.check(all(names.count(n) == 2 for n in sc.HOTKEYS), f"hotkeys: {[n for n in names if n in sc.HOTKEYS]}")
        if h.obs_version() >= (30,):
            # OBS 30+ takes one dock per id: the module loaded second has no panel and says so.
            refused = [l for l in run.log_text().splitlines()
                       if l.split(": ", 1)[-1] == "[tallyhook] Could not add the Zara Dudor dock"]
            sc.check(len(docks) == 1 and len(entries) == 1, f"{len(docks)} docks {sc.DOCK_OBJECT} and "
                                                            f"{len(entries)} Docks menu entries, not 1 of each")
            sc.check(len(refused) == 1, f"{len(refused)} log lines 'Could not add the Zara Dudor dock', not 1")
            self.report(f"user and system module at once: OBS {'.'.join(map(str, h.obs_version()))} loads both "
                        f"({sorted(mapped)}), 1 dock titled {self.dock_title!r} (the other refused), every hotkey twice")
            rc = run.stop_obs(None)
            sc.check(rc == 0, f"OBS exited with {rc}")
            return
        sc.check(len(docks) == 2 and len(entries) == 2, f"{len(docks)} docks {sc.DOCK_OBJECT} and "
                                                        f"{len(entries)} Docks menu entries, not 2 of each")
        self.report(f"user and system module at once: OBS loads both ({sorted(mapped)}), "
                    f"2 docks titled {self.dock_title!r}, every hotkey twice")

        rec = Path(run.start_record())
        notes = sc.notes_for(rec)
        time.sleep(sc.LEAD_IN)
        run.press_key("F10")
        sc.wait_for("the F10 press in the notes file", lambda: nt.marker_count(sc.read_text(notes) or "") == 1)
        run.stop_record()
        text = sc.final_text(notes, "Recording stopped at")
        sessions = [l for l in run.log_text().splitlines()
                    if l.split(": ", 1)[-1] == f"[tallyhook] Session started, notes file: {notes}"]
        sc.check(len(sessions) == 2, f"{len(sessions)} sessions started for {notes.name}, not one in each panel")
        sc.check(nt.marker_count(text) == 1, f"{notes.name} holds {nt.marker_count(text)} markers, not the one MARK")
        copies = sorted(p.name for p in run.rec_dir.glob(f"{rec.stem} time notes (hand edit *).txt"))
        self.report(f"one F10 press; both panels keep a session on {notes.name}; hand-edit copies: {copies}")
        rc = run.stop_obs(None)
        sc.check(rc == 0, f"OBS exited with {rc}")


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--deb", required=True, help="the built .deb")
    ap.add_argument("--module", required=True, help="the built tallyhook.so, for the user's folder")
    ap.add_argument("--data", required=True, help="the module's data folder, for the user's folder")
    ap.add_argument("--probe", help="the built tallyhook-e2e-probe.so")
    ap.add_argument("--keep", help="keep every run's files under this folder")
    ap.add_argument("--expect-version", dest="version", help="the version of the module's log line")
    ap.add_argument("--deb-version", help="the package's version (X.Y.Z~RELEASE)")
    ap.add_argument("--deadline", type=float, default=360, help="give up after this many seconds (default 360)")
    args = ap.parse_args()
    for p in (args.deb, args.module, args.data):
        if not Path(p).exists():
            print(f"missing {p}", file=sys.stderr)
            return 2
    args.deb, args.module, args.data = (str(Path(p).resolve()) for p in (args.deb, args.module, args.data))
    if args.keep:
        args.keep = str(Path(args.keep).resolve())
    if not args.probe and os.environ.get(h.NETNS_MARK) != "1":
        args.probe = str(build_probe())
    args.probe = str(Path(args.probe).resolve())
    if os.geteuid() != 0:
        print("installing a package needs root", file=sys.stderr)
        return 2

    argv = [str(Path(__file__).resolve()), "--deb", args.deb, "--module", args.module, "--data", args.data,
            "--probe", args.probe, "--deadline", str(args.deadline)]
    if args.keep:
        argv += ["--keep", args.keep]
    if args.version:
        argv += ["--expect-version", args.version]
    if args.deb_version:
        argv += ["--deb-version", args.deb_version]
    h.enter_private_network(argv)  # returns only inside the private namespace

    arm_deadline(args.deadline)  # the wait for the lock counts too

    t0 = time.monotonic()
    status = 0
    test = None
    machine_lock = None
    try:
        h.log(f"waiting for {h.REAL_OBS_LOCK} (exclusive: no other OBS may run while the package is installed)")
        machine_lock = h.lock_real_obs(exclusive=True)
        h.log(f"holding {h.REAL_OBS_LOCK} after {time.monotonic() - t0:.1f} s")
        test = SystemInstall(args)
        test.purge_leftover()
        test.install()
        test.system_only()
        test.user_and_system()
    except (sc.ScenarioFailed, AssertionError) as e:
        status = 1
        print(f"FAILED: {e}", flush=True)
    except Exception:
        status = 2
        traceback.print_exc()
        if test:
            print_obs_output(test.runs)
    finally:
        # Nothing may stop the removal: no deadline, no SIGTERM from here on.
        signal.alarm(0)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        if test:
            try:
                test.close()
            except Exception:
                traceback.print_exc()
            try:
                test.remove()
            except (sc.ScenarioFailed, AssertionError) as e:
                status = status or 1
                print(f"FAILED: {e}", flush=True)
            except Exception:
                status = status or 2
                traceback.print_exc()
        if machine_lock:
            machine_lock.close()
    print_report("e2e-system-install", test.lines if test else [], status, time.monotonic() - t0)
    return status


if __name__ == "__main__":
    sys.exit(main())
