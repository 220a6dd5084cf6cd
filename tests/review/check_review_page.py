"""tallyhook-export --format review as a user runs it, with real consumers:
the page's HTML structure (a card per marker, no script, nothing fetched
from elsewhere), every picture decoded by ffmpeg at the recording's shape,
headless Chromium rendering it at a desktop's and a phone's width and
printing it, and a page of 10,000 markers that Chromium opens whole. The
screenshots stay in the folder given as second argument, to be looked at."""

import base64
import html.parser
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "export", "consumers"))
from notes_fixture import Workspace, check, run  # noqa: E402

program = sys.argv[1]
screens = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="tallyhook-review-screens-")
os.makedirs(screens, exist_ok=True)
ws = Workspace()


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags = []
        self.articles = 0
        self.titles = []
        self.images = []
        self.links = []
        self.handlers = []
        self.in_h2 = False
        self.lang = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        self.handlers += [name for name in attrs if name.startswith("on")]
        if tag == "html":
            self.lang = attrs.get("lang")
        if tag == "article":
            self.articles += 1
        if tag == "h2" and self.tags[-2:-1] == ["article"]:
            self.in_h2 = True
        if tag == "img":
            self.images.append(attrs)
        if tag in ("a", "link"):
            self.links.append(attrs.get("href", ""))

    def handle_endtag(self, tag):
        if tag == "h2":
            self.in_h2 = False

    def handle_data(self, data):
        if self.in_h2:
            self.titles.append(data)


def parse(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    return page


def chromium(*args):
    profile = tempfile.mkdtemp(prefix="tallyhook-chromium-")
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile, *args]
    if os.geteuid() == 0:
        command.insert(2, "--no-sandbox")
    try:
        return subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL, timeout=300)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def screenshot(page, name, size):
    out = os.path.join(screens, name)
    if os.path.exists(out):
        os.remove(out)
    result = chromium("--window-size=" + size, "--hide-scrollbars", "--screenshot=" + out, "file://" + page)
    check(os.path.exists(out), "chromium made no screenshot: %s" % result.stderr.decode(errors="replace")[-500:])
    # Not blank: the picture's colours vary.
    deviation = float(run("convert", out, "-colorspace", "gray", "-format", "%[fx:standard_deviation]", "info:"))
    check(deviation > 0.05, "%s looks blank (deviation %.3f)" % (name, deviation))
    return out


# A real recording (720p, moving test picture) and a session on it.
recording = ws.file("rec_2024-05-01_20-00-00.mkv")
run("ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=30",
    "-c:v", "libx264", "-preset", "veryfast", "-g", "60", recording)
notes = ws.write_notes(recording, [
    ("clip", 2, 6, "Big jump, first try"),
    ("mark", 10, "chat: 50% said yes <b>not bold</b>"),
    ("clip", 12, 18, "", True),
    ("mark", None, "when was this?"),
    ("mark", 25, "Ünïcödé — 日本語"),
], name="rec_2024-05-01_20-00-00 time notes.txt")
result = subprocess.run([program, notes, "--format", "review", "--language", "en-US"], capture_output=True, text=True)
check(result.returncode == 0, "review export failed: %s" % result.stderr)
page_path = ws.file("rec_2024-05-01_20-00-00 time notes review.html")
check(("Wrote " + page_path) in result.stderr, "no Wrote line: " + result.stderr)
page = parse(page_path)
check(page.lang == "en", "lang %r" % page.lang)
check(page.articles == 5, "%d articles" % page.articles)
check(page.titles == ["Mark 3", "Mark 2", "Clip 2", "Mark 1", "Clip 1"], "titles %r" % page.titles)
check("script" not in page.tags and "iframe" not in page.tags and "object" not in page.tags, "active content")
check(not page.handlers, "event handlers %r" % page.handlers)
check(not page.links, "links %r" % page.links)  # no clip files cut
check(len(page.images) == 6, "%d images" % len(page.images))
with open(page_path, encoding="utf-8") as f:
    text = f.read()
