#!/usr/bin/python3
"""LibreOffice as the formula tools' peer: opens the workbook argv[1] in a
headless LibreOffice on a private pipe and profile (argv[3], a folder) and
writes to argv[2] one line per query over the first sheet, "name: r,c r,c ..."
with the cells (0-based, sorted) of the ranges the query answers:
XCellRangesQuery's content, empty, row and column difference and visible
cells over argv[4] (a range such as A1:F9, the active cell its top-left),
and XFormulaQuery's precedents and dependents of argv[5] (a cell), direct
and at all levels. LibreOffice is stopped by its process id."""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

VALUE, DATETIME, STRING, FORMULA = 1, 2, 4, 16


def cells_of(ranges):
    out = set()
    for a in ranges.getRangeAddresses():
        for r in range(a.StartRow, a.EndRow + 1):
            for c in range(a.StartColumn, a.EndColumn + 1):
                out.add((r, c))
    return " ".join(f"{r},{c}" for r, c in sorted(out))


def main():
    workdir = Path(sys.argv[3])
    with lopeer.libreoffice(workdir, "tools_peer") as desktop:
        doc = lopeer.load(desktop, Path(sys.argv[1]).resolve().as_uri())
        sheet = doc.Sheets.getByIndex(0)
        area = sheet.getCellRangeByName(sys.argv[4])
        active = area.getCellByPosition(0, 0).getCellAddress()
        cell = sheet.getCellRangeByName(sys.argv[5])
        out = [
            "constants: " + cells_of(area.queryContentCells(VALUE | DATETIME | STRING)),
            "formulas: " + cells_of(area.queryContentCells(FORMULA)),
            "blanks: " + cells_of(area.queryEmptyCells()),
            "rowDifferences: " + cells_of(area.queryRowDifferences(active)),
            "columnDifferences: " + cells_of(area.queryColumnDifferences(active)),
            "visibleCellsOnly: " + cells_of(area.queryVisibleCells()),
            "precedents: " + cells_of(cell.queryPrecedents(False)),
            "precedentsAll: " + cells_of(cell.queryPrecedents(True)),
            "dependents: " + cells_of(cell.queryDependents(False)),
            "dependentsAll: " + cells_of(cell.queryDependents(True)),
        ]
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")
if __name__ == "__main__":
    main()
