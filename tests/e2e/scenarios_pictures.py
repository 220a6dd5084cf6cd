"""Pictures of the markers from a real OBS recording: OBS records an mkv of a
clock video (every frame differs) while the hotkeys mark a clip and a MARK
inside it; the clip's tooltip shows its pictures while OBS still writes the
file; once the recording has stopped, the list's tooltips show the
pictures of the marker's times (made in the background, asked for again
until they are there), and Export > "Review page" is chosen with the X
server's pointer. Every picture, in the tooltips and on the page, is then
matched against the recording's frames decoded by ffmpeg: it must be the
frame shown at the marker's time."""

import base64
import html.parser
import re
import subprocess
import time

from scenarios import DOCK_OBJECT, LEAD_IN, check, notes_for, read_text, wait_for
from scenarios_clips import ClipFiles, add_clock_source, ffprobe
from scenarios_remote import call

WIDTH, HEIGHT = 160, 90
IMAGE = re.compile(r'data:image/jpeg;base64,([A-Za-z0-9+/=]+)')


def gray(jpeg):
    """A picture's pixels, gray, at its own size (160 x 90)."""
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-f", "mjpeg", "-i", "-", "-f", "rawvideo", "-pix_fmt",
                        "gray", "-"], input=jpeg, capture_output=True, timeout=60)
    check(r.returncode == 0 and len(r.stdout) == WIDTH * HEIGHT, f"a picture does not decode at 160x90: {r.stderr}")
    return r.stdout


def all_frames(rec, zero):
    """Every frame of the recording: (time from the first frame, gray pixels at 160 x 90)."""
    probed = ffprobe(rec, "-select_streams", "v:0", "-show_entries", "frame=pts_time", "-show_frames")["frames"]
    times = [float(f["pts_time"]) - zero for f in probed]
    r = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", str(rec), "-map", "0:v:0", "-vf",
                        f"scale={WIDTH}:{HEIGHT}:flags=area", "-fps_mode", "passthrough", "-f", "rawvideo",
                        "-pix_fmt", "gray", "-"], capture_output=True, timeout=300)
    check(r.returncode == 0, f"ffmpeg could not decode {rec.name}: {r.stderr}")
    size = WIDTH * HEIGHT
    pixels = [r.stdout[i:i + size] for i in range(0, len(r.stdout), size)]
    check(len(pixels) == len(times), f"{len(pixels)} frames decoded, ffprobe lists {len(times)}")
    return list(zip(times, [normalised(p) for p in pixels]))


def normalised(pixels):
    """Levels made alike: a picture is JPEG (full range), ffmpeg's gray of the
    recording keeps its video range."""
    mean = sum(pixels) / len(pixels)
    spread = (sum((p - mean) ** 2 for p in pixels) / len(pixels)) ** 0.5 or 1.0
    return [(p - mean) * 40.0 / spread for p in pixels]


def difference(a, b):
    return sum(abs(x - y) for x, y in zip(a, b)) / len(a)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.images = []  # (alt, src)
        self.articles = 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.articles += tag == "article"
        if tag == "img":
            self.images.append((attrs.get("alt", ""), attrs.get("src", "")))


