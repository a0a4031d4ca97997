#!/usr/bin/python3
"""LibreOffice as the data tools' peer: opens the workbook argv[1] in a
headless LibreOffice on a private pipe and profile (argv[3], a folder) and
writes to argv[2] one fact a line: for the goal-seek sheet "Seek" the
input LibreOffice's seekGoal finds for each formula of column B (changing
the cell beside it in A, target in C); for the sheet "Sub", after a full
recalculation, the value of every formula cell; for the sheet "Raw", the
grand total that applySubTotals writes (sum of column B grouped by A).
LibreOffice is stopped by its process id."""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    workdir = Path(sys.argv[3])
    import uno  # noqa: F401 (makes com.sun.star importable)
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet import SubTotalColumn
    from com.sun.star.sheet.GeneralFunction import SUM

    with lopeer.libreoffice(workdir, "datatools_peer") as desktop:
        doc = lopeer.load(desktop, Path(sys.argv[1]).resolve().as_uri())
        doc.calculateAll()
        out = []
        seek = doc.Sheets.getByName("Seek")
        for row in range(0, 50):
            if seek.getCellByPosition(1, row).getFormula() == "":
                break
            target = seek.getCellByPosition(2, row).getValue()
            r = doc.seekGoal(CellAddress(seek.RangeAddress.Sheet, 1, row), CellAddress(seek.RangeAddress.Sheet, 0, row),
                             repr(target))
            out.append(f"seek {row} {r.Result!r}")
        sub = doc.Sheets.getByName("Sub")
        for row in range(0, 40):
            for col in range(0, 4):
                cell = sub.getCellByPosition(col, row)
                if cell.getFormula().startswith("="):
                    out.append(f"sub {row},{col} {cell.getValue()!r}")
        raw = doc.Sheets.getByName("Raw")
        used = raw.createCursor()
        used.gotoEndOfUsedArea(False)
        last = used.RangeAddress.EndRow
        area = raw.getCellRangeByPosition(0, 0, 1, last)
        desc = area.createSubTotalDescriptor(True)
        column = SubTotalColumn()
        column.Column, column.Function = 1, SUM
        desc.addNew((column,), 0)
        area.applySubTotals(desc, True)
        doc.calculateAll()
        for row in range(0, last + 40):
            if raw.getCellByPosition(1, row).getFormula().startswith("="):
                out.append(f"raw {row} {raw.getCellByPosition(1, row).getValue()!r}")
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")
if __name__ == "__main__":
    main()
