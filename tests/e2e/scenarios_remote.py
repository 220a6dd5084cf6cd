"""End-to-end scenarios for remote tools: obs-websocket clients call the
module's vendor requests ("tallyhook") and hear its vendor events, and the
module still works in an OBS that has no obs-websocket.

Registered in scenarios.SCENARIOS."""

import re
import signal
import statistics
import time

import notes_text as nt
import obs_harness as h
from scenarios_load import percentile
from scenarios import (GAP, LEAD_IN, Bracket, ListKeys, Scenario, check, final_text, notes_for, read_text,
                       wait_for)

VENDOR = "tallyhook"
STOP_LINE = "Recording stopped at {stop} ({stopped:dt})"


def call(ws, request_type, data=None):
    """A vendor request of the module; its answer (responseData)."""
    body = {"vendorName": VENDOR, "requestType": request_type}
    if data is not None:
        body["requestData"] = data
    return ws.request("CallVendorRequest", body).get("responseData") or {}


def vendor_events(ws, since=0):
    with ws.events_cv:
        return [(e["eventData"]["eventType"], e["eventData"].get("eventData") or {})
                for e in ws.events[since:]
                if e.get("eventType") == "VendorEvent" and e.get("eventData", {}).get("vendorName") == VENDOR]


def wait_vendor_event(ws, event_type, since, pred=lambda d: True, timeout=10):
    return wait_for(f"the {event_type} event", lambda: next(
        (d for t, d in vendor_events(ws, since) if t == event_type and pred(d)), None), timeout=timeout)


def mark_notes(text):
    """The notes of the marks in a notes file, in file order."""
    return [m.group(1) for m in re.finditer(r"^  AT      \d\d:\d\d:\d\d   (.*?)\r?$", text, re.M)]