check("http://" not in text and "https://" not in text, "a link to elsewhere")
check("&lt;b&gt;not bold&lt;/b&gt;" in text and "日本語" in text, "notes not as written")
for image in page.images:
    src = image["src"]
    check(src.startswith("data:image/jpeg;base64,"), "not a data: JPEG: " + src[:40])
    jpeg = os.path.join(ws.path, "picture.jpg")
    with open(jpeg, "wb") as f:
        f.write(base64.b64decode(src.split(",", 1)[1]))
    size = run("ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", jpeg)
    check(size.decode().strip() == "mjpeg,160,90", "picture %r" % size)
    check(run("ffmpeg", "-nostdin", "-v", "error", "-i", jpeg, "-f", "null", "-") == b"", "decode")
    check((image["width"], image["height"]) == ("160", "90"), "img size %r" % image)

screenshot(page_path, "review-desktop.png", "1280,1100")
screenshot(page_path, "review-phone.png", "390,1600")
pdf = os.path.join(screens, "review-print.pdf")
chromium("--print-to-pdf=" + pdf, "--no-pdf-header-footer", "file://" + page_path)
with open(pdf, "rb") as f:
    printed = f.read()
check(printed.startswith(b"%PDF-"), "no PDF")
pages = printed.count(b"/Type /Page") - printed.count(b"/Type /Pages")
check(pages >= 1, "the PDF has no page")

# German words, the same labels and times.
subprocess.run([program, notes, "--format", "review", "--out", ws.file("de.html")], capture_output=True,
               env=dict(os.environ, LANGUAGE="", LC_ALL="de_DE.UTF-8"), check=True)
german = parse(ws.file("de.html"))
check(german.lang == "de" and german.titles == page.titles, "German page %r %r" % (german.lang, german.titles))
screenshot(ws.file("de.html"), "review-desktop-de.png", "1280,1100")

# The recording gone: every card, no picture, the page names it.
os.rename(recording, recording + ".moved")
subprocess.run([program, notes, "--format", "review", "--out", ws.file("gone.html")], capture_output=True, check=True)
gone = parse(ws.file("gone.html"))
with open(ws.file("gone.html"), encoding="utf-8") as f:
    check(("the recording is not at " + recording) in f.read(), "the missing recording is not named")
check(gone.articles == 5 and not gone.images, "missing recording: %d cards %d images" % (gone.articles, len(gone.images)))
os.rename(recording + ".moved", recording)

# A folder that cannot be written: exit 4, nothing left behind.
blocked = ws.file("blocked")
os.mkdir(blocked)
result = subprocess.run([program, notes, "--format", "review", "--out", os.path.join(blocked, "no", "page.html")],
                        capture_output=True, text=True)
check(result.returncode == 4, "unwritable: exit %d" % result.returncode)
check(os.listdir(blocked) == [], "left %r" % os.listdir(blocked))

# 10,000 markers: written, and Chromium opens the whole page.
small = ws.file("small.mkv")
run("ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=600",
    "-c:v", "libx264", "-preset", "veryfast", "-g", "60", small)
many = ws.write_notes(small, [("mark", i * 599 // 10000, "note %d" % i) for i in range(10000)],
                      name="small time notes.txt")
started = time.monotonic()
result = subprocess.run([program, many, "--format", "review"], capture_output=True, text=True)
check(result.returncode == 0, "10,000: " + result.stderr)
written = time.monotonic() - started
big = ws.file("small time notes review.html")
dom = chromium("--dump-dom", "file://" + big)
articles = dom.stdout.count(b"<article")
check(articles == 10000, "Chromium shows %d articles of 10,000" % articles)
screenshot(big, "review-10000.png", "1280,900")
print("review page: %d bytes for 10,000 markers, written in %.1f s" % (os.path.getsize(big), written))
print("screenshots in " + screens)
print("PASS")
