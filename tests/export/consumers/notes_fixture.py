"""Writes small time notes files and runs tallyhook-export on them."""

import os
import subprocess
import sys
import tempfile

SEPARATOR = "-" * 50


def hms(seconds):
    return "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def time_line(name, seconds, text, estimated=False):
    time = "??:??:??" if seconds is None else ("~" if estimated else " ") + hms(seconds)
    if seconds is None:
        time = " " + time
    return "  %-6s %s   %s" % (name, time, text or "(no note)")


def notes_text(recording, markers):
    """markers: ("clip", start, end, note[, estimated]) or ("mark", at, note[, estimated])."""
    lines = [
        "ZARA DUDOR",
        "Recording: " + os.path.basename(recording),
        "Folder:    " + os.path.dirname(recording),
        "Started:   2024-05-01 20:00:00",
        "Times match the position in the video file.",
        "~ = estimated time, ??:??:?? = unknown time",
        SEPARATOR,
    ]
    counts = {"clip": 0, "mark": 0}
    for m in markers:
        counts[m[0]] += 1
        estimated = len(m) > (4 if m[0] == "clip" else 3) and m[-1] is True
        lines += ["", "%s %d" % (m[0].capitalize(), counts[m[0]])]
        if m[0] == "clip":
            lines.append(time_line("START", m[1], m[3], estimated))
            lines.append(time_line("END", m[2], ""))
        else:
            lines.append(time_line("AT", m[1], m[2], estimated))
    return "\r\n".join(lines) + "\r\n"


class Workspace:
    def __init__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="tallyhook-export-")
        self.path = self.dir.name

    def file(self, name):
        return os.path.join(self.path, name)

    def write_notes(self, recording, markers, name="rec time notes.txt"):
        path = self.file(name)
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(notes_text(recording, markers))
        return path


def run_export(program, notes, fmt, *extra):
    result = subprocess.run([program, notes, "--format", fmt, *extra], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit("tallyhook-export failed (%d): %s" % (result.returncode, result.stderr))
    return result


def check(condition, message):
    if not condition:
        sys.exit("FAIL: " + message)


def run(*command):
    result = subprocess.run(command, capture_output=True, stdin=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit("%s failed: %s" % (command[0], result.stderr.decode(errors="replace")[-2000:]))
    return result.stdout