class RemoteRequests(ListKeys):
    """Every request and its errors from one client, the events seen by a
    second one; a hotkey between two requests; a marker deleted in the panel."""
    name = "remote-requests"
    ERRORS = [  # request data, the field named, what the message starts with
        ({"note": "x"}, "type", "type is missing"),
        ({"type": "clip"}, "type", "type must be"),
        ({"type": 3}, "type", "type must be"),
        ({"type": "mark", "note": 5}, "note", "note must be a string"),
        ({"type": "mark", "note": "x" * 1001}, "note", "note is longer than 1000 characters"),
    ]

    def run(self):
        run = self.start(self.new_run())
        registered = ("[tallyhook] obs-websocket vendor tallyhook: requests AddMarker, GetSession, GetNotesText, CutClip "
                      "and GetQuickNotes registered")
        check(registered in run.log_text(), f"the OBS log has no line {registered!r}")
        listener = h.ObsWebSocket(f"ws://127.0.0.1:{run.ws_port}")
        try:
            self.requests(run, listener)
        finally:
            listener.close()

    def requests(self, run, listener):
        ws = run.ws
        # No session yet: marking is refused, reading gives an empty session.
        refused = call(ws, "AddMarker", {"type": "mark"})
        check(refused.get("ok") is False and "No recording or stream is running" in refused.get("error", ""),
              f"AddMarker without a session answered {refused}")
        empty = call(ws, "GetSession")
        check(empty.get("ok") and empty.get("active") is False and empty.get("markers") == [],
              f"GetSession before any session answered {empty}")
        check(call(ws, "GetNotesText").get("text") == "", "GetNotesText before any session gave a text")

        rec, _, _ = self.record(run)
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        since = listener.mark_events()
        for data, field, message in self.ERRORS:
            answer = call(ws, "AddMarker", data)
            check(answer.get("ok") is False and answer.get("field") == field
                  and answer.get("error", "").startswith(message),
                  f"AddMarker {str(data)[:60]} answered {answer}, not an error on {field!r}")
        run.sync_ui()
        check(call(ws, "GetSession")["markers"] == [], "a refused request added a marker")
        check(not notes.exists(), "a refused request wrote the notes file")
        check(vendor_events(listener, since) == [], f"a refused request sent events: {vendor_events(listener, since)}")

        # START with a note, a MARK hotkey, END with a note, then a MARK request.
        lo = run.record_ms()
        started = call(ws, "AddMarker", {"type": "start", "note": "intro \"boss\" %1"})
        hi = run.record_ms()
        check(started.get("ok") and started.get("label") == "Clip 1", f"AddMarker start answered {started}")
        # The open end's ms is there, as -1: obs-websocket passes on no null.
        check(started["marker"]["end"].get("ms") == -1 and started["marker"]["end"]["quality"] == "open"
              and started["marker"]["start"]["ms"] >= 0, f"the open clip's times are {started['marker']}")
        self.check_time("START", started["time"], Bracket("clock around the request", lo, hi))
        added = wait_vendor_event(listener, "MarkerAdded", since)
        check(added.get("label") == "Clip 1" and added.get("open") is True and added["end"].get("ms") == -1
              and added["start"]["note"] == "intro \"boss\" %1", f"MarkerAdded for the START carries {added}")
        time.sleep(GAP)
        run.trigger_hotkey("tally_hook.mark")
        time.sleep(GAP)
        ended = call(ws, "AddMarker", {"type": "end", "note": "boss down\t🎬"})
        check(ended.get("ok") and ended.get("label") == "Clip 1" and ended["marker"]["open"] is False,
              f"AddMarker end answered {ended}")
        changed = wait_vendor_event(listener, "MarkerChanged", since, lambda d: d.get("label") == "Clip 1")
        check(changed["end"]["note"] == "boss down\t🎬" and changed["end"]["quality"] == "exact",
              f"MarkerChanged for the END carries {changed}")
        time.sleep(GAP)
        marked = call(ws, "AddMarker", {"type": "mark"})
        check(marked.get("ok") and marked.get("label") == "Mark 2", f"AddMarker mark answered {marked}")

        session = call(ws, "GetSession")
        labels = [m["label"] for m in session["markers"]]
        check(session.get("active") is True and session.get("kind") == "recording"
              and session.get("notesPath") == str(notes) and labels == ["Clip 1", "Mark 1", "Mark 2"],
              f"GetSession answered {session}")
        doc = nt.recording_header(rec) + [nt.SEPARATOR, "", "Clip 1", nt.time_line("START", "{s}", "intro \"boss\" %1"),
                                          nt.time_line("END", "{e}", "boss down\t🎬"), "", "Mark 1",
                                          nt.time_line("AT", "{m1}"), "", "Mark 2", nt.time_line("AT", "{m2}")]
        text = wait_for("the four presses in the notes file",
                        lambda: (lambda t: t if t and nt.marker_count(t) == 3 and "Mark 2" in t else None)(
                            read_text(notes)), timeout=10)
        v = nt.match_document(text, doc)
        check(v["s"] < v["m1"] < v["e"] < v["m2"], f"the times are out of order: {v}")
        shown = call(ws, "GetNotesText")
        check(shown.get("text") == text, "GetNotesText differs from the notes file")
        self.report(f"requests and hotkey in order: START {v['s']}, MARK {v['m1']}, END {v['e']}, MARK {v['m2']}")

        # Deleted in the panel: the listener hears of it.
        shown_dock = run.ws.vendor("show_dock", {"title": self.dock_title or "", "dockRight": True})
        check(shown_dock.get("visible"), f"the panel could not be shown: {shown_dock}")
        main = run.fit_main_window()
        self.select_row(run, main, "Mark 1")
        self.key(run, "Delete")
        box = self.wait_dialog(run, "Delete")
        self.key(run, "y")
        self.wait_closed(run, box)
        removed = wait_vendor_event(listener, "MarkerRemoved", since)
        check(removed.get("label") == "Mark 1" and removed.get("type") == "mark", f"MarkerRemoved carries {removed}")
        relabelled = wait_vendor_event(listener, "MarkerChanged", since, lambda d: d.get("label") == "Mark 1")
        check(relabelled.get("id") == marked["marker"]["id"], f"the last mark was not relabelled: {relabelled}")

        run.stop_record()
        ended_session = wait_vendor_event(listener, "SessionEnded", since)
        check(ended_session.get("active") is False and ended_session.get("endLine", "").startswith("Recording stopped at")
              and [m["label"] for m in ended_session["markers"]] == ["Clip 1", "Mark 1"],
              f"SessionEnded carries {ended_session}")
        final_text(notes, "Recording stopped at")
        kinds = [t for t, _ in vendor_events(listener, since)]
        self.report(f"events seen by the second client: {', '.join(kinds)}")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")

    def check_time(self, what, text, bracket):
        ms = nt.time_ms(text)
        check(bracket.lo - 1000 // 30 <= ms + 999 and ms <= bracket.hi + 1000 // 30,
              f"{what} at {text}, but the request came between {bracket.lo:.0f} and {bracket.hi:.0f} ms")


