#!/usr/bin/python3
"""The invalid-data circles of a headless LibreOffice, as the peer of the
invalid-cell listing: reads a fixture from argv[1] and writes the circled
cells to argv[2], one "row col" line each (0-based, sorted).

The fixture: {"cells": [[row, col, value], ...] (numbers as numbers, texts
as strings), "validations": [{"sqref": "A1:A9", "type": "whole",
"operator": "between", "formula1": "1", "formula2": "10"}, ...]}. openpyxl
writes the workbook, LibreOffice opens it, XSheetAuditing.showInvalid()
draws its circles and each circle's centre names its cell. LibreOffice runs
on a private pipe and profile (argv[3], a folder) and is stopped by its
process id.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def write_fixture(fixture, path):
    from openpyxl import Workbook
    from openpyxl.worksheet.datavalidation import DataValidation
    wb = Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    for row, col, value in fixture["cells"]:
        ws.cell(row=row + 1, column=col + 1, value=value)
    for v in fixture["validations"]:
        dv = DataValidation(type=v["type"], operator=v.get("operator"), formula1=v.get("formula1"),
                            formula2=v.get("formula2"), allow_blank=True, showErrorMessage=True)
        dv.add(v["sqref"])
        ws.add_data_validation(dv)
    wb.save(path)


def main():
    fixture = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    with lopeer.libreoffice(workdir, "invalid_peer") as desktop:
        src = workdir / "invalid.xlsx"
        write_fixture(fixture, src)
        doc = lopeer.load(desktop, src.as_uri())
        sheet = doc.Sheets.getByIndex(0)
        doc.calculateAll()
        sheet.showInvalid()
        rows = max(r for r, _, _ in fixture["cells"]) + 2
        cols = max(c for _, c, _ in fixture["cells"]) + 2
        boxes = []
        for r in range(rows):
            for c in range(cols):
                cell = sheet.getCellByPosition(c, r)
                p, s = cell.Position, cell.Size
                boxes.append((r, c, p.X, p.Y, p.X + s.Width, p.Y + s.Height))
        found = set()
        page = sheet.DrawPage
        for i in range(page.Count):
            shape = page.getByIndex(i)
            p, s = shape.Position, shape.Size
            cx, cy = p.X + s.Width / 2, p.Y + s.Height / 2
            for r, c, x0, y0, x1, y1 in boxes:
                if x0 <= cx < x1 and y0 <= cy < y1:
                    found.add((r, c))
        doc.close(True)
        Path(sys.argv[2]).write_text("".join(f"{r} {c}\n" for r, c in sorted(found)))
if __name__ == "__main__":
    main()
