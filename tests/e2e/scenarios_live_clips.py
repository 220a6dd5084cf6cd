"""Clip files while OBS goes on, in the real OBS 29.

live-clips: OBS records mkv with "Cut each clip when it ends" on (in the
settings file); the hotkeys mark two clips and a MARK. Both clip files appear
while the recording is still running (ClipFileWritten events); a subscribed
client's CutClip gets an answer at once and a ClipFileWritten with the path.
After the stop the clip files' frames, by md5, are the finished recording's
from the keyframe at or before START to END. OBS's own statistics (GetStats:
skipped render and encoder frames; the recording's skipped frames) show no
more skipped frames than the same recording with cutting off.

live-clips-hybrid: the same clips and checks in OBS 30.2 and later, with OBS
recording Hybrid MP4 (clip files in .mp4), without the statistics.

live-clips-replay: only streaming, to the local RTMP server, with the replay
buffer on (started by the test, as the user would): a clip that ends saves
the replay buffer, and the clip file is cut from the file OBS saved, frame by
frame; a clip whose START is older than the buffer starts late, and the panel
says by how much."""

import time
from pathlib import Path

import obs_harness as h
from scenarios import LEAD_IN, Panel, check, notes_for, read_text, wait_for
from scenarios_clips import FPS, add_clock_source, ffprobe, frame_hashes, keyframe_times, make_clock_video
from scenarios_remote import call, vendor_events

CUT_AT_END = {"cut_clips_when_they_end": True}
# The recording's (and its clip files') extension for each format OBS records.
SUFFIXES = {"mkv": ".mkv", "hybrid_mp4": ".mp4"}


def clip_events(ws, kind, since=0):
    """The vendor events of this kind since `since`; a clip file that failed
    ends the wait at once, with the plug-in's reason."""
    events = vendor_events(ws, since)
    failed = [data for etype, data in events if etype == "ClipFileFailed"]
    check(kind == "ClipFileFailed" or not failed, f"a clip file failed: {failed}")
    return [data for etype, data in events if etype == kind]


def frames_match(clip, source, start_s, end_s, what):
    """The clip's frames are the source's, in order, from the keyframe at or
    before start_s; its last frame lies at END (a few reordered frames past)."""
    source_frames = frame_hashes(source)
    keys = keyframe_times(source)
    key = max([k for k in keys if k <= start_s + 0.5 / FPS] or [keys[0]])
    frames = frame_hashes(clip)
    check(len({f[1] for f in frames}) == len(frames), f"{clip.name} shows the same picture twice: is the clock playing?")
    first = min(range(len(source_frames)), key=lambda i: abs(source_frames[i][0] - key))
    hashes = [f[1] for f in frames]
    check(hashes == [f[1] for f in source_frames[first:first + len(frames)]],
          f"{clip.name}'s {len(frames)} frames are not {what}'s from {key:.3f} s on")
    last = source_frames[first + len(frames) - 1][0]
    video = next(s for s in ffprobe(source, "-show_streams")["streams"] if s["codec_type"] == "video")
    reorder = int(video.get("has_b_frames", 0))
    check(end_s - 1.5 / FPS <= last < end_s + (reorder + 1.5) / FPS,
          f"{clip.name}'s last frame is {what}'s at {last:.3f} s, END is at {end_s:.3f} s")
    return key, len(frames), last