class RemoteBurst(Scenario):
    """1,000 AddMarker requests with notes, one after another: every note is
    in the notes file exactly as it was sent, in order."""
    name = "remote-burst"
    COUNT = 1000

    @staticmethod
    def note(i):
        pieces = ["\ttab", "\"double\"", "'single'", "%1", "%2%", "back\\slash", "🎬", "ünïcødé", "<b>&amp;</b>"]
        return f"note {i} " + " ".join(pieces[j % len(pieces)] for j in range(i % 7 + 1))

    def run(self):
        run = self.start(self.new_run())
        rec, _, _ = self.record(run)
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        sent = [self.note(i) for i in range(1, self.COUNT + 1)]
        t0 = time.monotonic()
        trips = []
        for i, note in enumerate(sent, 1):
            t = time.monotonic()
            answer = call(run.ws, "AddMarker", {"type": "mark", "note": note})
            trips.append((time.monotonic() - t) * 1000)
            check(answer.get("ok") and answer["marker"]["start"]["note"] == note,
                  f"request {i} answered {answer}")
        took = time.monotonic() - t0
        self.report(f"{self.COUNT} AddMarker requests answered in {took:.1f} s; median answer time of the first "
                    f"100 {statistics.median(trips[:100]):.1f} ms, of the last 100 {statistics.median(trips[-100:]):.1f} ms")
        run.stop_record()
        text = final_text(notes, "Recording stopped at", timeout=30)
        written = mark_notes(text)
        check(len(written) == self.COUNT, f"the notes file holds {len(written)} marks, not {self.COUNT}")
        wrong = [(i + 1, s, w) for i, (s, w) in enumerate(zip(sent, written)) if s != w]
        check(not wrong, f"{len(wrong)} notes differ from what was sent, the first: {wrong[:1]}")
        self.report(f"all {self.COUNT} notes in the file as sent, in order")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")


