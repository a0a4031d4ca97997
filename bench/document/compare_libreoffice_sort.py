#!/usr/bin/python3
"""The document's sortRange of 1M x 3 by one key beside LibreOffice's XSortable.

Ours is the sort as the program runs it: the request through the protocol,
the sort and its whole reply text (BM_SortRange_1Mx3_OneKey_Protocol/1).

Builds the workbook of BM_SortRange_1Mx3_OneKey_EndToEnd (column A a shuffled
key, B a text, C a number) in a headless LibreOffice started on a private
pipe and profile (stopped by its process id), times XSortable.sort by column
A as the median of a few runs, runs our benchmark and prints both with the
ratio. Not run in CI.

--formulas=1 puts =1+1 in K1 on both sides; --formulas=2 makes every
hundredth row's C a formula of its own row's A (moved with its row) and
puts =SUM(C1:C<rows>) in K1 and =A1*2 in K2: both sides sort, move and
recalculate the same formulas (ours /1000000/1/1 and /1000000/1/2).

    bench/document/compare_libreoffice_sort.py build/release/bench/document/bench_document_sort_filter [rows] [--formulas=N]
"""
import statistics
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "sortfilter"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "lopeer"))
import compare_libreoffice as lo  # noqa: E402  (the workload's rows and cell writing)
import lo_compare  # noqa: E402
import lopeer  # noqa: E402

RUNS = 3
FULL_ROWS = 1_000_000
FORMULAS = next((int(a.split("=", 1)[1]) for a in sys.argv if a.startswith("--formulas=")), 0)
sys.argv = [a for a in sys.argv if not a.startswith("--formulas=")]
NAME = f"BM_SortRange_1Mx3_OneKey_Protocol/1000000/1/{FORMULAS}"


def rows_of(rows):
    return [(float(lo.mix(r) % 1_000_000), f"t{lo.mix(r + 7) % 5000}", float(r)) for r in range(rows)]


def put_formulas(sheet, rows):
    """The formulas of sort_book's BookFormulas for FORMULAS."""
    if FORMULAS == 1:
        sheet.getCellByPosition(10, 0).setFormula("=1+1")
    elif FORMULAS == 2:
        for r in range(0, rows, 100):
            sheet.getCellByPosition(2, r).setFormula(f"=A{r + 1}*2")
        sheet.getCellByPosition(10, 0).setFormula(f"=SUM(C1:C{rows})")
        sheet.getCellByPosition(10, 1).setFormula("=A1*2")


def libreoffice_ms(workdir, rows):
    import uno  # noqa: E402
    from com.sun.star.table import TableSortField

    proc, ctx = lopeer.start(workdir, "bench_sort", 60, lo.SOFFICE)
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = lopeer.new_calc(desktop)
        data = rows_of(rows)
        times = []
        for k in range(RUNS):
            area = lo.put(doc.Sheets.getByIndex(0), data)
            put_formulas(doc.Sheets.getByIndex(0), rows)
            key = TableSortField()
            key.Field, key.IsAscending = 0, True
            desc = (lopeer.prop("SortFields", uno.Any("[]com.sun.star.table.TableSortField", (key,))),
                    lopeer.prop("ContainsHeader", False))
            t = time.perf_counter()
            area.sort(desc)
            times.append(time.perf_counter() - t)
        doc.close(True)
        return statistics.median(times) * 1000
    finally:
        lopeer.stop(proc)


if __name__ == "__main__":
    lo_compare.main(__doc__, libreoffice_ms, "SortRange_1Mx3_OneKey_Protocol", NAME, FULL_ROWS)