class Pictures(ClipFiles):
    """Pictures of the markers in the tooltips and on the review page, against the recording's frames."""
    name = "pictures"
    record_format = "mkv"

    def run(self):
        clock = self.clock_video()
        # Beside the clock video's folder, which has the scenario's name.
        run = self.new_run(label=self.record_format)
        run.set_record_format(self.record_format)
        add_clock_source(run, clock)
        self.start(run)
        shown = run.ws.vendor("show_dock", {"title": self.dock_title, "dockRight": True})
        check(shown.get("visible") and not shown.get("floating"), f"the panel could not be docked: {shown}")
        run.fit_main_window()

        rec = self.record(run)[0]
        time.sleep(LEAD_IN + 1.3)
        run.trigger_hotkey("tally_hook.start")
        time.sleep(1.4)
        run.trigger_hotkey("tally_hook.mark")
        time.sleep(1.3)
        run.trigger_hotkey("tally_hook.end")
        time.sleep(1.5)
        session = call(run.ws, "GetSession")

        def tooltip_pictures(row, count):
            def found():
                tip = run.ws.vendor("select_row", {"index": row, "tooltip": True, "column": 3}).get("toolTip", "")
                images = IMAGE.findall(tip)
                return images if len(images) == count else None
            return found

        # While OBS still writes the mkv: the picture of the clip's START, read from the growing file.
        growing = wait_for("the START picture while recording", tooltip_pictures(1, 2), 30)
        self.report("the clip's pictures came while the recording was being written")
        run.stop_record()
        notes = notes_for(rec)
        wait_for("the notes file's end line", lambda: "Recording stopped at" in (read_text(notes) or ""), 15)
        markers = {m["label"]: m for m in session["markers"]}
        check(set(markers) == {"Clip 1", "Mark 1"}, f"GetSession answered {session}")
        times = {"START": markers["Clip 1"]["start"]["ms"], "END": markers["Clip 1"]["end"]["ms"],
                 "AT": markers["Mark 1"]["start"]["ms"]}

        zero = float(ffprobe(rec, "-select_streams", "v:0", "-show_entries", "stream=start_time",
                             "-show_streams")["streams"][0].get("start_time", 0) or 0)

        recorded = all_frames(rec, zero)

        def check_picture(jpeg, ms, what):
            seconds = ms / 1000.0
            frames = [(t, pixels) for t, pixels in recorded if abs(t - seconds) <= 0.4]
            shown_at = max(t for t, _ in frames if t <= seconds + 1e-4)
            picture = normalised(gray(jpeg))
            scored = sorted((difference(picture, pixels), t) for t, pixels in frames)
            own = min(d for d, t in scored if abs(t - shown_at) < 1e-4)
            best, best_time = scored[0]
            # Frames that OBS repeated (the media source had no new one) look alike: any of them will do.
            check(own <= best + 0.5 and own < 15,
                  f"{what}: the picture at {seconds:.3f} s matches the frame at {best_time:.3f} s (difference "
                  f"{best:.2f}), not the one shown then at {shown_at:.3f} s ({own:.2f})")
            others = [d for d, t in scored if abs(t - shown_at) > 0.1]
            check(others and min(others) > own + 2, f"{what}: frames 0.1 s away match as well: {scored[:4]}")
            self.report(f"{what}: {seconds:.3f} s is the frame at {shown_at:.3f} s (difference {own:.2f}; the nearest "
                        f"other frame 0.1 s away {min(others):.2f})")

        # The tooltips: latest first, the mark, then the clip.
        for word, data in zip(("START", "END"), growing):
            check_picture(base64.b64decode(data), times[word], f"tooltip Clip 1 {word}, while recording")
        for row, label, words in ((0, "Mark 1", ("AT",)), (1, "Clip 1", ("START", "END"))):
            found = wait_for(f"the pictures in {label}'s tooltip", tooltip_pictures(row, len(words)), 30)
            for word, data in zip(words, found):
                check_picture(base64.b64decode(data), times[word], f"tooltip {label} {word}")

        # Export > Review page, with the pointer.
        self.click(run, DOCK_OBJECT, "button", text=self.words("Tallyhook.Panel.Export"))
        wait_for("the Export menu", lambda: run.ws.vendor("widgets", {"within": "@popup"}).get("found"), 10)
        self.click(run, "@popup", "menuItem", text=self.words("Tallyhook.Export.Review"))
        page_path = notes.parent / f"{notes.stem} review.html"
        done = self.words("Tallyhook.Export.Done", str(page_path))
        wait_for("the message that the review page was written", lambda: done in {
            l["objectName"]: l["text"] for l in self.dock_labels(run)["labels"]}.get("message", ""), 60)
        page = Page()
        page.feed(page_path.read_text(encoding="utf-8"))
        check(page.articles == 2, f"the review page has {page.articles} cards")
        check(sorted(alt.split()[0] for alt, _ in page.images) == ["AT", "END", "START"],
              f"the review page's pictures are {[alt for alt, _ in page.images]}")
        for alt, src in page.images:
            word = alt.split()[0]
            check_picture(base64.b64decode(src.split(",", 1)[1]), times[word], f"review page {alt}")
        check(not list(rec.parent.glob("*.jpg")), "pictures were written beside the recording")
        cache = run.plugin_config / "pictures"
        kept = list(cache.rglob("*.jpg"))
        check(len(kept) == 3, f"the picture cache holds {len(kept)} pictures, not 3: {kept}")
        run.stop_obs()


SCENARIOS = {c.name: c for c in (Pictures,)}
