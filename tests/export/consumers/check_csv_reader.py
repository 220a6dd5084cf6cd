"""The CSV table and the segment list, read back with Python's csv module. A
free-text cell of the table that begins with = + - @ tab CR or ' has one
more ' in front, against spreadsheets running it: a reader removes it."""

import csv
import sys

from notes_fixture import Workspace, check, run_export

program = sys.argv[1]
ws = Workspace()
notes = ws.write_notes("/srv/videos/rec.mkv", [
    ("clip", 2, 9, 'a, "quoted" note'),
    ("mark", 5, "emoji \U0001F3AE, \u00e9t\u00e9"),
    ("clip", 12, None, "no end"),
    ("mark", None, "no time"),
    ("mark", 20, "=HYPERLINK(\"http://x\",\"y\")"),
    ("mark", 21, "-1 life, 'ok'"),
])


def unguard(cell):
    return cell[1:] if cell.startswith("'") else cell


run_export(program, notes, "csv")
with open(notes.replace(".txt", " table.csv"), newline="", encoding="utf-8") as f:
    rows = list(csv.DictReader(f))
check([r["label"] for r in rows] == ["Clip 1", "Mark 1", "Clip 2", "Mark 2", "Mark 3", "Mark 4"], "rows: %r" % rows)
check(rows[3]["note"] == "'=HYPERLINK(\"http://x\",\"y\")", "guarded formula: %r" % rows[3]["note"])
check([unguard(r["note"]) for r in rows[3:5]] == ["=HYPERLINK(\"http://x\",\"y\")", "-1 life, 'ok'"],
      "guarded notes read back: %r" % rows[3:5])
check(rows[0]["note"] == 'a, "quoted" note', "quoted note: %r" % rows[0]["note"])
check(rows[1]["note"] == "emoji \U0001F3AE, \u00e9t\u00e9", "emoji note: %r" % rows[1]["note"])
check(float(rows[0]["start seconds"]) == 2.0 and float(rows[0]["end seconds"]) == 9.0, "seconds: %r" % rows[0])
check(rows[2]["end"] == "??:??:??" and rows[2]["end quality"] == "unknown", "unknown end: %r" % rows[2])
check(rows[5]["start"] == "??:??:??" and rows[5]["start seconds"] == "", "unknown time kept: %r" % rows[5])
check(all(len(r) == 10 and None not in r for r in rows), "every row has the ten columns")

# The segment list as a lossless cutter imports it: three fields, seconds.
run_export(program, notes, "segments")
with open(notes.replace(".txt", " segments.csv"), newline="", encoding="utf-8") as f:
    segments = list(csv.reader(f))
check(segments == [["2.000", "9.000", 'Clip 1: a, "quoted" note'],
                   ["5.000", "", "Mark 1: emoji \U0001F3AE, \u00e9t\u00e9"],
                   ["20.000", "", 'Mark 2: =HYPERLINK("http://x","y")'],
                   ["21.000", "", "Mark 3: -1 life, 'ok'"]], "segments, their labels unguarded: %r" % segments)
print("csv read %d rows and %d segments" % (len(rows), len(segments)))
