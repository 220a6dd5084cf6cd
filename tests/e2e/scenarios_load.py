"""End-to-end scenarios under load: OBS's UI thread must never wait for the
disk, and every hotkey press keeps the time at which it happened.

Registered in scenarios.SCENARIOS."""

import os
import signal
import statistics
import subprocess
import time

import notes_text as nt
from scenarios import LEAD_IN, Bracket, Scenario, check, final_text, notes_for, read_text, wait_for


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


class LoadScenario(Scenario):
    def ui_round_trip_ms(self, run):
        t = time.monotonic()
        run.sync_ui()
        return (time.monotonic() - t) * 1000

    def check_marks(self, text, brackets):
        """The n-th mark in the file is the n-th press, each within its bracket."""
        times = [m for m in (line.split()[1] for line in text.splitlines() if line.startswith("  AT "))]
        check(len(times) == len(brackets), f"the notes file holds {len(times)} marks, not {len(brackets)}")
        worst = 0
        for i, (t, b) in enumerate(zip(times, brackets)):
            ms = nt.time_ms(t)
            lo, hi = b.lo - 1000 // 30, b.hi + 1000 // 30
            deviation = max(0, lo - (ms + 999), ms - hi)
            worst = max(worst, deviation)
            check(deviation == 0, f"mark {i + 1}: {t} in the file, but the press was between "
                                  f"{b.lo:.0f} and {b.hi:.0f} ms")
        self.report(f"all {len(times)} marks within their press brackets (largest deviation {worst} ms)")


class SlowDisk(LoadScenario):
    """Every sync, rename and link of the notes file takes 500 ms (a preloaded
    library). A MARK every 100 ms for 10 s: OBS's UI thread keeps answering,
    and every mark carries the time of its press."""
    name = "slow-disk"
    PRESSES = 100
    PERIOD = 0.1

    def run(self):
        lib = os.environ.get("TALLYHOOK_SLOW_DISK_LIB")
        check(lib and os.path.exists(lib), "TALLYHOOK_SLOW_DISK_LIB names no slow-disk library")
        os.environ["LD_PRELOAD"] = lib
        os.environ["TALLYHOOK_SLOW_DISK_MS"] = "500"
        try:
            run = self.start(self.new_run())
        finally:
            del os.environ["LD_PRELOAD"]
        with open(f"/proc/{run.obs.pid}/maps") as maps:
            check(os.path.realpath(lib) in maps.read(), "the slow-disk library is not loaded into OBS")
        rec = self.record(run)[0]
        notes = notes_for(rec)
        time.sleep(LEAD_IN)

        brackets, trips = [], []
        next_at = time.monotonic()
        for _ in range(self.PRESSES):
            lo = run.record_ms()
            run.trigger_hotkey("tally_hook.mark")
            hi = run.record_ms()
            brackets.append(Bracket("clock around the press", lo, hi))
            trips.append(self.ui_round_trip_ms(run))
            next_at += self.PERIOD
            time.sleep(max(0.0, next_at - time.monotonic()))
        last_press = time.monotonic()
        self.report(f"UI round trips during {self.PRESSES} presses: median {statistics.median(trips):.1f} ms, "
                    f"99th percentile {percentile(trips, 99):.1f} ms, largest {max(trips):.1f} ms")
        check(percentile(trips, 99) < 50, f"the UI thread's round trip reached {percentile(trips, 99):.1f} ms "
                                          "(99th percentile) on a slow disk")

        text = wait_for(f"all {self.PRESSES} marks in the notes file",
                        lambda: (lambda t: t if t and nt.marker_count(t) == self.PRESSES else None)(read_text(notes)),
                        timeout=30)
        self.report(f"the last mark reached the file {time.monotonic() - last_press:.1f} s after the last press")
        self.check_marks(text, brackets)
        run.stop_record()
        self.check_marks(final_text(notes, "Recording stopped at", timeout=30), brackets)