class RemoteLatency(Scenario):
    """AddMarker answer times for a client that hears no events and for
    clients subscribed to the Vendors events only, one sending its requests
    back to back, one a request every 50 ms (as buttons are pressed): the
    answer comes before the marker's event, and every event comes. An event
    sent first makes the socket hold the answer until the client acknowledges
    the event, which a client waiting for its answer does late (some 40 ms)."""
    name = "remote-latency"
    VENDORS = 1 << 9  # obs-websocket's EventSubscription::Vendors
    COUNT = 200
    CLIENTS = (("unsubscribed, back to back", 0, 0), ("subscribed, back to back", VENDORS, 0),
               ("unsubscribed, a request every 50 ms", 0, 0.05), ("subscribed, a request every 50 ms", VENDORS, 0.05))

    def run(self):
        run = self.start(self.new_run())
        rec, _, _ = self.record(run)
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        url = f"ws://127.0.0.1:{run.ws_port}"
        results = {}
        for label, subscriptions, gap in self.CLIENTS:
            client = h.ObsWebSocket(url, subscriptions=subscriptions)
            try:
                results[label] = self.mark_many(client, subscriptions != 0, label, gap)
            finally:
                client.close()
            trips, late, missing = results[label]
            self.report(f"{label}: AddMarker answer time over {self.COUNT} requests: median "
                        f"{statistics.median(trips):.2f} ms, 90th percentile {percentile(trips, 90):.2f} ms, "
                        f"{sum(1 for t in trips if t > 30)} above 30 ms"
                        + (f"; events before their answer: {late}, missing: {missing}" if subscriptions else ""))
        # obs-websocket sends answers and events from its own pool of threads, so the order is
        # the module's margin, not a guarantee: on a loaded machine a few may still overtake
        # (sent first, most events overtook their answer). The answer times are figures for the
        # report, not a test.
        for label, subscriptions, _ in self.CLIENTS:
            trips, late, missing = results[label]
            check(late <= self.COUNT // 20 and missing == 0,
                  f"{label}: {late} MarkerAdded events arrived before their answer, {missing} never came")
        run.stop_record()
        text = final_text(notes, "Recording stopped at", timeout=30)
        marks = len(mark_notes(text))
        check(marks == len(self.CLIENTS) * self.COUNT, f"the notes file holds {marks} marks")
        rc = run.stop_obs(None)
        check(rc == 0, f"OBS exited with {rc}")

    def mark_many(self, client, subscribed, label, gap):
        """COUNT marks one after another, gap seconds apart: the answer times
        in ms and, for a subscribed client, how many MarkerAdded events came
        before their answer and how many never came."""
        since = client.mark_events()
        trips, answers = [], []
        for i in range(self.COUNT):
            note = f"{label} {i}"
            body = {"vendorName": VENDOR, "requestType": "AddMarker", "requestData": {"type": "mark", "note": note}}
            t = time.monotonic()
            d = client.request_raw("CallVendorRequest", body)
            trips.append((time.monotonic() - t) * 1000)
            answer = (d.get("responseData") or {}).get("responseData") or {}
            check(answer.get("ok") and answer["marker"]["start"]["note"] == note, f"request {i} answered {answer}")
            answers.append((answer["marker"]["id"], d["_arrival"]))
            time.sleep(gap)
        if not subscribed:
            check(vendor_events(client, since) == [], "a client without subscriptions heard vendor events")
            return trips, 0, 0
        with client.events_cv:
            client.events_cv.wait_for(lambda: len(vendor_events(client, since)) >= self.COUNT, timeout=10)
            events = [e for e in client.events[since:] if e.get("eventType") == "VendorEvent"]
        arrival = {e["eventData"]["eventData"]["id"]: e["_arrival"] for e in events
                   if e["eventData"].get("eventType") == "MarkerAdded"}
        missing = sum(1 for marker, _ in answers if marker not in arrival)
        late = sum(1 for marker, answered in answers if marker in arrival and arrival[marker] < answered)
        return trips, late, missing


class NoWebSocket(Scenario):
    """OBS without obs-websocket: the module loads, says so in one line, and
    marks. OBS records from its command line; a real F9 press marks."""
    name = "no-websocket"

    def run(self):
        settings = {"use_custom_folder": False, "custom_folder": "", "time_on_save": False,
                    "hotkey_mark": [{"key": "OBS_KEY_F9"}]}
        run = self.new_run(without_websocket=True, obs_args=["--startrecording"], plugin_settings=settings)
        run.start()
        loaded = f"[tallyhook] plugin loaded successfully (version {self.version})"
        missing = "[tallyhook] obs-websocket is not loaded: no remote requests or events"
        wait_for("the module's lines in the OBS log",
                 lambda: loaded in run.log_text() and missing in run.log_text(), timeout=60)
        check(run.log_text().count(missing) == 1, "the missing obs-websocket is logged more than once")
        check(not run.mapped_files("obs-websocket.so"), "obs-websocket is loaded after all")
        rec = wait_for("the recording that --startrecording began", lambda: run.recordings(), timeout=30)[0]
        notes = notes_for(rec)
        time.sleep(LEAD_IN)
        run.press_key("F9")
        wait_for("the F9 mark in the notes file", lambda: nt.marker_count(read_text(notes) or "") == 1, timeout=10)
        rc = run.stop_obs(signal.SIGINT)
        check(rc == 0, f"OBS exited with {rc}")
        text = final_text(notes, "OBS closed at")
        check(nt.marker_count(text) == 1, "the mark is gone after the exit")
        self.report(f"without obs-websocket: loaded, one mark by F9, notes file ends {text.splitlines()[-1]!r}")


SCENARIOS = {c.name: c for c in (RemoteRequests, RemoteBurst, RemoteLatency, NoWebSocket)}
