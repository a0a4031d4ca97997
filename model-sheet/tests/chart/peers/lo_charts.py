#!/usr/bin/python3
"""The chart tests' workbook and edits in a headless LibreOffice, as their
peer: reads a JSON list of cases from argv[1], writes one block per case to
argv[2], cases separated by "===" lines. LibreOffice runs on a private pipe
and profile (argv[3], a folder) and is stopped by its process id.

The workbook: Data with A1 Name, B1 East, C1 West, A2:A6 a..e, B2:B6 1..5,
C2:C6 10..50 and row 3 hidden; View with a chart over Data.A1:C6 (row and
column headers) and a third sheet with a chart over Data.C2:C6 without
headers. Each case: "edits", a list of ["insertRows" | "deleteRows" |
"insertCols" | "deleteCols", at, count], ["shiftDown", first col, last col,
at, count] or ["rename", name], all 0-based, applied to Data. A block has
one line per chart: "categories | label values | ...", each range in the
sheet!range form, and then per chart two lines of its series' values, with
hidden cells included and left out ("_" for an empty value).
"""
import json
import re
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def ours(rep):
    """LibreOffice's "$Data.$B$2:$B$6" as "Data!$B$2:$B$6"."""
    if not rep:
        return "-"
    m = re.match(r"^\$?('(?:[^']|'')*'|[^.]+)\.(.*)$", rep)
    if not m:
        return rep
    sheet, rest = m.group(1), m.group(2)
    rest = re.sub(r"^\$?(?:'(?:[^']|'')*'|[^.:]+)\.", "", rest) if "." in rest else rest
    rest = rest.replace(":" + sheet + ".", ":").replace(":$" + sheet + ".", ":")
    if ":" in rest:
        a, b = rest.split(":", 1)
        if a == b:
            rest = a
    return sheet + "!" + rest


def number(v):
    return "_" if v is None else "%g" % v


def chart_lines(sheet):
    refs, values = [], []
    emb = sheet.Charts.getByIndex(0).EmbeddedObject
    diag = emb.getFirstDiagram()
    cs = diag.getCoordinateSystems()[0]
    cat = cs.getAxisByDimension(0, 0).getScaleData().Categories
    parts = [ours(cat.getValues().getSourceRangeRepresentation()) if cat else "-"]
    series = [s for ct in cs.getChartTypes() for s in ct.getDataSeries()]
    for s in series:
        for ls in s.getDataSequences():
            label = ls.getLabel()
            parts.append((ours(label.getSourceRangeRepresentation()) if label else "-") + " " +
                         ours(ls.getValues().getSourceRangeRepresentation()))
    refs.append(" | ".join(parts))
    for include in (True, False):
        # The chart's own setting reaches its sequences only when they are
        # rebuilt; each sequence takes it at once.
        diag.IncludeHiddenCells = include
        row = []
        for s in series:
            for ls in s.getDataSequences():
                ls.getValues().setPropertyValue("IncludeHiddenCells", include)
                row.append(" ".join(number(v) for v in ls.getValues().getData()))
        values.append(" | ".join(row))
    return refs + values


def build(desktop):
    from com.sun.star.awt import Rectangle
    from com.sun.star.table import CellRangeAddress
    doc = lopeer.new_calc(desktop)
    sheets = doc.Sheets
    sheets.getByIndex(0).Name = "Data"
    sheets.insertNewByName("View", 1)
    sheets.insertNewByName("Sheet Chart", 2)
    data = sheets.getByName("Data")
    for col, text in enumerate(["Name", "East", "West"]):
        data.getCellByPosition(col, 0).String = text
    for i in range(5):
        data.getCellByPosition(0, i + 1).String = chr(97 + i)
        data.getCellByPosition(1, i + 1).Value = i + 1
        data.getCellByPosition(2, i + 1).Value = (i + 1) * 10
    sheets.getByName("View").getCellByPosition(0, 0).String = "Title"
    rect = Rectangle()
    rect.Width, rect.Height = 8000, 6000

    def area(c0, r0, c1, r1):
        a = CellRangeAddress()
        a.Sheet, a.StartColumn, a.StartRow, a.EndColumn, a.EndRow = 0, c0, r0, c1, r1
        return a

    sheets.getByName("View").Charts.addNewByName("View", rect, (area(0, 0, 2, 5),), True, True)
    sheets.getByName("Sheet Chart").Charts.addNewByName("Sheet", rect, (area(2, 1, 2, 5),), False, False)
    data.Rows.getByIndex(2).IsVisible = False
    return doc


def edit(doc, e):
    from com.sun.star.sheet.CellInsertMode import DOWN
    from com.sun.star.table import CellRangeAddress
    data = doc.Sheets.getByIndex(0)
    kind = e[0]
    if kind == "insertRows":
        data.Rows.insertByIndex(e[1], e[2])
    elif kind == "deleteRows":
        data.Rows.removeByIndex(e[1], e[2])
    elif kind == "insertCols":
        data.Columns.insertByIndex(e[1], e[2])
    elif kind == "deleteCols":
        data.Columns.removeByIndex(e[1], e[2])
    elif kind == "shiftDown":
        a = CellRangeAddress()
        a.Sheet, a.StartColumn, a.EndColumn, a.StartRow, a.EndRow = 0, e[1], e[2], e[3], e[3] + e[4] - 1
        data.insertCells(a, DOWN)
    elif kind == "rename":
        data.Name = e[1]


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    blocks = []
    with lopeer.libreoffice(workdir, "charts_peer") as desktop:
        for case in cases:
            doc = build(desktop)
            for e in case["edits"]:
                edit(doc, e)
            lines = []
            for name in ("View", "Sheet Chart"):
                lines += chart_lines(doc.Sheets.getByName(name))
            blocks.append("\n".join(lines))
            doc.close(True)
    Path(sys.argv[2]).write_text("\n===\n".join(blocks) + "\n")


if __name__ == "__main__":
    main()