class LiveClips(Panel):
    """Clips cut while the recording goes on, then checked against it."""
    name = "live-clips"

    def run(self):
        clock = make_clock_video(Path(self.args.keep) / self.name)
        stats_on = self.one_recording(clock, True)
        stats_off = self.one_recording(clock, False)
        self.report(f"OBS's statistics, cutting on: {stats_on}; cutting off: {stats_off}")
        for key in stats_on:
            # A frame or two either way is the machine, not the cut.
            check(stats_on[key] <= stats_off[key] + 2,
                  f"{key}: {stats_on[key]} with cutting on, {stats_off[key]} with it off")

    def one_recording(self, clock, cut, record_format="mkv"):
        """Records with cutting on or off; gives OBS's statistics of skipped
        frames over the recording."""
        run = self.new_run(label="on" if cut else "off", plugin_settings=CUT_AT_END if cut else None,
                           recordings_tmpfs=True)
        run.set_record_format(record_format)
        add_clock_source(run, clock)
        self.start(run)
        shown = run.ws.vendor("show_dock", {"title": self.dock_title, "dockRight": True})
        check(shown.get("visible"), f"the panel could not be shown: {shown}")
        run.fit_main_window()
        stats_before = run.ws.request("GetStats")
        rec = self.record(run)[0]
        check(rec.suffix == SUFFIXES[record_format], f"a {record_format} recording is {rec}")
        since = run.ws.mark_events()
        time.sleep(LEAD_IN + 1.3)
        ends = []
        for hotkey, pause in (("tally_hook.start", 1.2), ("tally_hook.mark", 1.5), ("tally_hook.end", 1.1),
                              ("tally_hook.start", 1.7), ("tally_hook.end", 0.0)):
            run.trigger_hotkey(hotkey)
            if hotkey == "tally_hook.end":
                ends.append(time.monotonic())
            time.sleep(pause)
        folder = rec.parent / f"{rec.stem} clips"
        if cut:
            written = wait_for("two ClipFileWritten events while recording",
                               lambda: (lambda w: w if len(w) == 2 else None)(clip_events(run.ws, "ClipFileWritten",
                                                                                          since)), 60)
            after = time.monotonic() - ends[-1]
            status = run.ws.request("GetRecordStatus")
            check(status.get("outputActive"), "the recording stopped before the clip files were written")
            want = [str(folder / f"{rec.stem} Clip {n}{rec.suffix}") for n in (1, 2)]
            check(sorted(w["path"] for w in written) == want and [w["label"] for w in written] == ["Clip 1", "Clip 2"],
                  f"ClipFileWritten told {written}, not {want}")
            check(all(Path(p).is_file() for p in want), f"the clip files are not in {folder}")
            self.report(f"both clip files were written while recording, the last {after:.1f} s after its END")

            # A client subscribed to the Vendors events alone asks for Clip 1 again.
            client = h.ObsWebSocket(f"ws://127.0.0.1:{run.ws_port}", subscriptions=512)
            try:
                asked = time.monotonic()
                answer = call(client, "CutClip", {"label": "Clip 1"})
                answered = time.monotonic() - asked
                check(answer.get("ok") is True and answer.get("queued") is True and answer.get("id") == 1,
                      f"CutClip answered {answer}")
                again = wait_for("ClipFileWritten for the CutClip request",
                                 lambda: (lambda w: w[0] if w else None)(clip_events(client, "ClipFileWritten")), 60)
                check(again == {"id": 1, "label": "Clip 1", "path": str(folder / f"{rec.stem} Clip 1 (2){rec.suffix}")},
                      f"the subscribed client heard {again}")
                bad = call(client, "CutClip", {"label": "Mark 1"})
                check(bad.get("ok") is False and bad.get("field") == "label", f"CutClip of a mark answered {bad}")
                self.report(f"CutClip answered in {answered * 1000:.1f} ms")
                self.screenshot(run, "live-clips-written.png")
            finally:
                client.close()
        else:
            time.sleep(3)
        stats_after = run.ws.request("GetStats")
        session = call(run.ws, "GetSession")
        run.stop_record()
        record_status_frames = run.outputs()["recording"]
        notes = notes_for(rec)
        wait_for("the notes file's end line", lambda: "Recording stopped at" in (read_text(notes) or ""), 15)
        if cut:
            clips = [m for m in session["markers"] if m["type"] == "clip"]
            for clip in clips:
                path = folder / f"{rec.stem} {clip['label']}{rec.suffix}"
                start, end = clip["start"]["ms"] / 1000.0, clip["end"]["ms"] / 1000.0
                key, count, last = frames_match(path, rec, start, end, "the finished recording")
                self.report(f"{path.name}: from the keyframe at {key:.3f} s (START {start:.3f} s) to {last:.3f} s "
                            f"(END {end:.3f} s), {count} frames as in the finished recording")
            check(not [p for p in folder.iterdir() if p.name.startswith(".")], "a temporary file was left behind")
        else:
            check(not folder.exists(), "clip files were cut with the setting off")
        run.stop_obs()
        stats = {key: stats_after[key] - stats_before[key] for key in ("renderSkippedFrames", "outputSkippedFrames")}
        stats["recordingDroppedFrames"] = record_status_frames.get("droppedFrames", 0)
        return stats


class LiveClipsHybrid(LiveClips):
    """The same clips cut from a Hybrid MP4 recording while it goes on."""
    name = "live-clips-hybrid"

    def run(self):
        check(h.obs_version() >= (30, 2), f"OBS {h.obs_version()} records no Hybrid MP4 (30.2 and later)")
        clock = make_clock_video(Path(self.args.keep) / self.name)
        # No comparison of OBS's statistics: skipped frames differ by more than
        # the cut on a loaded machine in OBS 30.2.
        self.one_recording(clock, True, "hybrid_mp4")