class Burst(LoadScenario):
    """1,000 MARK presses through obs-websocket as fast as it takes them: the
    UI thread keeps answering, and the file holds every mark soon after."""
    name = "burst"
    PRESSES = 1000

    def run(self):
        run = self.start(self.new_run())
        rec = self.record(run)[0]
        notes = notes_for(rec)
        time.sleep(LEAD_IN)

        brackets, trips = [], []
        for i in range(self.PRESSES):
            lo = run.record_ms()
            run.trigger_hotkey("tally_hook.mark")
            hi = run.record_ms()
            brackets.append(Bracket("clock around the press", lo, hi))
            if i % 20 == 0:
                trips.append(self.ui_round_trip_ms(run))
        last_press = time.monotonic()
        trips.append(self.ui_round_trip_ms(run))
        self.report(f"UI round trips during {self.PRESSES} presses: median {statistics.median(trips):.1f} ms, "
                    f"largest {max(trips):.1f} ms")
        check(max(trips) < 100, f"the UI thread's round trip reached {max(trips):.1f} ms during the burst")

        text = wait_for(f"all {self.PRESSES} marks in the notes file",
                        lambda: (lambda t: t if t and nt.marker_count(t) == self.PRESSES else None)(read_text(notes)),
                        timeout=10)
        took = time.monotonic() - last_press
        self.report(f"all marks in the file {took:.2f} s after the last press")
        check(took < 2, f"the file held every mark only {took:.2f} s after the last press")
        self.check_marks(text, brackets)
        run.stop_record()


