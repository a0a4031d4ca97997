#!/usr/bin/python3
"""Time to a PDF of a 10,000-row, 10-column sheet through the program's own
Export PDF…, beside LibreOffice's headless conversion of the same file.

Run under a virtual display and a private session bus:

    xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \\
        /usr/bin/python3 bench/shell/pdf_export.py --program build/release/apps/calc/shell/molvane-calc

Each round opens the workbook in a fresh program, shows the print page
(Ctrl+P) and runs the File view's Export PDF…: the figure is the time from
that key press to the save dialog plus the time from answering the dialog
to a complete PDF (pdfinfo reads it); the pages are drawn and printed into
a private file while the dialog is open, as far as the typing of the path
leaves time (a long sheet's pages in parts, in several web views at once,
their PDFs joined). The peer does the same work: LibreOffice, started
headless on a private pipe and profile (stopped by its process id), loads
the same file untimed, and its PDF filter's export of the loaded document
(`storeToURL` with "calc_pdf_Export") is timed, a fresh load for each
round. Its whole `--convert-to pdf` process (start, load, export) is
printed beside it for reference, without a ratio. Aims: 5 s, and at least
1.5 times as fast as the peer's export (its median over ours).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "apps", "calc", "shell", "tests", "program"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "lopeer"))
import lopeer  # noqa: E402
import openpyxl  # noqa: E402
import program_test as pt  # noqa: E402

AIM_S = 5.0
AIM_RATIO = 1.5
ROWS, COLS = 10_000, 10


def workbook(path, rows=ROWS):
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, rows + 1):
        ws.append([f"item {r}" if c == 0 else r * 10 + c for c in range(COLS)])
    wb.save(path)


def pdf_pages(path):
    if not os.path.exists(path):
        return None
    r = subprocess.run(["pdfinfo", path], capture_output=True, text=True)
    if r.returncode != 0:
        return None
    pages = [int(l.split()[-1]) for l in r.stdout.splitlines() if l.startswith("Pages:")]
    return pages[0] if pages else None


def poll(fn, what, timeout):
    """fn() every 20 ms until it answers (the harness polls every 200 ms,
    coarser than the figure wants)."""
    end = time.monotonic() + timeout
    while True:
        v = fn()
        if v:
            return v
        if time.monotonic() > end:
            raise pt.Failure(f"timed out waiting for {what}")
        time.sleep(0.02)


def written_somewhere(folder, name):
    """The newest complete PDF named `name` under `folder`, or None."""
    found = [os.path.join(d, name) for d, _, files in os.walk(folder) if name in files]
    found = [f for f in found if pdf_pages(f)]
    return max(found, key=os.path.getmtime) if found else None


def ours(program, source, rounds, keep=None, dialog_time=None, at_once=False):
    times = []
    for i in range(rounds):
        artifacts = tempfile.mkdtemp(prefix="pdf-export-")
        h = pt.Harness(os.path.abspath(program), artifacts, f"round{i}")
        here = os.getcwd()
        try:
            # the save dialog offers the program's working folder
            os.chdir(artifacts)
            h.start()
            folder = os.path.join(h.home, "files")
            os.makedirs(folder)
            path = os.path.join(folder, "rows.xlsx")
            shutil.copyfile(source, path)
            pt.open_in_program(h, path, "open")
            h.key("ctrl+p")
            time.sleep(1.0)
            h.key(*(["Tab"] * 8))
            start = time.monotonic()
            h.key("Return")
            dialog = poll(lambda: h.find_named("^Export PDF$"), "the save dialog", 120)
            seen = time.monotonic()
            laid_out = seen - start
            target = os.path.join(folder, "rows.pdf")
            h.focus(dialog)
            if not at_once:
                h.key("ctrl+a")
                h.type(target)
            if dialog_time is not None:
                time.sleep(max(0.0, seen + dialog_time - time.monotonic()))
            start = time.monotonic()
            h.key("Return")
            if at_once:
                # the offered name in the folder the dialog offers
                target = poll(lambda: written_somewhere(artifacts, "rows.pdf"), "the PDF", 120)
            pages = poll(lambda: pdf_pages(target), "the PDF", 300)
            printed = time.monotonic() - start
            times.append(laid_out + printed)
            if keep and i == 0:
                shutil.copyfile(target, keep)
            print(f"round {i}: {laid_out + printed:.2f} s ({laid_out:.2f} s to the dialog, {printed:.2f} s printing), {pages} pages")
        finally:
            h.stop()
            os.chdir(here)
            shutil.rmtree(artifacts, ignore_errors=True)
    return times


def libreoffice_export(source, rounds):
    """Seconds of LibreOffice's PDF export of the loaded workbook, a round each."""
    times = []
    work = tempfile.mkdtemp(prefix="lo-export-")
    try:
        with lopeer.libreoffice(work, "pdf_export") as desktop:
            for i in range(rounds):
                doc = lopeer.load(desktop, Path(source))
                target = os.path.join(work, f"rows{i}.pdf")
                try:
                    began = time.monotonic()
                    doc.storeToURL(Path(target).resolve().as_uri(), lopeer.props(FilterName="calc_pdf_Export"))
                    elapsed = time.monotonic() - began
                finally:
                    doc.close(True)
                times.append(elapsed)
                print(f"LibreOffice export round {i}: {elapsed:.2f} s, {pdf_pages(target)} pages")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return times


def libreoffice(source, rounds):
    times = []
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    for i in range(rounds):
        work = tempfile.mkdtemp(prefix="lo-pdf-")
        try:
            elapsed = lopeer.convert(source, "pdf", work, profile)
            pages = pdf_pages(os.path.join(work, "rows.pdf"))
            times.append(elapsed)
            print(f"LibreOffice round {i}: {elapsed:.2f} s, {pages} pages")
        finally:
            shutil.rmtree(work, ignore_errors=True)
    shutil.rmtree(profile, ignore_errors=True)
    return times


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--no-libreoffice", action="store_true")
    p.add_argument("--rows", type=int, default=ROWS, help="a smaller sheet for quick comparisons")
    p.add_argument("--keep-pdf", metavar="PATH", help="copy the first round's PDF here (to compare pages with pdftotext)")
    p.add_argument("--at-once", action="store_true",
                   help="answer the save dialog as soon as it shows, with the name and folder it offers, instead of typing the path")
    p.add_argument("--dialog-time", type=float, metavar="S",
                   help="answer the save dialog S seconds after it shows, as a user who looks at it would (default: as soon as the path is typed)")
    a = p.parse_args()
    folder = tempfile.mkdtemp(prefix="pdf-bench-")
    try:
        source = os.path.join(folder, "rows.xlsx")
        workbook(source, a.rows)
        mine = ours(a.program, source, a.rounds, a.keep_pdf, a.dialog_time, a.at_once)
        print(f"BM_PdfExport/{a.rows}x{COLS}: median {statistics.median(mine):.2f} s (aim <= {AIM_S:.0f} s)")
        if not a.no_libreoffice:
            # A first export warms the filter up and is not counted.
            peer = libreoffice_export(source, a.rounds + 1)[1:]
            print(f"LibreOffice's export of the loaded workbook: median {statistics.median(peer):.2f} s")
            ratio = statistics.median(peer) / statistics.median(mine)
            print(f"BM_PdfExport/{a.rows}x{COLS}/vs_LibreOffice: {ratio:.2f}x as fast (aim >= {AIM_RATIO}x)")
            # A first conversion sets up the private profile and is not counted.
            whole = libreoffice(source, 2)[1:]
            print(f"LibreOffice --convert-to pdf (start, load and export; no ratio): {statistics.median(whole):.2f} s")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
