#!/usr/bin/python3
"""The engine's recalculation workloads side by side with LibreOffice.

Builds each workload of bench_engine_workloads in a headless LibreOffice
(started here on a private pipe, stopped by its process id), times a full
recalculation (and, where the workload has one, an edit and the
recalculation it causes) as the median of a few runs, runs the same
benchmark of ours and prints both times with the ratio. Not run in CI.

    bench/engine/compare_libreoffice.py build/release/bench/engine/bench_engine_workloads \
        build/release/bench/engine/bench_engine_recalc

(the second binary holds the edits of the chain's head and the grid's corner).
`--only=REGEX` compares only the workloads whose names it matches (building
the lookups and SUMIFS in LibreOffice takes most of the script's time):

    bench/engine/compare_libreoffice.py --only=Grid build/release/bench/engine/bench_engine_workloads \
        build/release/bench/engine/bench_engine_recalc
"""
import json
import random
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


def col(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def chain(n):
    return {(0, 0): 1, **{(r, 0): f"=A{r}+1" for r in range(1, n)}}


def grid(rows, cols):
    cells = {(0, 0): 1}
    for r in range(rows):
        for c in range(cols):
            if r == 0 and c == 0:
                continue
            if r == 0:
                cells[(r, c)] = f"={col(c - 1)}{r + 1}"
            elif c == 0:
                cells[(r, c)] = f"={col(c)}{r}"
            else:
                cells[(r, c)] = f"={col(c - 1)}{r + 1}+{col(c)}{r}"
    return cells


def vlookups(rows=100_000, lookups=10_000):
    rng = random.Random(1)
    keys = list(range(1, rows + 1))
    rng.shuffle(keys)
    cells = {}
    for r, k in enumerate(keys):
        cells[(r, 0)] = k
        cells[(r, 1)] = f"v{k}"
    for r in range(lookups):
        cells[(r, 2)] = 1 + rng.randrange(rows)
        cells[(r, 3)] = f"=VLOOKUP(C{r + 1};$A$1:$B${rows};2;0)"
    return cells


def sumifs(rows=100_000, formulas=1_000):
    rng = random.Random(2)
    cells = {}
    for r in range(rows):
        cells[(r, 0)] = rng.randrange(1000)
        cells[(r, 1)] = f"g{rng.randrange(50)}"
    for r in range(formulas):
        cells[(r, 3)] = (r % 50) * 20
        cells[(r, 4)] = (f'=SUMIFS($A$1:$A${rows};$A$1:$A${rows};">"&D{r + 1};'
                         f'$B$1:$B${rows};"g{r % 50}")')
    return cells


def shares(rows=20_000):
    cells = {}
    for r in range(rows):
        cells[(r, 0)] = r % 97 + 1
        cells[(r, 1)] = f"=A{r + 1}/SUM(A:A)"
    return cells


# The square grid beside a tall and a wide one of as many cells: the same
# work in lines of 300, 100 and 1,000 formulas.
GRIDS = [(300, 300), (1_000, 100), (100, 1_000)]

# (our benchmark, builder, edited cell or None)
WORKLOADS = [
    ("BM_ChainFullRecalc/100000", lambda: chain(100_000), None),
    ("BM_RecalcChainEditHead/100000", lambda: chain(100_000), (0, 0)),
    *((f"BM_GridLeftUpFullRecalc/{rows}/{cols}", lambda rows=rows, cols=cols: grid(rows, cols), None)
      for rows, cols in GRIDS),
    *((f"BM_RecalcGridEditCorner/{rows}/{cols}", lambda rows=rows, cols=cols: grid(rows, cols), (0, 0))
      for rows, cols in GRIDS),
    ("BM_Vlookup10kInto100kFullRecalc", vlookups, None),
    ("BM_Vlookup10kInto100kEditKeyCell", vlookups, (500, 0)),
    ("BM_Sumifs1000Over100kFullRecalc", sumifs, None),
    ("BM_Sumifs1000Over100kEditSourceCell", sumifs, (700, 0)),
    ("BM_SharesOfColumnSumEditColumnA/20000", shares, (10_000, 0)),
]


def fill(sheet, cells):
    rows = 1 + max(r for r, _ in cells)
    cols = 1 + max(c for _, c in cells)
    data = [["" for _ in range(cols)] for _ in range(rows)]
    for (r, c), v in cells.items():
        data[r][c] = v if isinstance(v, str) else str(v)
    area = sheet.getCellRangeByPosition(0, 0, cols - 1, rows - 1)
    area.setFormulaArray(tuple(tuple(row) for row in data))


def libreoffice_times(workdir, workloads):
    with lopeer.libreoffice(workdir, "bench", 60, SOFFICE) as desktop:
        out = {}
        for name, build, edit in workloads:
            doc = lopeer.new_calc(desktop)
            sheet = doc.Sheets.getByIndex(0)
            fill(sheet, build())
            doc.calculateAll()
            times = []
            for k in range(RUNS):
                t = time.perf_counter()
                if edit is None:
                    doc.calculateAll()
                else:
                    sheet.getCellByPosition(edit[1], edit[0]).setValue(200_000 + k)
                    doc.calculate()
                times.append(time.perf_counter() - t)
            out[name] = statistics.median(times) * 1000
            doc.close(True)
        return out


def our_times(binary, workloads):
    # Only the workloads compared: a binary holds others, some of them long.
    names = "|".join(re.escape(name) for name, _, _ in workloads)
    run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true",
                          f"--benchmark_filter=^({names})(/|$)"],
                         capture_output=True, text=True, check=True)
    out = {}
    for b in json.loads(run.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ms": 1, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
            # A fixed iteration count is part of the run's name.
            name = re.sub(r"/iterations:\d+$", "", b["run_name"])
            out[name] = b["real_time"] * scale
    return out


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    # Stopped from outside (a timeout), LibreOffice is still stopped and the
    # temporary profile removed.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    only = [a.removeprefix("--only=") for a in sys.argv[1:] if a.startswith("--only=")]
    binaries = [a for a in sys.argv[1:] if not a.startswith("--only=")]
    workloads = [w for w in WORKLOADS if not only or re.search(only[-1], w[0])]
    if not binaries or not workloads:
        raise SystemExit(__doc__)
    ours = {}
    for b in binaries:
        ours.update(our_times(b, workloads))
    with tempfile.TemporaryDirectory() as workdir:
        theirs = libreoffice_times(workdir, workloads)
    print(f"{'workload':42} {'LibreOffice ms':>15} {'ours ms':>10} {'ratio':>8}")
    for name, _, _ in workloads:
        lo, me = theirs.get(name), ours.get(name)
        if lo is None or me is None:
            print(f"{name:42} {'-' if lo is None else f'{lo:.1f}':>15} "
                  f"{'-' if me is None else f'{me:.1f}':>10}")
            continue
        print(f"{name:42} {lo:15.1f} {me:10.1f} {lo / me:7.1f}x")


if __name__ == "__main__":
    main()
