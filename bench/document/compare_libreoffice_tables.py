#!/usr/bin/python3
"""A formula filled down a 500,000-row column beside LibreOffice's fillAuto.

Builds the workbook of BM_TableCalculatedColumn_500kRows (column A holds
1..rows below a header, B is empty) in a headless LibreOffice started on a
private pipe and profile (stopped by its process id), writes =A2*2 into B2
and times XCellSeries.fillAuto of it down to the last row as the median of
a few runs, runs our benchmark (the same formula typed into the table's
empty column, filled as its calculated column with its undo) and prints both
with the ratio. Not run in CI.

    bench/document/compare_libreoffice_tables.py build/release/bench/document/bench_document_tables [rows]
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
NAME = "BM_TableCalculatedColumn_500kRows/500000"


def libreoffice_ms(workdir, rows):
    with lopeer.libreoffice(workdir, "bench_tables", 60, lo.SOFFICE) as desktop:
        from com.sun.star.sheet.FillDirection import TO_BOTTOM  # after uno is loaded

        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        lo.put(sheet, [("Qty",)] + [(float(r),) for r in range(1, rows + 1)])
        times = []
        for _ in range(RUNS):
            sheet.getCellRangeByPosition(1, 1, 1, rows).clearContents(31)
            sheet.getCellByPosition(1, 1).setFormula("=A2*2")
            column = sheet.getCellRangeByPosition(1, 1, 1, rows)
            t = time.perf_counter()
            column.fillAuto(TO_BOTTOM, 1)
            times.append(time.perf_counter() - t)
        last = sheet.getCellByPosition(1, rows).getFormula()
        if last != f"=A{rows + 1}*2":
            raise SystemExit(f"LibreOffice filled {last!r} into the last row")
        doc.close(True)
        return statistics.median(times) * 1000


if __name__ == "__main__":
    lo_compare.main(__doc__, libreoffice_ms, "TableCalculatedColumn", NAME, FULL_ROWS)
