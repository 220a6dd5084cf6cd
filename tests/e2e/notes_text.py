"""The time notes file as the tests expect it, line by line.

A document is a list of line patterns. A pattern is literal text in which
`{name}` stands for a time HH:MM:SS and `{name:dt}` for a local date and time
"yyyy-MM-dd HH:mm:ss"; a name used twice must read the same both times.
`match_document` compares a whole file with such a list (every line ends with
CR LF, the last one too) and returns the values read for the names.
"""

import re
from pathlib import Path

SEPARATOR = "-" * 50
LEGEND = "~ = estimated time, ??:??:?? = unknown time"
TITLE = "ZARA DUDOR"

_FIELD = re.compile(r"\{([a-z][a-z0-9_]*)(?::(dt))?\}")
_KINDS = {None: r"\d{2,}:[0-5]\d:[0-5]\d", "dt": r"\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}"}


class NotesMismatch(AssertionError):
    pass


def time_text(ms):
    """HH:MM:SS of a millisecond count, the milliseconds dropped."""
    ms = max(0, int(ms))
    return f"{ms // 3600000:02d}:{ms // 60000 % 60:02d}:{ms // 1000 % 60:02d}"


def time_ms(text):
    h, m, s = (int(x) for x in text.split(":"))
    return (h * 3600 + m * 60 + s) * 1000


def time_line(name, time, text="(no note)"):
    """A marker's time line. `time` is a pattern such as "{start1}" (or
    "~{start1}" for an estimated time), a fixed text such as "00:00:00", or "?"
    for an unknown time."""
    if time == "?":
        time = "??:??:??"
    if not time.startswith("~"):  # "~" of an estimated time and this blank share a column
        time = " " + time
    return f"  {name:<6} {time}   {text}"


def open_end_line():
    return "  END     --:--:--   (clip still open)"


def recording_header(recording_path, started="{started:dt}"):
    p = Path(recording_path)
    return [TITLE, f"Recording: {p.name}", f"Folder:    {p.resolve().parent}", f"Started:   {started}",
            "Times match the position in the video file.", LEGEND]


def stream_header(started="{started:dt}"):
    return [TITLE, "Stream (not recorded)", f"Started:   {started}", "Times match the elapsed stream time.", LEGEND]


def note_block(heading, text):
    return [heading] + ["  " + piece.strip() for piece in text.split("\n")]


def footer(end_line=None, closing_note=None):
    lines = ["", SEPARATOR]
    if end_line:
        lines.append(end_line)
    if closing_note:
        if end_line:
            lines.append("")
        lines += note_block("Closing note:", closing_note)
    return lines


def _line_regex(pattern, seen):
    out, pos, names = [], 0, []
    for m in _FIELD.finditer(pattern):
        out.append(re.escape(pattern[pos:m.start()]))
        name, kind = m.group(1), m.group(2)
        if name in seen:  # read in an earlier line: must be the same text
            out.append(re.escape(seen[name]))
        elif name in names:
            out.append(f"(?P={name})")
        else:
            out.append(f"(?P<{name}>{_KINDS[kind]})")
            names.append(name)
        pos = m.end()
    out.append(re.escape(pattern[pos:]))
    return re.compile("".join(out))


def match_document(text, patterns, what="notes file"):
    """Compares the whole text with the line patterns; returns {name: text}."""
    if not text.endswith("\r\n"):
        raise NotesMismatch(f"{what}: the last line does not end with CR LF")
    lines = text[:-2].split("\r\n")
    bare_lf = [i + 1 for i, l in enumerate(lines) if "\n" in l or "\r" in l]
    if bare_lf:
        raise NotesMismatch(f"{what}: line breaks other than CR LF in line(s) {bare_lf}")
    values = {}
    problems = []
    for i in range(max(len(lines), len(patterns))):
        got = lines[i] if i < len(lines) else None
        pat = patterns[i] if i < len(patterns) else None
        if got is None or pat is None:
            problems.append((i + 1, pat, got))
            continue
        m = _line_regex(pat, values).fullmatch(got)
        if not m:
            problems.append((i + 1, pat, got))
            continue
        values.update({k: v for k, v in m.groupdict().items() if v is not None})
    if problems:
        report = [f"{what} differs from the expected text ({len(lines)} lines, expected {len(patterns)}):"]
        for n, pat, got in problems[:12]:
            report.append(f"  line {n}: expected {pat!r}")
            report.append(f"  {' ' * len(str(n))}       got      {got!r}")
        report.append("--- whole file:")
        report += ["  | " + l for l in lines]
        raise NotesMismatch("\n".join(report))
    return values


def marker_count(text):
    """Clip and mark blocks in a notes text."""
    return len(re.findall(r"(?m)^(?:Clip|Mark) \d+\r?$", text))
