#!/usr/bin/python3
"""A row inserted at the top of a 500,000 x 10 table beside LibreOffice's insertCells.

Builds the block of BM_InsertTableRowsTop_500kx10_Calculated (a header row,
then 500,000 rows of numbers in nine columns and =A{n}*2 in the tenth) in a
headless LibreOffice started on a private pipe and profile (stopped by its
process id), times XCellRangeMovement.insertCells of one row down over the
block's columns at its first data row as the median of a few runs (each run
takes the row out again untimed), runs our benchmark (insertTableRows at the
first data row, the calculated column written into the new row, undo kept)
and prints both with the ratio. Not run in CI.

    bench/document/compare_libreoffice_table_rows.py build/release/bench/document/bench_document_tables [rows]
"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "sortfilter"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "lopeer"))
import compare_libreoffice as lo  # noqa: E402  (the workload's cell writing)
import lo_compare  # noqa: E402
import lopeer  # noqa: E402

RUNS = 3
FULL_ROWS = 500_000
COLS = 10
NAME = "BM_InsertTableRowsTop_500kx10_Calculated/500000"


def libreoffice_ms(workdir, rows):
    with lopeer.libreoffice(workdir, "bench_table_rows", 60, lo.SOFFICE) as desktop:
        from com.sun.star.table import CellRangeAddress  # after uno is loaded
        from com.sun.star.sheet.CellInsertMode import DOWN
        from com.sun.star.sheet.CellDeleteMode import UP
        from com.sun.star.sheet.FillDirection import TO_BOTTOM

        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        # The first two data rows written, the rest filled down inside
        # LibreOffice: the numbers go on as series (r + c), the formula moves.
        header = tuple(f"C{c + 1}" for c in range(COLS))
        first = [tuple(str(r + c) for c in range(COLS - 1)) + (f"=A{r + 1}*2",) for r in (1, 2)]
        sheet.getCellRangeByPosition(0, 0, COLS - 1, 2).setFormulaArray((header,) + tuple(first))
        sheet.getCellRangeByPosition(0, 1, COLS - 1, rows).fillAuto(TO_BOTTOM, 2)
        if sheet.getCellByPosition(COLS - 1, rows).getFormula() != f"=A{rows + 1}*2":
            raise SystemExit("LibreOffice did not fill the block")
        row = CellRangeAddress()
        row.Sheet, row.StartColumn, row.StartRow, row.EndColumn, row.EndRow = 0, 0, 1, COLS - 1, 1
        times = []
        for _ in range(RUNS):
            t = time.perf_counter()
            sheet.insertCells(row, DOWN)
            times.append(time.perf_counter() - t)
            sheet.removeRange(row, UP)
        moved = sheet.getCellByPosition(COLS - 1, 1).getFormula()
        if moved != "=A2*2":
            raise SystemExit(f"LibreOffice's first data row holds {moved!r}")
        doc.close(True)
        return statistics.median(times) * 1000


if __name__ == "__main__":
    lo_compare.main(__doc__, libreoffice_ms, "InsertTableRowsTop", NAME, FULL_ROWS)
