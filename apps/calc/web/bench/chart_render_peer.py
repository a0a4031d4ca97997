"""Peer figure for bench/chart_render.mjs (not part of the tests): how long
LibreOffice's `--convert-to pdf` takes for an xlsx holding a line chart of
100,000 points, minus the same workbook without the chart, so that what is
left is LibreOffice laying out and drawing the chart.

    /usr/bin/python3 bench/chart_render_peer.py

Each conversion runs in a fresh headless LibreOffice with a private profile
(warmed once before timing); the figure is the median of three runs.
"""
import shutil
import statistics
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

POINTS = 100_000


def make_books(work: Path):
    from openpyxl import Workbook
    from openpyxl.chart import LineChart, Reference

    paths = []
    for with_chart in (False, True):
        wb = Workbook()
        ws = wb.active
        v = 500.0
        for i in range(POINTS):
            v += ((i * 7919) % 13) - 6
            ws.append([i + 1, round(v, 2)])
        if with_chart:
            chart = LineChart()
            chart.title = "100,000 points"
            chart.width, chart.height = 25.4, 15.9  # 960 x 600 px
            chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=POINTS), titles_from_data=False)
            chart.set_categories(Reference(ws, min_col=1, min_row=1, max_row=POINTS))
            chart.series[0].marker.symbol = "none"
            ws.add_chart(chart, "D2")
        p = work / ("with_chart.xlsx" if with_chart else "without_chart.xlsx")
        wb.save(p)
        paths.append(p)
    return paths


def convert(book: Path, work: Path) -> float:
    out = work / "out"
    out.mkdir(exist_ok=True)
    took = lopeer.convert(book, "pdf", out, work / "profile")
    if not (out / (book.stem + ".pdf")).exists():
        raise SystemExit(f"no pdf for {book.name}")
    return took


def main():
    if not shutil.which("soffice"):
        raise SystemExit("soffice is not on PATH")
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        without, with_chart = make_books(work)
        convert(without, work)  # first start builds the profile
        times = {}
        for book in (without, with_chart):
            times[book.stem] = statistics.median(convert(book, work) for _ in range(3))
        diff = (times["with_chart"] - times["without_chart"]) * 1000
        print(f"PEER_LibreOfficePdf/line_{POINTS}pts chart={diff:.0f}ms "
              f"(with {times['with_chart']:.2f}s, without {times['without_chart']:.2f}s)")


if __name__ == "__main__":
    sys.exit(main())
