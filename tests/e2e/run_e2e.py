#!/usr/bin/python3
"""Runs one end-to-end scenario of the tallyhook module in the real OBS Studio.

    run_e2e.py SCENARIO --module PATH --data PATH [--probe PATH] [--keep DIR]
               [--expect-version X.Y.Z] [--deadline SECONDS]

SCENARIO is one of: load, hotkeys, pause, split, stream, exit, kill, panel, keys,
harness (scenarios.py), slow-disk, burst (scenarios_load.py),
unwritable-first-save, custom-folder-is-file, kill-storm, bad-settings,
split-unchanged (fault_scenarios.py), chapters (scenarios_chapters.py, OBS 30.2+).
The script re-executes itself in a private network namespace (unshare --net)
with only loopback; Xvfb, nginx, OBS and the websocket client all run there.
Without --probe, the probe module (tests/e2e/probe) is built first.
--keep DIR keeps each run's OBS folder, recordings, notes files, logs and
screenshots under DIR/SCENARIO*/; without it they are removed.
--deadline ends the scenario (and every process it started) after that many
seconds, so that a hang never outlives the test.
Exit status: 0 passed, 1 failed, 2 harness or usage error.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, str(HERE))

import obs_harness as h  # noqa: E402


class Deadline(Exception):
    pass


def build_probe():
    out = Path(tempfile.mkdtemp(prefix="tallyhook-e2e-probe-"))
    h.log(f"building the probe module in {out}")
    subprocess.run(["cmake", "-S", str(HERE / "probe"), "-B", str(out), "-DQT_VERSION=5"], check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(out)], check=True, stdout=subprocess.DEVNULL)
    return out / "tallyhook-e2e-probe.so"


def arm_deadline(seconds):
    """From now on a deadline or a SIGTERM (ctest's timeout) raises Deadline,
    so that the run ends through its normal clean-up, which ends every
    process it started."""
    def give_up(signum, frame):
        raise Deadline(f"stopped by {signal.Signals(signum).name}" if signum != signal.SIGALRM
                       else f"deadline of {seconds:.0f} s reached")
    signal.signal(signal.SIGTERM, give_up)
    signal.signal(signal.SIGALRM, give_up)
    signal.alarm(int(seconds))


def crash_stack(lines):
    """The crash reporter's lines, the frames in our own modules (built with
    symbols) with their source lines. Debian's libraries keep only their
    exported names, which the reporter prints itself."""
    out = []
    for line in lines:
        if not line.startswith(h.CRASH_PREFIX):
            continue
        out.append(line)
        frame = h.crash_frame_of_ours(line)
        if frame and shutil.which("addr2line"):
            r = subprocess.run(["addr2line", "-C", "-f", "-i", "-e", *frame], capture_output=True, text=True)
            names = [n for n in r.stdout.splitlines() if n and not n.startswith("??")]
            out += ["        " + n for n in names]
    return out


def sanitizer_report(lines):
    """AddressSanitizer's or UndefinedBehaviorSanitizer's report in OBS's
    output (a sanitized build preloads the runtime into OBS), to its summary."""
    for i, line in enumerate(lines):
        if "ERROR: AddressSanitizer" in line or ": runtime error:" in line:
            end = next((j for j in range(i, len(lines)) if lines[j].startswith("SUMMARY: ")), i + 60)
            return lines[i:end + 1]
    return []


def print_obs_output(runs):
    """What OBS said in each run: the plug-ins' own lines, a crash's stack,
    then its last lines; all a CI log shows of a run that failed."""
    for run in runs:
        lines = run.obs_stdout.read_text(errors="replace").splitlines() if run.obs_stdout.exists() else []
        ours = [line for line in lines if "[tallyhook" in line]
        print(f"--- the plug-ins' lines in OBS output ({run.root}):\n" + "\n".join(ours[-60:]))
        stack = crash_stack(lines)
        if stack:
            print(f"--- OBS crashed ({run.root}):\n" + "\n".join(stack))
        sanitizer = sanitizer_report(lines)
        if sanitizer:
            print(f"--- the sanitizer's report ({run.root}):\n" + "\n".join(sanitizer))
        print(f"--- last lines of OBS output ({run.root}):\n" + "\n".join([
            line for line in lines if not line.startswith(h.CRASH_PREFIX)][-25:]))


def print_report(name, lines, status, took):
    if lines:
        print("--- measured:")
        for line in lines:
            print("  " + line)
    print(f"{name}: {'passed' if status == 0 else 'FAILED'} in {took:.1f} s", flush=True)


def main():
    import scenarios
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("scenario", choices=sorted(scenarios.SCENARIOS))
    ap.add_argument("--module", required=True, help="the built tallyhook.so")
    ap.add_argument("--data", required=True, help="the module's data folder (the repository's data/)")
    ap.add_argument("--probe", help="the built tallyhook-e2e-probe.so")
    ap.add_argument("--keep", help="keep every run's files under this folder")
    ap.add_argument("--expect-version", dest="version", help="the version the module must log (default 0.2.0)")
    ap.add_argument("--deadline", type=float, default=240, help="give up after this many seconds (default 240)")
    args = ap.parse_args()

    for p in (args.module, args.data):
        if not Path(p).exists():
            print(f"missing {p}", file=sys.stderr)
            return 2
    # Absolute paths survive the re-execution; the probe is built before it,
    # in the ordinary network namespace (no OBS runs for that).
    args.module = str(Path(args.module).resolve())
    args.data = str(Path(args.data).resolve())
    if args.keep:
        args.keep = str(Path(args.keep).resolve())
    if not args.probe and os.environ.get(h.NETNS_MARK) != "1":
        args.probe = str(build_probe())
    if args.probe:
        args.probe = str(Path(args.probe).resolve())

    argv = [str(Path(__file__).resolve()), args.scenario, "--module", args.module, "--data", args.data,
            "--probe", args.probe]
    if args.keep:
        argv += ["--keep", args.keep]
    if args.version:
        argv += ["--expect-version", args.version]
    argv += ["--deadline", str(args.deadline)]
    try:
        import websockets  # noqa: F401
    except ImportError:
        print(f"{sys.executable} has no websockets module (Debian: python3-websockets)", file=sys.stderr)
        return 2
    h.enter_private_network(argv)  # returns only inside the private namespace

    machine_lock = h.lock_real_obs()  # noqa: F841 (held until the process ends)

    arm_deadline(args.deadline)

    t0 = time.monotonic()
    scenario, status, crashed = run_scenario(args)
    if crashed and h.obs_version()[:2] == (30, 2):
        # OBS 30.2.3 sometimes dies of a fault in its own threads while it
        # exits (also with no module of ours loaded). Such a run, and only
        # such a run, is tried once more; the scenario must then pass whole.
        print_report(f"e2e-{args.scenario} (first try)", scenario.lines, status, time.monotonic() - t0)
        for run in crashed:
            if run.keep and run.root.exists():
                aside = run.root.with_name(run.root.name + "-crash-at-exit")
                shutil.rmtree(aside, ignore_errors=True)
                run.root.rename(aside)
        print(f"OBS {'.'.join(map(str, h.obs_version()))} crashed while exiting, with no frame of our modules on "
              f"the stack above ({', '.join(run.root.name for run in crashed)}): the scenario runs once more",
              flush=True)
        scenario, status, _ = run_scenario(args)
    signal.alarm(0)
    print_report(f"e2e-{args.scenario}", scenario.lines, status, time.monotonic() - t0)
    return status


def run_scenario(args):
    """One try of the scenario: the scenario (its runs and report), the
    status, and the runs in which OBS crashed while exiting (crash_at_exit)."""
    import scenarios
    scenario = scenarios.SCENARIOS[args.scenario](args)
    status = 0
    try:
        scenario.run()
    except scenarios.ScenarioFailed as e:
        status = 1
        print(f"FAILED: {e}", flush=True)
        print_obs_output(scenario.runs)
    except AssertionError as e:  # a notes file that differs
        status = 1
        print(f"FAILED: {e}", flush=True)
    except Exception:
        status = 2
        traceback.print_exc()
        print_obs_output(scenario.runs)
    finally:
        crashed = [run for run in scenario.runs if run.crash_at_exit()] if status else []
        scenario.close()
    return scenario, status, crashed


if __name__ == "__main__":
    sys.exit(main())
