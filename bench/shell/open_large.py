#!/usr/bin/python3
"""Time from choosing the 1M-cell workbook in the Open dialog to its first
cells painted in the window (100,000 rows x 10 columns: 60 % numbers, 40 %
texts out of 100,000 distinct ones, every tenth row styled).

Run under a virtual display and a private session bus:

    xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \\
        /usr/bin/python3 bench/shell/open_large.py --program build/release/apps/calc/shell/molvane-calc \\
        --maker build/release/bench/xlsx/bench_xlsx_file

The file is the one `bench_xlsx_file make` writes (`--maker`), or a given
`--file`; without either, openpyxl writes one of the same shape (slow, once).
Each round starts a fresh program, opens the file with Ctrl+O through the
desktop's own dialog, and starts the clock at the Return that closes the
dialog; the clock stops when the window's title names the file and A1 shows
its number. A1's pixels are read from the X server every few milliseconds
(a whole-window screenshot takes 0.1-0.2 s, by which the clock would
overshoot); the times the dialog closed and the title changed are printed
beside it. Aim: 1.2 s.
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "apps", "calc", "shell", "tests", "program"))
import program_test as pt  # noqa: E402

AIM_S = 1.2
ROWS, COLS = 100_000, 10


class _ImageFuncs(ctypes.Structure):
    _fields_ = [(n, ctypes.c_void_p) for n in ("create_image", "destroy_image", "get_pixel", "put_pixel", "sub_image", "add_pixel")]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p), ("f", _ImageFuncs)]


class Pixels:
    """A small box of a window read straight from the X server (libX11):
    the dark pixels in it, counted as the program test's screenshots count
    them."""

    def __init__(self):
        x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.POINTER(_XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                ctypes.c_ulong, ctypes.c_int]
        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # A window not yet mapped answers an error, counted as nothing dark.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
        x.XSetErrorHandler(ctypes.cast(self._ignore, ctypes.c_void_p))
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise pt.Failure("no X display for reading the window's pixels")

    def dark(self, window, box):
        x0, y0, x1, y1 = box
        image = self.x.XGetImage(self.display, int(window), x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return 0
        im = image.contents
        try:
            if im.bits_per_pixel != 32:
                raise pt.Failure(f"a window of {im.bits_per_pixel} bits a pixel")
            count = 0
            for y in range(im.height):
                row = y * im.bytes_per_line
                for i in range(row, row + im.width * 4, 4):
                    if im.data[i] + im.data[i + 1] + im.data[i + 2] < 300:
                        count += 1
            return count
        finally:
            ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(_XImage))(im.f.destroy_image)(image)


def openpyxl_workbook(path):
    import openpyxl

    wb = openpyxl.Workbook(write_only=True)
    ws = wb.create_sheet()
    for r in range(ROWS):
        ws.append([r * 37.0 + c * 1013 + ((r * 7 + c) % 1000) / 1000.0 if c < 6 else f"item {(r * 4 + c) % 100_000 * 7919 % 100_003} of the list" for c in range(COLS)])
    wb.save(path)


def workbook(args, folder):
    if args.file:
        return os.path.abspath(args.file)
    path = os.path.join(folder, "million.xlsx")
    if args.maker:
        subprocess.run([args.maker, "make", path], check=True, timeout=300)
    else:
        openpyxl_workbook(path)
    return path


def open_and_time(h, path):
    """Ctrl+O, the path typed into the dialog's location field; the seconds
    from the Return that closed the dialog to A1 painted under the file's
    title, the part of it until the title changed, and until the dialog was
    gone."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", pt.WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    h.focus()
    h.click(grid.cell("C1")[0], grid.rows[12])
    h.key("ctrl+o")
    dialog = h.until(lambda: h.find_named("^Open$"), "the Open dialog")
    h.focus(dialog)
    h.key("ctrl+l")
    h.type(path)
    start = None
    end = time.monotonic() + pt.STEP_TIMEOUT
    while start is None:
        if time.monotonic() > end:
            raise pt.Failure(f"the Open dialog did not take {path}")
        pressed = time.monotonic()
        h.key("Return")
        # The chooser takes a first Return for its location field while it
        # still looks the path up; the one that closes it starts the clock.
        while time.monotonic() - pressed < 1.0:
            if not h.find_named("^Open$"):
                start = pressed
                closed = time.monotonic() - start
                break
            time.sleep(0.02)
    name = os.path.basename(path)
    titled = painted = None
    cell = grid.cell("A1")
    pixels = Pixels()
    while True:
        now = time.monotonic()
        if painted is None and pixels.dark(h.window, cell):
            painted = now - start
        if titled is None and h.title().startswith(name):
            titled = now - start
        if titled is not None and painted is not None:
            return max(titled, painted), titled, closed
        if now - start > 120:
            raise pt.Failure(f"{name} never showed its cells")
        time.sleep(0.002)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--file", help="an .xlsx file to open instead of the 1M-cell workbook")
    p.add_argument("--maker", help="bench_xlsx_file, to write the 1M-cell workbook as this program saves it")
    a = p.parse_args()
    folder = tempfile.mkdtemp(prefix="open-large-")
    times = []
    try:
        source = workbook(a, folder)
        for i in range(a.rounds):
            artifacts = tempfile.mkdtemp(prefix="open-large-run-")
            h = pt.Harness(os.path.abspath(a.program), artifacts, f"round{i}")
            try:
                h.start()
                files = os.path.join(h.home, "files")
                os.makedirs(files)
                path = os.path.join(files, "million.xlsx")
                shutil.copyfile(source, path)
                elapsed, titled, closed = open_and_time(h, path)
                times.append(elapsed)
                print(f"round {i}: {elapsed:.2f} s to A1 painted (the dialog gone at {closed:.2f} s, titled with the file at {titled:.2f} s)")
            finally:
                h.stop()
                shutil.rmtree(artifacts, ignore_errors=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"BM_OpenInProgram/{ROWS}x{COLS}: median {statistics.median(times):.2f} s (aim <= {AIM_S} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