class LiveClipsReplay(Panel):
    """Only streaming, with the replay buffer: clips cut from the saved replay."""
    name = "live-clips-replay"

    def run(self):
        # Beside the run's folder, which the run empties.
        clock = make_clock_video(Path(self.args.keep) / f"{self.name}-clock")
        run = self.new_run(rtmp=True, plugin_settings=CUT_AT_END, recordings_tmpfs=True)
        run.set_profile_key("AdvOut", "RecRB", "true")
        run.set_profile_key("AdvOut", "RecRBTime", "6")
        run.set_profile_key("AdvOut", "RecRBSize", "512")
        add_clock_source(run, clock)
        self.start(run)
        run.ws.vendor("show_dock", {"title": self.dock_title, "dockRight": True})
        run.start_stream()
        run.ws.request("StartReplayBuffer")
        wait_for("the replay buffer", lambda: run.ws.request("GetReplayBufferStatus").get("outputActive"), 20)
        since = run.ws.mark_events()
        time.sleep(LEAD_IN + 1.0)

        # Clip 1 lies inside the 6 s that the buffer holds.
        run.trigger_hotkey("tally_hook.start")
        time.sleep(2.0)
        run.trigger_hotkey("tally_hook.end")
        first = wait_for("ClipFileWritten for Clip 1", lambda: (lambda w: w[0] if w else None)(
            clip_events(run.ws, "ClipFileWritten", since)), 60)
        replays = sorted(p for p in run.rec_dir.iterdir() if p.is_file() and p.suffix == ".mkv")
        check(len(replays) == 1, f"OBS saved {len(replays)} replay files, not one: {replays}")
        replay = replays[0]
        notes = wait_for("the stream notes file", lambda: (lambda l: l[0] if len(l) == 1 else None)(
            list(run.rec_dir.glob("* stream time notes.txt"))), 10)
        base = notes.name[:-len(" time notes.txt")]
        want = run.rec_dir / f"{base} clips" / f"{base} Clip 1.mkv"
        check(first == {"id": 1, "label": "Clip 1", "path": str(want)}, f"ClipFileWritten told {first}, not {want}")
        check(replay.is_file(), "the replay file is no longer where OBS put it")

        # The replay ends where it was saved: the clip's END lies its length
        # before the file's end, START two seconds before that.
        replay_length = float(ffprobe(replay, "-show_format")["format"]["duration"])
        clip_length = float(ffprobe(want, "-show_format")["format"]["duration"])
        session = call(run.ws, "GetSession")
        clip = next(m for m in session["markers"] if m["label"] == "Clip 1")
        marked = (clip["end"]["ms"] - clip["start"]["ms"]) / 1000.0
        frames = frame_hashes(want)
        source = frame_hashes(replay)
        hashes = [f[1] for f in frames]
        check(len(set(hashes)) == len(hashes), f"{want.name} shows the same picture twice: is the clock playing?")
        at = next((i for i in range(len(source)) if [f[1] for f in source[i:i + len(hashes)]] == hashes), None)
        check(at is not None, f"{want.name}'s {len(hashes)} frames are not a stretch of the replay file's")
        # END is where the save was asked for: the clip ends at most a few
        # frames before the file does (the keyframe after the save).
        check(len(source) - (at + len(hashes)) <= 6,
              f"{want.name} ends {len(source) - (at + len(hashes))} frames before the replay file's end, "
              f"where END was")
        check(marked - 0.1 <= clip_length <= marked + 1.2,
              f"{want.name} lasts {clip_length:.3f} s, the clip {marked:.3f} s (keyframes every second)")
        self.report(f"{want.name}: {clip_length:.3f} s for a clip of {marked:.3f} s, the replay file's frames "
                    f"{at}..{at + len(hashes) - 1} of {len(source)} ({replay_length:.3f} s)")

        # Clip 2 starts 10 s before its END: 4 s more than the buffer holds.
        run.trigger_hotkey("tally_hook.start")
        time.sleep(10.0)
        since = run.ws.mark_events()
        run.trigger_hotkey("tally_hook.end")
        second = wait_for("ClipFileWritten for Clip 2", lambda: (lambda w: w[0] if w else None)(
            clip_events(run.ws, "ClipFileWritten", since)), 60)
        late_length = float(ffprobe(Path(second["path"]), "-show_format")["format"]["duration"])
        check(late_length < 7.5, f"Clip 2 lasts {late_length:.3f} s: more than the buffer holds")
        said = self.words("Tallyhook.ClipFile.ReplayLate", "Clip 2", "@", "@").split("@")
        message = wait_for("the panel's word that Clip 2 starts late", lambda: (lambda m: m if all(
            part in m for part in said) else None)({l["objectName"]: l["text"] for l in self.dock_labels(run)[
                "labels"]}.get("message", "")), 10)
        self.report(f"Clip 2: {late_length:.3f} s; the panel says {message!r}")
        run.ws.request("StopReplayBuffer")
        run.stop_stream()
        run.stop_obs()


SCENARIOS = {c.name: c for c in (LiveClips, LiveClipsHybrid, LiveClipsReplay)}
