"""The CSV table and the segment list opened in LibreOffice Calc, headless,
with formulas evaluated on import (as a spreadsheet does when it opens a CSV
file): every cell must show its text, none may become a formula or a link.
Notes can come from chat bots, so they are the attack. The table's guarded
cells show a leading "'", which a reader removes to get the note back."""

import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

from notes_fixture import Workspace, check, run_export

program = sys.argv[1]
soffice = shutil.which("soffice")
check(soffice is not None, "soffice is missing: run scripts/install-deps.sh")

NOTES = [
    "=1+1",
    '=HYPERLINK("http://x","y")',
    "=cmd|' /C calc'!A0",
    "+1",
    "-1",
    "@SUM(1)",
    "'quoted",
    "plain = text",
]
GUARDED = ("=", "+", "-", "@", "\t", "\r", "'")

ws = Workspace()
notes = ws.write_notes("/srv/videos/rec.mkv", [("mark", 10 * i, note) for i, note in enumerate(NOTES)])
run_export(program, notes, "csv")
run_export(program, notes, "segments")
table = notes.replace(".txt", " table.csv")
segments = notes.replace(".txt", " segments.csv")

# Comma, quote, UTF-8, from line 1; token 13 turns the evaluation of formulas on.
csv_import = "CSV Text - Txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1,true"
out = ws.file("ods")
subprocess.run([soffice, "-env:UserInstallation=file://" + ws.file("profile"), "--headless", "--norestore",
                "--infilter=" + csv_import, "--convert-to", "ods", "--outdir", out, table, segments],
               capture_output=True, timeout=240, env=dict(os.environ, HOME=ws.path), check=True)

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
}


def shown(paragraph):
    """A paragraph's text as Calc shows it (spaces are <text:s text:c="n"/>)."""
    parts = [paragraph.text or ""]
    for child in paragraph:
        if child.tag == "{%s}s" % NS["text"]:
            parts.append(" " * int(child.get("{%s}c" % NS["text"], "1")))
        elif child.tag == "{%s}tab" % NS["text"]:
            parts.append("\t")
        else:
            parts.append(shown(child))
        parts.append(child.tail or "")
    return "".join(parts)


def cells(ods):
    """Rows of (what the cell shows, its formula or None, whether it holds a link)."""
    with zipfile.ZipFile(ods) as z:
        root = ET.fromstring(z.read("content.xml"))
    rows = []
    for row in root.iter("{%s}table-row" % NS["table"]):
        values = []
        for cell in row.findall("table:table-cell", NS):
            repeat = int(cell.get("{%s}number-columns-repeated" % NS["table"], "1"))
            paragraphs = cell.findall("text:p", NS)
            value = ("\n".join(shown(p) for p in paragraphs),
                     cell.get("{%s}formula" % NS["table"]),
                     cell.find(".//text:a", NS) is not None)
            values += [value] * min(repeat, 16)
        while values and values[-1] == ("", None, False):
            values.pop()
        if values:
            rows.append(values)
    return rows


def no_formula_or_link(rows, name):
    for row in rows:
        for text, formula, link in row:
            check(formula is None, "%s: a cell became the formula %r (shows %r)" % (name, formula, text))
            check(not link, "%s: a cell became a link: %r" % (name, text))


rows = cells(os.path.join(out, os.path.basename(table).replace(".csv", ".ods")))
no_formula_or_link(rows, "table")
check(rows[0][8][0] == "note", "table header: %r" % rows[0])
check(len(rows) == len(NOTES) + 1, "table rows: %r" % rows)
for note, row in zip(NOTES, rows[1:]):
    text = row[8][0]
    expected = "'" + note if note.startswith(GUARDED) else note
    check(text == expected, "table: the note %r shows %r, expected %r" % (note, text, expected))
    check((text[1:] if text.startswith("'") else text) == note, "table: %r does not read back" % text)

rows = cells(os.path.join(out, os.path.basename(segments).replace(".csv", ".ods")))
no_formula_or_link(rows, "segments")
check([row[2][0] for row in rows] == ["Mark %d: %s" % (i + 1, note) for i, note in enumerate(NOTES)],
      "segment labels as LosslessCut reads them: %r" % [row[2][0] for row in rows])
print("LibreOffice Calc shows %d notes as text in the table and the segment list" % len(NOTES))
