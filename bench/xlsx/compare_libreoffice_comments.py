"""LibreOffice beside BM_CommentsWriteAndRead_20kNotes_100kRows: a file of
20,000 notes over 100,000 row heights (the benchmark's workload, written by
openpyxl) loaded and saved as XLSX again by a headless LibreOffice through
UNO, the same work as its --convert-to xlsx, after one untimed warm-up.

    /usr/bin/python3 bench/xlsx/compare_libreoffice_comments.py build/release/bench/xlsx/bench_xlsx_comments [NOTES]

With NOTES the file holds that many notes (no ratio is printed then): at
20,000 LibreOffice 7.4 had not finished its first load and save after 9.5
CPU minutes on the shared machine, so try a few thousand first. On that
machine (load 13-17) one load and save took 9.2 s with 2,000 notes and
41.8 s with 5,000: about the square of the notes.
"""
import os
import sys
import time
from pathlib import Path

ROOT = next(p for p in Path(__file__).resolve().parents if (p / "tools/lopeer").is_dir())
sys.path.insert(0, str(ROOT / "tools/lopeer"))
sys.path.insert(0, str(ROOT / "bench/document"))
import lo_compare  # noqa: E402
import lopeer  # noqa: E402

NAME = "BM_CommentsWriteAndRead_20kNotes_100kRows"


def make_file(path, notes):
    from openpyxl import Workbook
    from openpyxl.comments import Comment
    wb = Workbook()
    ws = wb.active
    for r in range(100_000):
        ws.row_dimensions[r + 1].height = 12 + r % 7
    for i in range(notes):
        c = Comment(f"Note text {i}", f"Author {i % 50}")
        ws.cell(row=i * 5 + 1, column=i % 20 + 1).comment = c
    wb.save(path)


def libreoffice_ms(workdir, notes):
    src = os.path.join(workdir, "notes.xlsx")
    make_file(src, notes)
    with lopeer.libreoffice(workdir, "comments") as desktop:
        def round_trip(n):
            doc = lopeer.load(desktop, Path(src).as_uri())
            out = Path(workdir, f"out{n}.xlsx").as_uri()
            doc.storeToURL(out, lopeer.props(FilterName="Calc MS Excel 2007 XML"))
            doc.close(True)
        round_trip(0)
        times = []
        for n in range(1, 4):
            start = time.perf_counter()
            round_trip(n)
            times.append((time.perf_counter() - start) * 1000)
        return min(times)


if __name__ == "__main__":
    lo_compare.main(__doc__, libreoffice_ms, NAME, NAME, 20_000)
