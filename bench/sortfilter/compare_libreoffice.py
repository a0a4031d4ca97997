#!/usr/bin/python3
"""Sorting and filtering side by side with LibreOffice.

Builds the workbooks of bench_sortfilter's sort and filter workloads in a
headless LibreOffice (started here on a private pipe and profile, stopped by
its process id), times an XSortable sort by two keys and a values filter of
1,000 entries (two lists taken in turn, so rows change) as the median of a
few runs, runs the same benchmarks of ours and prints both times with the
ratio. Not run in CI.

Each filter's visible rows in LibreOffice are counted and checked against
the rows the list selects (worked out here from the same data), so a filter
that LibreOffice reads differently stops the run instead of timing the wrong
work. What it takes to be read as meant:
- each value says it is a text through its `FilterType` (STRING):
  LibreOffice reads that field, not the older `IsNumeric`, and a value left
  at the default NUMERIC matches no text;
- the filter is a database range's, applied by its refresh(): a cell
  range's own filter() keeps only the first value of a list.
Our wildcard workload (`BM_ApplyFilter_1M_Values1k_Wildcard`) has no
counterpart: the descriptor of LibreOffice 7.4 offers no wildcards, and with
regular expressions on it again keeps only a list's first value. Its figure
is printed beside ours without a ratio.

LibreOffice's refresh hides the rows of its document. Our workbook's filter
(`BM_ApplyFilter_1M_Values1k`) is only a part of that work, so the filter's
ratio is taken against the same filter chosen through the protocol
(`BM_SetFilterColumn_1M_Values1k_Protocol` of bench_document_sort_filter,
beside bench_sortfilter in the build: the request through the document to
the whole reply with the rows hidden and shown); the workbook's figure is
printed without a ratio.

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


def filter_values(k):
    """The k-th of the two lists the values filter alternates."""
    return [f"ITEM{i * 3 + k}" for i in range(1000)]


def expected_visible(data, values):
    """The data rows (the first row is the header) the values filter keeps,
    compared without case."""
    wanted = {v.lower() for v in values}
    return sum(1 for a, _ in data[1:] if a.lower() in wanted)


def visible_rows(area):
    """The rows of the area a filter left visible, the header among them."""
    return sum(r.EndRow - r.StartRow + 1 for r in area.queryVisibleCells().getRangeAddresses())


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
    from com.sun.star.sheet.FilterFieldType import STRING

    def text_value(text):
        v = FilterFieldValue()
        v.IsNumeric, v.FilterType, v.StringValue = False, STRING, text
        return v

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
        data = filter_rows(rows)
        area = put(sheet, data)
        # A database range over the rows: its filter keeps every value of a
        # list (a cell range's own filter() keeps only the first).
        doc.DatabaseRanges.addNewByName("bench", area.RangeAddress)
        db = doc.DatabaseRanges.getByName("bench")
        times = []
        for k in range(RUNS):
            values = filter_values(k % 2)
            desc = db.getFilterDescriptor()
            desc.ContainsHeader = True
            by_values = TableFilterField3()
            by_values.Field, by_values.Operator = 0, EQUAL
            by_values.Values = tuple(text_value(v) for v in values)
            desc.setFilterFields3((by_values,))
            t = time.perf_counter()
            db.refresh()
            times.append(time.perf_counter() - t)
            shown, want = visible_rows(area) - 1, expected_visible(data, values)
            if shown != want:
                raise SystemExit(f"LibreOffice's filter (run {k + 1}) left {shown:,} rows visible where "
                                 f"{want:,} are expected: its figure would time other work")
            out.setdefault("visible", []).append(shown)
        out["BM_ApplyFilter_1M_Values1k"] = statistics.median(times) * 1000
        doc.close(True)
        return out
    finally:
        lopeer.stop(proc)


def our_times(binary, pattern="SortRange|ApplyFilter"):
    run = subprocess.run([binary, "--benchmark_format=json", f"--benchmark_filter={pattern}"],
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
    document = Path(sys.argv[1]).resolve().parent.parent / "document" / "bench_document_sort_filter"
    if not document.exists():
        raise SystemExit(f"{document} is missing: build bench_document_sort_filter too")
    protocol = our_times(str(document), "SetFilterColumn_1M_Values1k_Protocol")
    ours["BM_SetFilterColumn_1M_Values1k_Protocol"] = protocol["BM_SetFilterColumn_1M_Values1k_Protocol/1000000"]
    with tempfile.TemporaryDirectory() as workdir:
        theirs = libreoffice_times(workdir, rows)
    print("visible rows in LibreOffice's filter runs (checked): "
          + ", ".join(f"{n:,}" for n in theirs.pop("visible", [])))
    theirs["BM_SetFilterColumn_1M_Values1k_Protocol"] = theirs.pop("BM_ApplyFilter_1M_Values1k", None)
    print(f"{'workload':42} {'LibreOffice ms':>15} {'ours ms':>10} {'ratio':>8}")
    for name in ("BM_SortRange_1Mx5_2Keys", "BM_SetFilterColumn_1M_Values1k_Protocol", "BM_ApplyFilter_1M_Values1k",
                 "BM_ApplyFilter_1M_Values1k_Wildcard"):
        lo, me = theirs.get(name), ours.get(name)
        ratio = f"{lo / me:7.1f}x" if lo and me and rows == FULL_ROWS else "-"
        lo_text = f"{lo:15.1f}" if lo else f"{'-':>15}"
        print(f"{name:42} {lo_text} {me or 0:10.1f} {ratio:>8}")


if __name__ == "__main__":
    main()
