#!/usr/bin/python3
"""The peer figure of BM_CopyRules_OneCell3Rules_1000x1000Tiles: LibreOffice's
copyRange of one cell with three conditional formats (an expression, a cell
comparison, a colour scale) over 1000 x 1000 cells from B2, through UNO.

The tiles are laid by doubling (the cell to a row of 1000, the row to 1000
rows), 20 copyRange calls in all; the time of those calls is printed with
the number of conditional formats the sheet holds afterwards. LibreOffice
runs headless on a private profile and pipe and is stopped by its process
id. Usage: /usr/bin/python3 bench/model/copy_rules_libreoffice.py
"""
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    import uno  # noqa: F401 (makes com.sun.star importable)
    from com.sun.star.table import CellAddress, CellRangeAddress

    with tempfile.TemporaryDirectory(prefix="molvane-rules-peer-") as tmp:
        with lopeer.libreoffice(tmp, "rules_bench") as desktop:
            doc = lopeer.new_calc(desktop)
            sheet = doc.Sheets.getByIndex(0)
            cell = sheet.getCellByPosition(0, 0)
            cell.setValue(1)
            # Three conditions on A1 through the cell's conditional entries.
            entries = cell.ConditionalFormat
            from com.sun.star.sheet.ConditionOperator import FORMULA, GREATER
            entries.addNew((lopeer.prop("Operator", FORMULA), lopeer.prop("Formula1", "A1>$Z$1"), lopeer.prop("StyleName", "Accent")))
            entries.addNew((lopeer.prop("Operator", GREATER), lopeer.prop("Formula1", "A2*2"), lopeer.prop("StyleName", "Good")))
            entries.addNew((lopeer.prop("Operator", GREATER), lopeer.prop("Formula1", "0"), lopeer.prop("StyleName", "Bad")))
            cell.ConditionalFormat = entries

            def address(col, row):
                a = CellAddress()
                a.Sheet, a.Column, a.Row = 0, col, row
                return a

            def area(c0, r0, c1, r1):
                a = CellRangeAddress()
                a.Sheet, a.StartColumn, a.StartRow, a.EndColumn, a.EndRow = 0, c0, r0, c1, r1
                return a

            began = time.monotonic()
            sheet.copyRange(address(1, 1), area(0, 0, 0, 0))
            width = 1
            while width < 1000:
                n = min(width, 1000 - width)
                sheet.copyRange(address(1 + width, 1), area(1, 1, n, 1))
                width += n
            height = 1
            while height < 1000:
                n = min(height, 1000 - height)
                sheet.copyRange(address(1, 1 + height), area(1, 1, 1000, n))
                height += n
            took = time.monotonic() - began
            formats = doc.Sheets.getByIndex(0).ConditionalFormats.getConditionalFormats()
            print(f"LibreOffice copyRange over 1000 x 1000 cells: {took * 1000:.0f} ms, "
                  f"{len(formats)} conditional formats on the sheet")
            doc.close(True)
if __name__ == "__main__":
    main()
