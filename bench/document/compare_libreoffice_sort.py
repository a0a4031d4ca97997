#!/usr/bin/python3
"""The document's sortRange of 1M x 3 by one key beside LibreOffice's XSortable.

Builds the workbook of BM_SortRange_1Mx3_OneKey_EndToEnd (column A a shuffled
key, B a text, C a number) in a headless LibreOffice started on a private
pipe and profile (stopped by its process id), times XSortable.sort by column
A as the median of a few runs, runs our benchmark and prints both with the
ratio. Not run in CI.

    bench/document/compare_libreoffice_sort.py build/release/bench/document/bench_document_sort_filter [rows]
"""
import json
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "sortfilter"))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "lopeer"))
import compare_libreoffice as lo  # noqa: E402  (the workload's rows and cell writing)
import lopeer  # noqa: E402

RUNS = 3
FULL_ROWS = 1_000_000
NAME = "BM_SortRange_1Mx3_OneKey_EndToEnd/1000000"


def rows_of(rows):
    return [(float(lo.mix(r) % 1_000_000), f"t{lo.mix(r + 7) % 5000}", float(r)) for r in range(rows)]


def libreoffice_ms(workdir, rows):
    import uno  # noqa: E402
    from com.sun.star.table import TableSortField

    proc, ctx = lopeer.start(workdir, "bench_sort", 60, lo.SOFFICE)
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (lopeer.prop("Hidden", True),))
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


def our_ms(binary):
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=SortRange"],
                         capture_output=True, text=True, check=True)
    for b in json.loads(run.stdout)["benchmarks"]:
        if re.sub(r"/iterations:\d+$", "", b["run_name"]) == NAME:
            return b["real_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
    return None


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else FULL_ROWS
    ours = our_ms(sys.argv[1])
    with tempfile.TemporaryDirectory() as workdir:
        theirs = libreoffice_ms(workdir, rows)
    ratio = f"{theirs / ours:7.1f}x" if ours and rows == FULL_ROWS else "-"
    print(f"{'workload':45} {'LibreOffice ms':>15} {'ours ms':>10} {'ratio':>8}")
    print(f"{NAME:45} {theirs:15.1f} {ours or 0:10.1f} {ratio:>8}")


if __name__ == "__main__":
    main()
