#!/usr/bin/python3
"""Time from a later launch of the program to the new window showing its
file's first cells, on a 10,000-cell workbook (1,000 rows x 10 columns).

Run under a virtual display and a private session bus:

    xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \
        /usr/bin/python3 bench/shell/second_launch.py --program build/release/apps/calc/shell/molvane-calc

The running program starts once; each round makes a fresh copy of the file
and launches the program again with it from another folder. The clock stops
when a window titled with the copy's name shows something in A1. The first
round opens in the empty first window and is not counted. Aim: 400 ms.
"""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "apps", "calc", "shell", "tests", "program"))
import openpyxl  # noqa: E402
import program_test as pt  # noqa: E402

AIM_MS = 400


def workbook(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, 1001):
        ws.append([r * 10 + c for c in range(10)])
    wb.save(path)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--rounds", type=int, default=6)
    a = p.parse_args()
    artifacts = tempfile.mkdtemp(prefix="second-launch-")
    h = pt.Harness(os.path.abspath(a.program), artifacts, "bench")
    times = []
    try:
        h.start()
        h.until(lambda: h.title().startswith("Untitled"), "the page's title", pt.WINDOW_TIMEOUT)
        folder = os.path.join(h.home, "files")
        os.makedirs(folder)
        source = os.path.join(folder, "source.xlsx")
        workbook(source)
        for i in range(a.rounds + 1):
            name = f"book{i}.xlsx"
            with open(source, "rb") as f, open(os.path.join(folder, name), "wb") as g:
                g.write(f.read())
            start = time.monotonic()
            if h.launch_again([name], folder) != 0:
                raise pt.Failure("a later launch failed")
            handed = (time.monotonic() - start) * 1000
            window = None
            titled = None
            while True:
                if not window:
                    window = h.find_named("^" + name.replace(".", "\\."))
                    if window:
                        titled = (time.monotonic() - start) * 1000
                if window:
                    shot = h.screen(None, window)
                    try:
                        if shot.dark(pt.Grid(shot).cell("A1")):
                            break
                    except pt.Failure:
                        pass
                if time.monotonic() - start > pt.WINDOW_TIMEOUT:
                    raise pt.Failure(f"{name} never showed its cells")
            elapsed = (time.monotonic() - start) * 1000
            if i > 0:
                times.append(elapsed)
            note = " (first window, not counted)" if i == 0 else ""
            print(f"{name}: {elapsed:.0f} ms; the later launch's own run {handed:.0f} ms, titled with the file at {titled:.0f} ms{note}")
    finally:
        h.stop()
    print(f"median {statistics.median(times):.0f} ms over {len(times)} launches (aim {AIM_MS} ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
