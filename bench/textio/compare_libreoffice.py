#!/usr/bin/python3
"""Opening and exporting the 100 MB CSV side by side with LibreOffice.

Runs bench_textio's open and export benchmarks with MOLVANE_TEXTIO_CSV set,
so the benchmark writes the very file it opens, then opens that file in a
headless LibreOffice through UNO with the CSV filter (started here on a
private pipe and profile, stopped by its process id) and saves the sheet
with the CSV filter again, timing both, and prints both programs' times.
Not run in CI.

    bench/textio/compare_libreoffice.py build/release/bench/textio/bench_textio
"""
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def ours(binary, csv):
    env = dict(os.environ, MOLVANE_TEXTIO_CSV=str(csv))
    out = subprocess.run([binary, "--benchmark_filter=OpenText|ToCsv", "--benchmark_format=json"],
                         env=env, check=True, capture_output=True, text=True).stdout
    return {b["name"]: b["real_time"] / 1000.0 for b in json.loads(out)["benchmarks"]}


def theirs(csv, workdir):
    with lopeer.libreoffice(workdir, "textio_bench") as desktop:
        options = "44,34,76,1,,1033,false,false,false,false,false,-1,false"
        t0 = time.monotonic()
        doc = lopeer.load(desktop, csv.as_uri(), FilterName="Text - txt - csv (StarCalc)", FilterOptions=options)
        load = time.monotonic() - t0
        t0 = time.monotonic()
        doc.storeToURL((workdir / "export.csv").as_uri(),
                       (lopeer.prop("FilterName", "Text - txt - csv (StarCalc)"), lopeer.prop("FilterOptions", "44,34,76,1")))
        export = time.monotonic() - t0
        doc.close(True)
        return load, export
def main():
    binary = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="molvane-textio-bench-") as d:
        workdir = Path(d)
        csv = workdir / "big.csv"
        mine = ours(binary, csv)
        load, export = theirs(csv, workdir)
        print(f"file: {csv.stat().st_size / 1e6:.1f} MB, 1,000,000 x 10")
        print(f"open:   ours {mine.get('BM_OpenText_1Mx10/iterations:1', float('nan')):8.2f} s   LibreOffice {load:8.2f} s")
        print(f"export: ours {mine.get('BM_ToCsv_1Mx10/iterations:2', float('nan')):8.2f} s   LibreOffice {export:8.2f} s")


if __name__ == "__main__":
    main()
