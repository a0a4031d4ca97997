#!/usr/bin/python3
"""LibreOffice's DataPilot refresh timed on the records of bench_pivot_source
(999,999 records of Region, Product, Date and Sales under a header row, two
pivot tables on them: Region by years of Date and Product by months of
Date, Sum of Sales), side by side with this program's refresh of the same
cache in one run.

    /usr/bin/python3 bench/pivot/lo_source_refresh_timing.py [path/to/bench_pivot_source] [records]

The records come from the same 64-bit linear congruential generator as the
benchmark's. Both tables are made with insertNewByName, Date grouped with
createDateGroup (where this LibreOffice refuses a grouping, the table is
timed without it and the script says so), and then one table is refreshed
through XDataPilotTable::refresh, which re-reads the source shared by both.
LibreOffice runs on a private pipe and profile in a temporary folder and is
stopped by its process id.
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

    for _ in range(n):
        region, product, day, cents = rng() % 10, rng() % 1000, rng() % 1096, rng() % 1000000
        yield (f"Region {region}", f"Product {product}", 45000.0 + day, cents / 100.0)


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 and sys.argv[1] else None
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 999_999
    import uno  # noqa: F401  (makes the com.sun.star modules importable)
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet.DataPilotFieldOrientation import ROW, COLUMN, DATA
    from com.sun.star.sheet.GeneralFunction import SUM
    from com.sun.star.sheet import DataPilotFieldGroupInfo
    from com.sun.star.sheet.DataPilotFieldGroupBy import MONTHS, YEARS

    notes = []
    with tempfile.TemporaryDirectory(prefix="molvane-lo-pivot-source-") as work:
        with lopeer.libreoffice(Path(work), "pivot_source") as desktop:
            doc = lopeer.new_calc(desktop)
            sheet = doc.Sheets.getByIndex(0)
            sheet.getCellRangeByPosition(0, 0, 3, 0).setDataArray((("Region", "Product", "Date", "Sales"),))
            chunk, row = [], 1
            t0 = time.perf_counter()
            for rec in records(n):
                chunk.append(rec)
                if len(chunk) == 50_000:
                    sheet.getCellRangeByPosition(0, row, 3, row + len(chunk) - 1).setDataArray(tuple(chunk))
                    row += len(chunk)
                    chunk = []
            if chunk:
                sheet.getCellRangeByPosition(0, row, 3, row + len(chunk) - 1).setDataArray(tuple(chunk))
            fill = time.perf_counter() - t0

            tables = sheet.getDataPilotTables()

            def make(name, row_field, column, by):
                desc = tables.createDataPilotDescriptor()
                desc.setSourceRange(CellRangeAddress(0, 0, 0, 3, n))
                fields = desc.getDataPilotFields()
                fields.getByIndex(row_field).Orientation = ROW
                fields.getByIndex(2).Orientation = COLUMN
                data = fields.getByIndex(3)
                data.Orientation = DATA
                data.Function = SUM
                tables.insertNewByName(name, CellAddress(0, column, 0), desc)
                try:
                    date = tables.getByName(name).getDataPilotFields().getByName("Date")
                    info = DataPilotFieldGroupInfo()
                    info.HasDateValues = True
                    info.HasAutoStart = True
                    info.HasAutoEnd = True
                    info.GroupBy = by
                    date.createDateGroup(info)
                except Exception as e:  # noqa: BLE001  (timed without the grouping)
                    notes.append(f"{name}: no date grouping ({type(e).__name__})")

            t0 = time.perf_counter()
            make("P1", 0, 5, YEARS)
            make("P2", 1, 10, MONTHS)
            create = time.perf_counter() - t0
            t0 = time.perf_counter()
            tables.getByName("P1").refresh()
            refresh = time.perf_counter() - t0
            doc.close(True)
    print(f"LibreOffice DataPilot, {n} records: fill {fill:.2f} s, create both {create:.2f} s, "
          f"refresh {refresh:.2f} s")
    for note in notes:
        print("note:", note)
    if bench:
        out = subprocess.run([bench, "--benchmark_filter=RefreshCache_1MRecords_TwoTables",
                              "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                             capture_output=True, text=True, check=False)
        line = next((l for l in out.stdout.splitlines() if "TwoTables" in l and "_median" in l),
                    out.stdout.strip() or out.stderr.strip())
        print("this program:", line)
        fields = line.split()
        if len(fields) > 2 and fields[2] == "ms":
            ours = float(fields[1]) / 1000
            print(f"LibreOffice / this program: refresh {refresh / ours:.1f}x")


if __name__ == "__main__":
    main()
