#!/usr/bin/python3
"""The document's sortRange of 1M x 3 by one key beside LibreOffice's XSortable.

Ours is the sort as the program runs it: the request through the protocol,
the sort and its whole reply text (BM_SortRange_1Mx3_OneKey_Protocol/1).

Builds the workbook of BM_SortRange_1Mx3_OneKey_EndToEnd (column A a shuffled
key, B a text, C a number) in a headless LibreOffice started on a private
pipe and profile (stopped by its process id), times XSortable.sort by column
A as the median of a few runs, runs our benchmark and prints both with the
ratio. Not run in CI.

    bench/document/compare_libreoffice_sort.py build/release/bench/document/bench_document_sort_filter [rows]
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
NAME = "BM_SortRange_1Mx3_OneKey_Protocol/1000000/1"


def rows_of(rows):
    return [(float(lo.mix(r) % 1_000_000), f"t{lo.mix(r + 7) % 5000}", float(r)) for r in range(rows)]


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
