#!/usr/bin/python3
"""LibreOffice's DataPilot timed on the records of bench_pivot_compute's
first table (Region 10 x Product 1,000 on rows, Year 3 on columns, sum of
Sales over a million records), side by side with this program's figure in
one run.

    /usr/bin/python3 bench/pivot/lo_datapilot_timing.py [path/to/bench_pivot_compute] [records]

The records come from the same 64-bit linear congruential generator as the
benchmark's. The table is made with insertNewByName and then refreshed;
both are timed. LibreOffice runs on a private pipe and profile in a
temporary folder and is stopped by its process id. With the benchmark's
path, that benchmark's first case runs afterwards and both figures are
printed together, without a ratio: LibreOffice's create and refresh read
the source, build the cache and write the cells, where the benchmark
computes the table from a cache already built. The ratio of the same work,
a refresh from the source to the written table on both sides, is
lo_source_refresh_timing.py's.
"""
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

MASK = (1 << 64) - 1


def records(n):
    x = 98

    def rng():
        nonlocal x
        x = (x * 6364136223846793005 + 1442695040888963407) & MASK
        return x >> 33

    for r in range(n):
        region, product, year, month, cents = rng() % 10, rng() % 1000, rng() % 3, rng() % 40, rng() % 1000000
        yield (f"Region {region}", f"Product {product}", f"Customer {r % 48000}", 2020.0 + year, float(month),
               cents / 100.0)


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else None
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    import uno  # noqa: F401  (makes the com.sun.star modules importable)
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet.DataPilotFieldOrientation import ROW, COLUMN, DATA
    from com.sun.star.sheet.GeneralFunction import SUM

    with tempfile.TemporaryDirectory(prefix="molvane-lo-pivot-") as work:
        with lopeer.libreoffice(Path(work), "pivot_timing") as desktop:
            doc = lopeer.new_calc(desktop)
            sheet = doc.Sheets.getByIndex(0)
            sheet.getCellRangeByPosition(0, 0, 5, 0).setDataArray(
                (("Region", "Product", "Customer", "Year", "Month", "Sales"),))
            chunk, row = [], 1
            t0 = time.perf_counter()
            for rec in records(n):
                chunk.append(rec)
                if len(chunk) == 50_000:
                    sheet.getCellRangeByPosition(0, row, 5, row + len(chunk) - 1).setDataArray(tuple(chunk))
                    row += len(chunk)
                    chunk = []
            if chunk:
                sheet.getCellRangeByPosition(0, row, 5, row + len(chunk) - 1).setDataArray(tuple(chunk))
            fill = time.perf_counter() - t0

            tables = sheet.getDataPilotTables()
            desc = tables.createDataPilotDescriptor()
            desc.setSourceRange(CellRangeAddress(0, 0, 0, 5, n))
            fields = desc.getDataPilotFields()
            fields.getByIndex(0).Orientation = ROW
            fields.getByIndex(1).Orientation = ROW
            fields.getByIndex(3).Orientation = COLUMN
            data = fields.getByIndex(5)
            data.Orientation = DATA
            data.Function = SUM
            t0 = time.perf_counter()
            tables.insertNewByName("P", CellAddress(0, 8, 0), desc)
            create = time.perf_counter() - t0
            t0 = time.perf_counter()
            tables.getByName("P").refresh()
            refresh = time.perf_counter() - t0
            doc.close(True)
    print(f"LibreOffice DataPilot, {n} records: fill {fill:.2f} s, create {create:.2f} s, refresh {refresh:.2f} s")
    if bench:
        # Repetitions rather than a fixed iteration count: older benchmark
        # libraries refuse "--benchmark_min_time=1x".
        out = subprocess.run([bench, "--benchmark_filter=Region10xProduct1000xYear3", "--benchmark_repetitions=3",
                              "--benchmark_report_aggregates_only=true"],
                             capture_output=True, text=True, check=False)
        line = next((l for l in out.stdout.splitlines() if "Region10xProduct1000xYear3_median" in l),
                    out.stdout.strip() or out.stderr.strip())
        print("this program:", line)
        print("(the compute from a built cache, not the same work as LibreOffice's create or refresh: "
              "no ratio; lo_source_refresh_timing.py gives the refresh against the refresh)")


if __name__ == "__main__":
    main()