class MarathonList(LoadScenario):
    """The panel docked in the main window while a recording gathers 10,000
    marks. Every mark reaches the list and the file; the UI thread's CPU time
    per new mark is measured at 1,000 and 10,000 marks (reported, not judged:
    a figure for the benchmarks' targets, taken in the real host)."""
    name = "marathon-list"
    SIZES = (1000, 10000)
    BATCH = 500
    PRESSES = 40
    PERIOD = 0.25

    def ui_cpu_ns(self, run):
        """CPU time of OBS's main thread, the Qt UI thread."""
        with open(f"/proc/{run.obs.pid}/task/{run.obs.pid}/schedstat") as f:
            return int(f.read().split()[0])

    def profiler(self, run, size):
        """perf record of the UI thread while it marks, when
        TALLYHOOK_MARATHON_PERF names a folder (for looking at where the time
        goes; it slows the thread down, so its figures are not the ones to
        quote)."""
        folder = os.environ.get("TALLYHOOK_MARATHON_PERF")
        if not folder:
            return None
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, f"ui-{size}.data")
        perf = subprocess.Popen(["perf", "record", "-q", "-F", "20000", "--call-graph", "dwarf,8192",
                                 "-t", str(run.obs.pid), "-o", out], stdout=subprocess.DEVNULL)
        time.sleep(1)
        return perf

    def report_events(self, spied, size):
        """What Qt laid out and painted per new mark, widget by widget."""
        per = float(self.PRESSES)
        laid = sorted((w for w in spied if w["layouts"]), key=lambda w: -w["layouts"])
        painted = sorted((w for w in spied if w["paints"]), key=lambda w: -w["pixels"])
        self.report(f"layout requests per new mark at {size} marks: " + (", ".join(
            f"{w['widget']} {w['layouts'] / per:.2f}" for w in laid) or "none"))
        self.report(f"painted per new mark at {size} marks: " + ", ".join(
            f"{w['widget']} {w['paints'] / per:.2f}x {w['pixels'] / per / 1000:.1f} kpx" for w in painted[:12]))
        # A new mark lays out neither the panel nor its dock (in OBS that lays
        # out the whole main window), and the list paints its new row, not
        # every row on screen.
        by_name = {w["widget"]: w for w in spied}
        for name in ("tallyhook::MarkerDock", "QDockWidget#tally_hook_dock"):
            check(by_name.get(name, {}).get("layouts", 0) == 0,
                  f"{name} was laid out {by_name[name]['layouts'] if name in by_name else 0} times during "
                  f"{self.PRESSES} marks")
        port = by_name.get("markers/qt_scrollarea_viewport")
        check(port and port["area"] > 0, "the list's viewport was never painted during the marks")
        share = port["pixels"] / per / port["area"]
        check(share < 0.25, f"the list painted {share:.0%} of its viewport per new mark")

    def cpu_per_window(self, run, press):
        """UI-thread CPU time in each of PRESSES windows of PERIOD seconds,
        each begun with press() when one is given."""
        spent = []
        next_at = time.monotonic()
        before = self.ui_cpu_ns(run)
        for _ in range(self.PRESSES):
            if press:
                press()
            next_at += self.PERIOD
            time.sleep(max(0.0, next_at - time.monotonic()))
            after = self.ui_cpu_ns(run)
            spent.append((after - before) / 1e6)
            before = after
        return spent

    def run(self):
        run = self.start(self.new_run())
        shown = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        run.fit_main_window()
        rec = self.record(run)[0]
        notes = notes_for(rec)
        time.sleep(LEAD_IN)

        mark = {"requestType": "TriggerHotkeyByName", "requestData": {"hotkeyName": "tally_hook.mark"}}
        count = 0
        for size in self.SIZES:
            started = time.monotonic()
            while count < size - self.PRESSES:
                n = min(self.BATCH, size - self.PRESSES - count)
                results = run.ws.batch([mark] * n, timeout=120)
                check(len(results) == n and all(r["requestStatus"]["result"] for r in results),
                      f"a batch of {n} MARK presses was not taken whole")
                count += n
                run.sync_ui()
            wait_for(f"{count} marks in the notes file",
                     lambda: (lambda t: t and nt.marker_count(t) == count)(read_text(notes)), timeout=120)
            self.report(f"{count} marks pressed in batches of {self.BATCH}, in the file "
                        f"{time.monotonic() - started:.1f} s after the first")

            # TALLYHOOK_MARATHON_PERF_IDLE=1 records the windows without marks.
            profile_idle = bool(os.environ.get("TALLYHOOK_MARATHON_PERF_IDLE"))
            perf = self.profiler(run, size) if profile_idle else None
            idle = self.cpu_per_window(run, None)
            if perf:
                perf.send_signal(signal.SIGINT)
                perf.wait(timeout=120)
            perf = None if profile_idle else self.profiler(run, size)
            # TALLYHOOK_MARATHON_NO_SPY=1 measures without the probe's event
            # filter (for A/B runs against a build without these checks).
            spy = not os.environ.get("TALLYHOOK_MARATHON_NO_SPY")
            if spy:
                run.ws.vendor("event_spy", {"start": True})
            busy = self.cpu_per_window(run, lambda: run.trigger_hotkey("tally_hook.mark"))
            spied = run.ws.vendor("event_spy", {"start": False}).get("widgets", []) if spy else None
            if perf:
                perf.send_signal(signal.SIGINT)
                perf.wait(timeout=120)
            if spy:
                self.report_events(spied, size)
            count += self.PRESSES
            idle_ms = statistics.median(idle)
            per_mark = sorted(b - idle_ms for b in busy)
            self.report(f"UI-thread CPU per new mark at {count} marks (panel shown, every {self.PERIOD} s, "
                        f"idle {idle_ms:.2f} ms per {self.PERIOD} s taken off): median "
                        f"{statistics.median(per_mark):.2f} ms, 90th percentile {percentile(per_mark, 90):.2f} ms, "
                        f"largest {per_mark[-1]:.2f} ms")

        text = wait_for(f"all {count} marks in the notes file",
                        lambda: (lambda t: t if t and nt.marker_count(t) == count else None)(read_text(notes)),
                        timeout=60)
        labels = [r["text"].split("\t")[0].replace("\u26a0 ", "") for r in self.dock_labels(run)["listRows"]]
        check(labels == [f"Mark {n}" for n in range(count, 0, -1)],
              f"the list shows {len(labels)} rows from {labels[:1]} to {labels[-1:]}, not Mark {count} to Mark 1")
        run.stop_record()
        text = final_text(notes, "Recording stopped at", timeout=30)
        check(nt.marker_count(text) == count, f"the final notes file holds {nt.marker_count(text)} marks")


SCENARIOS = {c.name: c for c in (SlowDisk, Burst, MarathonList)}
