"""End-to-end scenarios under load: OBS's UI thread must never wait for the
disk, and every hotkey press keeps the time at which it happened.

Registered in scenarios.SCENARIOS."""

import os
import statistics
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


SCENARIOS = {c.name: c for c in (SlowDisk, Burst)}
