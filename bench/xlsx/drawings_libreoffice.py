#!/usr/bin/python3
"""The peer figure of BM_Load_1000Charts_50Sheets: LibreOffice's UNO load of
the same workbook (bench_xlsx_drawings make OUT.xlsx writes it), timed around
loadComponentFromURL, with the number of charts it found.

LibreOffice runs headless on a private profile and pipe and is stopped by
its process id. Usage:
  /usr/bin/python3 bench/xlsx/drawings_libreoffice.py BOOK.xlsx [ROUNDS]
"""
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    book = Path(sys.argv[1]).resolve()
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    with tempfile.TemporaryDirectory(prefix="molvane-drawings-peer-") as tmp:
        with lopeer.libreoffice(tmp, "drawings_bench") as desktop:
            for _ in range(rounds):
                start = time.monotonic()
                doc = lopeer.load(desktop, book.as_uri())
                took = time.monotonic() - start
                sheets = doc.getSheets()
                charts = sum(sheets.getByIndex(i).getCharts().getCount() for i in range(sheets.getCount()))
                print(f"LibreOffice load {took * 1000:.0f} ms, {charts} charts")
                doc.close(True)


if __name__ == "__main__":
    main()
