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
import compare_libreoffice as lo  # noqa: E402  (LibreOffice start, stop and helpers)

RUNS = 3
FULL_ROWS = 500_000
NAME = "BM_TableCalculatedColumn_500kRows/500000"


def libreoffice_ms(workdir, rows):
    proc, ctx = lo.started(workdir)
    try:
        from com.sun.star.sheet.FillDirection import TO_BOTTOM  # after uno is loaded

        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (lo.prop("Hidden", True),))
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
    finally:
        lo.stop(proc)


def our_ms(binary):
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=TableCalculatedColumn"],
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
