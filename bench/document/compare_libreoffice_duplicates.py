#!/usr/bin/python3
"""The document's removeDuplicates of 1M rows by 3 keys beside LibreOffice's
standard filter with SkipDuplicates.

Builds the sheet of BM_RemoveDuplicates_1Mx3Keys (three key columns whose
combination repeats about every other row) in a headless LibreOffice started
on a private pipe and profile (stopped by its process id), times the filter
with SkipDuplicates and no condition, its rows without repeats copied beside
the list (LibreOffice removes no rows in place), as the median of a few
runs, runs our benchmark and prints both with the ratio. Not run in CI.

    bench/document/compare_libreoffice_duplicates.py build/release/bench/document/bench_document_data_tools [rows]
"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "sortfilter"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "lopeer"))
import compare_libreoffice as lo  # noqa: E402  (mix, the cell writing)
import lo_compare  # noqa: E402
import lopeer  # noqa: E402

RUNS = 3
FULL_ROWS = 1_000_000
NAME = "BM_RemoveDuplicates_1Mx3Keys/1000000/1"  # the patch held as its reply text, as the program runs


def rows_of(rows):
    out = []
    for r in range(rows):
        k = lo.mix(r) % (rows // 2)
        out.append((f"k{k % 1000}", float(k // 1000), "Yes" if k % 2 else "no"))
    return out


def libreoffice_ms(workdir, rows):
    import uno  # noqa: F401,E402
    from com.sun.star.table import CellAddress

    proc, ctx = lopeer.start(workdir, "bench_duplicates", 60, lo.SOFFICE)
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        area = lo.put(sheet, rows_of(rows))
        times = []
        for _ in range(RUNS):
            sheet.getCellRangeByPosition(4, 0, 6, rows - 1).clearContents(1 | 2 | 4 | 16)
            desc = area.createFilterDescriptor(True)
            desc.setFilterFields(())
            desc.SkipDuplicates = True
            desc.ContainsHeader = False
            desc.CopyOutputData = True
            desc.OutputPosition = CellAddress(0, 4, 0)
            t = time.perf_counter()
            area.filter(desc)
            times.append(time.perf_counter() - t)
        doc.close(True)
        return statistics.median(times) * 1000
    finally:
        lopeer.stop(proc)


if __name__ == "__main__":
    lo_compare.main(__doc__, libreoffice_ms, "RemoveDuplicates", NAME, FULL_ROWS)
