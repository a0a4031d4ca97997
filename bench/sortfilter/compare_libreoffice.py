#!/usr/bin/python3
"""Sorting and filtering side by side with LibreOffice.

Builds the workbooks of bench_sortfilter's sort and filter workloads in a
headless LibreOffice (started here on a private pipe and profile, stopped by
its process id), times an XSortable sort by two keys and a filter descriptor
(a values condition of 1,000 entries and a wildcard condition) as the median
of a few runs, runs the same benchmarks of ours and prints both times with
the ratio. Not run in CI.

    bench/sortfilter/compare_libreoffice.py build/release/bench/sortfilter/bench_sortfilter [rows]

The workbooks have as many rows as ours (1,000,000) unless `rows` says
fewer; LibreOffice then times a smaller workload than ours, and the ratio
is printed as "-".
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

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

SOFFICE = "/usr/lib/libreoffice/program/soffice"
RUNS = 3
FULL_ROWS = 1_000_000


def mix(x):
    x &= 0xFFFFFFFF
    x ^= x >> 16
    x = (x * 0x7FEB352D) & 0xFFFFFFFF
    x ^= x >> 15
    x = (x * 0x846CA68B) & 0xFFFFFFFF
    return x ^ (x >> 16)


def sort_rows(rows):
    return [tuple([f"k{mix(r) % 1000}"] + [float(mix(r * 5 + c) % 100000) for c in range(1, 5)])
            for r in range(rows)]


def filter_rows(rows):
    return [(f"item{mix(r) % 5000}", f"code-{mix(r + 1) % 5000}") for r in range(rows)]


def put(sheet, data):
    cols = len(data[0])
    area = sheet.getCellRangeByPosition(0, 0, cols - 1, len(data) - 1)
    area.setDataArray(tuple(data))
    return area


def libreoffice_times(workdir, rows):
    import uno  # noqa: E402
    from com.sun.star.table import TableSortField
    from com.sun.star.sheet import TableFilterField3, FilterFieldValue
    from com.sun.star.sheet.FilterOperator2 import EQUAL

    proc, ctx = lopeer.start(workdir, "bench_sortfilter", 60, SOFFICE)
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        out = {}

        doc = lopeer.new_calc(desktop)
        area = put(doc.Sheets.getByIndex(0), sort_rows(rows))
        times = []
        for k in range(RUNS):
            first, second = TableSortField(), TableSortField()
            first.Field, first.IsAscending = 0, k % 2 == 0
            second.Field, second.IsAscending = 1, k % 2 == 1
            desc = (lopeer.prop("SortFields", uno.Any("[]com.sun.star.table.TableSortField", (first, second))),
                    lopeer.prop("ContainsHeader", False))
            t = time.perf_counter()
            area.sort(desc)
            times.append(time.perf_counter() - t)
        out["BM_SortRange_1Mx5_2Keys"] = statistics.median(times) * 1000
        doc.close(True)

        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        area = put(sheet, filter_rows(rows))
        times = []
        for k in range(RUNS):
            desc = area.createFilterDescriptor(True)
            values = []
            for i in range(1000):
                v = FilterFieldValue()
                v.IsNumeric, v.StringValue = False, f"ITEM{i * 3}"
                values.append(v)
            by_values = TableFilterField3()
            by_values.Field, by_values.Operator = 0, EQUAL
            by_values.Values = tuple(values)
            fields = [by_values]
            if k % 2 == 0:
                wildcard = TableFilterField3()
                wildcard.Field, wildcard.Operator = 1, EQUAL
                v = FilterFieldValue()
                v.IsNumeric, v.StringValue = False, "*-1?7*"
                wildcard.Values = (v,)
                fields.append(wildcard)
            desc.setFilterFields3(tuple(fields))
            desc.UseRegularExpressions = False
            try:
                desc.setPropertyValue("UseWildcards", True)
            except Exception:
                pass
            t = time.perf_counter()
            area.filter(desc)
            times.append(time.perf_counter() - t)
        out["BM_ApplyFilter_1M_Values1k_Wildcard"] = statistics.median(times) * 1000
        doc.close(True)
        return out
    finally:
        lopeer.stop(proc)


def our_times(binary):
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_filter=SortRange|ApplyFilter"],
                         capture_output=True, text=True, check=True)
    out = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        scale = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        out[re.sub(r"/iterations:\d+$", "", b["run_name"])] = b["real_time"] * scale
    return out


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else FULL_ROWS
    ours = our_times(sys.argv[1])
    with tempfile.TemporaryDirectory() as workdir:
        theirs = libreoffice_times(workdir, rows)
    print(f"{'workload':42} {'LibreOffice ms':>15} {'ours ms':>10} {'ratio':>8}")
    for name in ("BM_SortRange_1Mx5_2Keys", "BM_ApplyFilter_1M_Values1k_Wildcard"):
        lo, me = theirs.get(name), ours.get(name)
        ratio = f"{lo / me:7.1f}x" if lo and me and rows == FULL_ROWS else "-"
        print(f"{name:42} {lo or 0:15.1f} {me or 0:10.1f} {ratio:>8}")


if __name__ == "__main__":
    main()
