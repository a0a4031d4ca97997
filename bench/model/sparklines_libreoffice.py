#!/usr/bin/python3
"""The peer figure of BM_Load_50000Sparklines: LibreOffice's UNO load of the
same workbook (bench_sparklines make OUT.xlsx writes it), timed around
loadComponentFromURL.

LibreOffice runs headless on a private profile and pipe and is stopped by
its process id. Usage:
  /usr/bin/python3 bench/model/sparklines_libreoffice.py BOOK.xlsx [ROUNDS]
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
    with tempfile.TemporaryDirectory(prefix="molvane-sparklines-peer-") as tmp:
        with lopeer.libreoffice(tmp, "sparklines_bench") as desktop:
            for _ in range(rounds):
                start = time.monotonic()
                doc = lopeer.load(desktop, book.as_uri())
                took = time.monotonic() - start
                print(f"LibreOffice load {took * 1000:.0f} ms")
                doc.close(True)


if __name__ == "__main__":
    main()
