#!/usr/bin/python3
"""The real program under a virtual display, driven by real key presses.

Run under xvfb-run and dbus-run-session (CTest does this). Starts the built
molvane-calc with a private home and data directory, waits for its window and
its page, types with xdotool (XTEST key events, as a keyboard sends them),
reads what the grid shows from screenshots, and stops the program by its
process id. Screenshots of every step stay in the artifacts folder.

Each scenario is a function taking the Harness; add one to SCENARIOS to run
it in a fresh program. Exit status 0 when all pass, 1 on a failure, 77 when
the page is not embedded (only the placeholder page was built into the
program).
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import openpyxl
from openpyxl.styles import Font

# How long the program may take to show its window and its page, and one
# step to show its effect, before the scenario fails.
WINDOW_TIMEOUT = 60.0
STEP_TIMEOUT = 15.0
POLL = 0.2

SKIP = 77


class Failure(Exception):
    pass


# What the sanitizers and WebKit's allocator print when memory is misused.
FAULT_MARKS = (b"ERROR: AddressSanitizer", b"runtime error:", b"pas panic", b"ERROR: LeakSanitizer")


class Screen:
    """One screenshot of the program's window as RGB rows."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.data[i : i + 3]

    def region(self, box):
        x0, y0, x1, y1 = box
        return b"".join(self.data[(y * self.width + x0) * 3 : (y * self.width + x1) * 3] for y in range(y0, y1))

    def dark(self, box):
        r = self.region(box)
        return sum(1 for i in range(0, len(r), 3) if r[i] + r[i + 1] + r[i + 2] < 300)


def separators(values, step, min_count=8):
    """Positions of a colour that repeats every `step` pixels at least
    `min_count` times in a scan line: the grid's lines between headers. A
    position counts only where the colour differs halfway to the next one,
    so a plain fill (a page that has not drawn its grid yet) has no lines."""
    half = step // 2
    by_colour = {}
    for pos, colour in enumerate(values):
        if pos + half < len(values) and values[pos + half] != colour:
            by_colour.setdefault(colour, []).append(pos)
    best = []
    for positions in by_colour.values():
        present = set(positions)
        for start in positions:
            run = [start]
            while run[-1] + step in present:
                run.append(run[-1] + step)
            if len(run) > len(best) and len(run) >= min_count:
                best = run
    return best


class Grid:
    """Where the cells of the default grid (columns 64 px, rows 20 px wide at
    100 %) are in a screenshot: found from the lines between the row headers
    at the window's left edge and between the column headers."""

    def __init__(self, screen):
        column = [bytes(screen.pixel(5, y)) for y in range(screen.height)]
        rows = separators(column, 20)
        if not rows:
            raise Failure("no row headers found at the window's left edge")
        header_y = rows[0] - 11
        line = [bytes(screen.pixel(x, header_y)) for x in range(screen.width)]
        cols = separators(line, 64)
        if not cols:
            raise Failure("no column headers found")
        self.rows, self.cols = rows, cols

    def cell(self, ref):
        """The inside of a cell such as "C1", inset by 3 px (away from the
        selection's border)."""
        letters = ref.rstrip("0123456789")
        col = 0
        for ch in letters:
            col = col * 26 + ord(ch) - 64
        row = int(ref[len(letters) :])
        return (self.cols[col - 1] + 3, self.rows[row - 1] + 3, self.cols[col] - 3, self.rows[row] - 3)


class Harness:
    def __init__(self, program, artifacts, name, args=()):
        self.program, self.artifacts, self.name = program, artifacts, name
        self.args = list(args)
        self.home = tempfile.mkdtemp(prefix="program-home-", dir=os.path.dirname(artifacts))
        self.proc = None
        self.window = None
        self.shots = 0
        self.log_path = os.path.join(artifacts, f"{name}.log")
        self.log = open(self.log_path, "wb")
        # What a scenario sets in the program's environment (a restart takes it).
        self.extra_env = {}

    # ---- the program ----

    def env(self):
        env = dict(os.environ)
        env.update(
            HOME=self.home,
            XDG_DATA_HOME=os.path.join(self.home, "data"),
            XDG_CONFIG_HOME=os.path.join(self.home, "config"),
            XDG_CACHE_HOME=os.path.join(self.home, "cache"),
            WEBKIT_DISABLE_COMPOSITING_MODE="1",
            GDK_BACKEND="x11",
            NO_AT_BRIDGE="1",
            # WebKit's allocator gives way to the system's, which the
            # sanitizers watch: a block freed twice, or freed by the other
            # side's allocator, is reported where it happens instead of
            # corrupting WebKit's heap for a crash much later.
            Malloc="1",
        )
        env.update(self.extra_env)
        return env

    def start(self):
        self.proc = subprocess.Popen([self.program, *self.args], env=self.env(), stdout=self.log, stderr=self.log)
        self.window = self.until(self.find_window, "the program's window", WINDOW_TIMEOUT)

    def launch_again(self, args, cwd):
        """A later launch of the program from another folder: it hands its
        arguments to the running one and ends; answers its exit status."""
        self.alive()
        try:
            r = subprocess.run([self.program, *args], cwd=cwd, env=self.env(), stdout=self.log, stderr=self.log, timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure(f"a later launch with {args} did not end in {STEP_TIMEOUT:.0f} s")
        return r.returncode

    def crash(self):
        """Kills the program outright (SIGKILL): nothing of it is saved on the way out."""
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGKILL)
            self.proc.wait()
        self.proc = self.window = None

    def recovery_copies(self):
        found = []
        for folder, _, files in os.walk(os.path.join(self.home, "data")):
            found += [os.path.join(folder, f) for f in files if f.startswith("recovery-")]
        return found

    def run(self, args, check=True, **kw):
        """One call of a tool (xdotool, import, convert), bounded in time; a
        program that has ended is reported as such rather than as the tool's
        failure on its vanished window."""
        self.alive()
        try:
            return subprocess.run(args, check=check, timeout=STEP_TIMEOUT, **kw)
        except subprocess.TimeoutExpired:
            self.alive()
            raise Failure(f"{' '.join(args[:2])} did not finish in {STEP_TIMEOUT:.0f} s")
        except subprocess.CalledProcessError:
            self.alive()
            raise

    def alive(self):
        if self.proc.poll() is not None:
            raise Failure(f"the program ended with status {self.proc.returncode}")

    def find_window(self):
        return self.find_named("Molvane Calc")

    def find_named(self, pattern):
        """A visible window whose title matches the regular expression."""
        r = self.run(["xdotool", "search", "--onlyvisible", "--name", pattern], check=False, capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def title(self):
        r = self.run(["xdotool", "getwindowname", self.window], check=False, capture_output=True, text=True)
        return r.stdout.strip()

    def end_program(self):
        """Stops the program by its process id: SIGTERM, then SIGKILL."""
        if self.proc and self.proc.poll() is None:
            os.kill(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.proc = self.window = None

    def restart(self):
        """A fresh program on the same home and data directory."""
        self.end_program()
        self.log.write(b"---- restarted ----\n")
        self.log.flush()
        self.start()

    def faults(self):
        """The lines of the program's output that report a fault of memory or
        of undefined behaviour, whether or not the program went on."""
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return [line.decode(errors="replace").strip() for line in f if any(m in line for m in FAULT_MARKS)]

    def stop(self):
        self.end_program()
        self.log.close()
        shutil.rmtree(self.home, ignore_errors=True)

    # ---- input: real key and pointer events through XTEST ----

    def focus(self, window=None):
        self.run(["xdotool", "windowfocus", "--sync", window or self.window])

    def click(self, x, y):
        self.run(["xdotool", "mousemove", "--window", self.window, str(x), str(y), "click", "1"])

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "40", *keys])

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "40", text])

    def choose_file(self, title, path, label):
        """Answers the desktop's own file chooser titled `title` as a user
        would: its location field (Ctrl+L), the path typed, Return. The
        chooser takes the first Return for its location field while it is
        still looking the path up, so Return goes again, once a second, while
        the dialog stays."""
        named = f"^{title}$"
        dialog = self.until(lambda: self.find_named(named), f"the {title!r} dialog")
        self.focus(dialog)
        self.screen(label, dialog)
        self.key("ctrl+l")
        self.type(path)
        end = time.monotonic() + STEP_TIMEOUT
        while self.find_named(named):
            if time.monotonic() > end:
                raise Failure(f"the {title!r} dialog did not take {path}")
            self.key("Return")
            time.sleep(1.0)

    def save_as(self, title, path, label):
        """Answers the desktop's save dialog titled `title`: the whole offered
        name replaced by `path`, then Return until the dialog has gone."""
        named = f"^{title}$"
        dialog = self.until(lambda: self.find_named(named), f"the {title!r} dialog")
        self.focus(dialog)
        self.screen(label, dialog)
        self.key("ctrl+a")
        self.type(path)
        end = time.monotonic() + STEP_TIMEOUT
        while self.find_named(named):
            if time.monotonic() > end:
                raise Failure(f"the {title!r} dialog did not take {path}")
            self.key("Return")
            time.sleep(1.0)

    # ---- what the window shows ----

    def screen(self, label=None, window=None):
        """A screenshot of the window (or of another one, such as a dialog);
        kept as an artifact when labelled."""
        window = window or self.window
        raw = self.run(["import", "-window", window, "-depth", "8", "rgb:-"], capture_output=True).stdout
        geometry = self.run(["xdotool", "getwindowgeometry", "--shell", window], capture_output=True, text=True).stdout
        size = dict(line.split("=") for line in geometry.split())
        width, height = int(size["WIDTH"]), int(size["HEIGHT"])
        if len(raw) != width * height * 3:
            raise Failure(f"a screenshot of {len(raw)} bytes for a {width}x{height} window")
        if label:
            self.shots += 1
            path = os.path.join(self.artifacts, f"{self.name}-{self.shots:02d}-{label}.png")
            self.run(["convert", "-size", f"{width}x{height}", "-depth", "8", "rgb:-", path], input=raw)
        return Screen(width, height, raw)

    def until(self, fn, what, timeout=STEP_TIMEOUT):
        end = time.monotonic() + timeout
        while True:
            v = fn()
            if v:
                return v
            if time.monotonic() > end:
                raise Failure(f"timed out waiting for {what}")
            time.sleep(POLL)

    def grid(self, label):
        """Waits for the page to draw its grid: the screenshot (kept) and
        where the cells are in it."""
        found = []

        def probe():
            shot = self.screen()
            try:
                found[:] = [shot, Grid(shot)]
            except Failure:
                return False
            return True

        self.until(probe, "the page to draw its grid", WINDOW_TIMEOUT)
        self.screen(label)
        return found

    def until_screen(self, check, what, label):
        """Polls screenshots until check(screen) holds; the last one is kept."""
        last = [None]

        def probe():
            last[0] = self.screen()
            return check(last[0])

        try:
            self.until(probe, what)
        finally:
            if last[0] is not None:
                self.screen(label)


# ---- scenarios ----


def typed_values_compute_and_undo(h):
    """2, Tab, 3, Tab, =A1+B1, Enter computes 5 in C1; Ctrl+Z and Ctrl+Y take
    it back and bring it again; C1 then shows exactly what a typed 5 shows."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    first, grid = h.grid("start")
    a1, b1, c1 = grid.cell("A1"), grid.cell("B1"), grid.cell("C1")
    for box in (a1, b1, c1):
        if first.dark(box):
            raise Failure("a fresh document shows something in A1:C1")

    # A click inside the grid gives it the keyboard; Ctrl+Home goes to A1.
    h.focus()
    h.click(c1[0], grid.rows[12])
    h.key("ctrl+Home")
    h.type("2")
    h.key("Tab")
    h.type("3")
    h.key("Tab")
    h.type("=A1+B1")
    h.key("Return", "ctrl+Home")
    h.until_screen(lambda s: s.dark(a1) and s.dark(b1) and s.dark(c1), "A1:C1 to show values", "typed")
    computed = h.screen().region(c1)
    if "•" not in h.title():
        raise Failure(f"the title does not show unsaved changes: {h.title()!r}")

    h.key("ctrl+z")
    h.until_screen(lambda s: s.dark(a1) and s.dark(b1) and not s.dark(c1), "undo to empty C1", "undone")
    h.key("ctrl+y")
    h.until_screen(lambda s: s.region(c1) == computed, "redo to show C1 again", "redone")

    # Overwritten with the number 6, C1 looks different; with the number 5,
    # exactly as the computed value did.
    for typed, same in (("6", False), ("5", True)):
        h.key("Right", "Right")
        h.type(typed)
        h.key("Return", "ctrl+Home")
        h.until_screen(
            lambda s: s.dark(c1) and (s.region(c1) == computed) == same,
            f"C1 holding {typed} to look {'like' if same else 'unlike'} the computed value",
            f"typed-{typed}",
        )


def clicked_references_build_a_formula(h):
    """In point mode a click on a cell inserts its reference: in C1, which
    holds 6, =, click A1, +, click B1, Enter computes what a typed 5 shows."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    a1, b1, c1 = grid.cell("A1"), grid.cell("B1"), grid.cell("C1")
    centre = lambda box: ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)
    h.focus()
    h.click(*centre(a1))
    for typed in ("2", "3", "5"):
        h.type(typed)
        h.key("Tab")
    h.key("ctrl+Home")
    h.until_screen(lambda s: s.dark(a1) and s.dark(b1) and s.dark(c1), "A1:C1 to show values", "typed")
    five = h.screen().region(c1)
    h.click(*centre(c1))
    h.type("6")
    h.key("Return", "ctrl+Home")
    h.until_screen(lambda s: s.dark(c1) and s.region(c1) != five, "C1 to show 6", "typed-6")
    h.click(*centre(c1))
    h.type("=")
    h.click(*centre(a1))
    h.type("+")
    h.click(*centre(b1))
    h.key("Return", "ctrl+Home")
    h.until_screen(lambda s: s.region(c1) == five, "C1 to show the pointed formula's 5", "pointed")


# The fixture workbook: what each cell holds as written, and what a reader
# of cached values sees after the program has saved it (the program computes
# the formula, which openpyxl writes without a value).
FIXTURE = [
    ("Data", "A1", 2, 2),
    ("Data", "B1", 3, 3),
    ("Data", "C1", "=A1*B1", 6),
    ("Data", "A3", "label", "label"),
    ("Notes", "A1", "kept", "kept"),
]
# What the scenario types into the sheet Data, and what the saved file holds
# and shows there.
TYPED = [
    ("D1", "=A1+B1", "=A1+B1", 5),
    ("A2", "7", 7, 7),
]


def write_fixture(path):
    wb = openpyxl.Workbook()
    wb.active.title = "Data"
    wb.create_sheet("Notes")
    for sheet, ref, held, _ in FIXTURE:
        wb[sheet][ref] = held
    wb["Data"]["A3"].font = Font(bold=True)
    wb.save(path)


def check_saved(path):
    """The saved file read by openpyxl: the typed cells hold what was typed,
    the fixture's other cells, sheets and the bold font are intact."""
    formulas = openpyxl.load_workbook(path)
    values = openpyxl.load_workbook(path, data_only=True)
    if formulas.sheetnames != ["Data", "Notes"]:
        raise Failure(f"the saved file's sheets are {formulas.sheetnames}")
    wrong = []
    for sheet, ref, held, value in FIXTURE + [("Data", ref, held, value) for ref, _, held, value in TYPED]:
        got = (formulas[sheet][ref].value, values[sheet][ref].value)
        if got != (held, value):
            wrong.append(f"{sheet}!{ref} holds {got[0]!r} showing {got[1]!r}, not {held!r} showing {value!r}")
    if not formulas["Data"]["A3"].font.b:
        wrong.append("Data!A3 lost its bold font")
    if wrong:
        raise Failure("the saved file: " + "; ".join(wrong))


def open_in_program(h, path, label):
    """Ctrl+O in the page, the path given to the desktop's open dialog; waits
    for the file's name in the title."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    # A click inside the grid gives the page the keyboard.
    h.focus()
    h.click(grid.cell("C1")[0], grid.rows[12])
    h.key("ctrl+o")
    h.choose_file("Open", path, f"{label}-dialog")
    name = os.path.basename(path)
    h.until(lambda: h.title().startswith(name), f"{name} in the title")
    if "•" in h.title():
        raise Failure(f"a file just opened shows unsaved changes: {h.title()!r}")
    return grid


def opened_workbook_edited_saved_and_reopened(h):
    """A fixture workbook opens through the Open dialog; D1 typed as =A1+B1
    and A2 as 7 are saved in place with Ctrl+S (no dialog: the window holds
    the file); openpyxl finds the typed cells and the fixture's others
    intact; a fresh program opens the saved file and shows the same cells."""
    folder = os.path.join(h.home, "files")
    os.makedirs(folder)
    path = os.path.join(folder, "fixture.xlsx")
    write_fixture(path)

    grid = open_in_program(h, path, "open")
    refs = ["A1", "B1", "C1", "D1", "A2", "A3"]
    box = {ref: grid.cell(ref) for ref in refs}
    centre = lambda b: ((b[0] + b[2]) // 2, (b[1] + b[3]) // 2)
    h.until_screen(
        lambda s: all(s.dark(box[r]) for r in ("A1", "B1", "C1", "A3")) and not s.dark(box["D1"]) and not s.dark(box["A2"]),
        "the fixture's cells (A1:C1, A3) and nothing in D1 and A2",
        "opened",
    )

    h.focus()
    for ref, keys, _, _ in TYPED:
        h.click(*centre(box[ref]))
        h.type(keys)
        h.key("Return")
        # Each entry lands before the next click, as a user sees it land.
        h.until_screen(lambda s: s.dark(box[ref]), f"{ref} to show what was typed", f"typed-{ref}")
    h.key("ctrl+Home")
    h.until_screen(lambda s: s.dark(box["D1"]) and s.dark(box["A2"]), "D1 and A2 to show the typed cells", "typed")
    shown = {ref: h.screen().region(box[ref]) for ref in refs}
    if "•" not in h.title():
        raise Failure(f"the title does not show unsaved changes: {h.title()!r}")

    before = os.stat(path).st_mtime_ns
    h.key("ctrl+s")

    def saved():
        if h.find_named("^Save As$"):
            raise Failure("saving a file opened in the window asked for a name")
        return "•" not in h.title()

    h.until(saved, "the save to clear the unsaved mark")
    h.screen("saved")
    if os.stat(path).st_mtime_ns == before:
        raise Failure("the title shows the workbook saved, but its file was not written")
    if [f for f in os.listdir(folder) if f != "fixture.xlsx"]:
        raise Failure(f"the save left other files beside the workbook: {os.listdir(folder)}")
    check_saved(path)

    # The saved file in a fresh program shows what the edited window showed.
    h.restart()
    open_in_program(h, path, "reopen")
    h.until_screen(
        lambda s: all(s.region(box[r]) == shown[r] for r in refs),
        "the reopened workbook to show the saved cells as they were shown before the save",
        "reopened",
    )


def later_launches_open_their_files_in_the_running_program(h):
    """A second launch from another folder with a relative path hands it to
    the running program and ends with 0: the empty window opens the file; a
    third launch's file gets a window of its own, titled with its name."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    h.grid("start")
    folder = os.path.join(h.home, "elsewhere")
    os.makedirs(folder)
    for name in ("first.xlsx", "second.xlsx"):
        write_fixture(os.path.join(folder, name))
    status = h.launch_again(["first.xlsx"], folder)
    if status != 0:
        raise Failure(f"the second launch ended with status {status}")
    h.until(lambda: h.title().startswith("first.xlsx"), "the running window to open first.xlsx")
    h.screen("first-opened")
    status = h.launch_again([os.path.join(folder, "second.xlsx")], "/")
    if status != 0:
        raise Failure(f"the third launch ended with status {status}")
    second = h.until(lambda: h.find_named("^second\\.xlsx"), "a window titled with second.xlsx")
    h.screen("second-window", second)
    if not h.title().startswith("first.xlsx"):
        raise Failure(f"the first window changed to {h.title()!r}")


# The recovery banner's band colour and its buttons' border (the page's stylesheet).
BANNER = (0xFF, 0xF4, 0xCE)
BUTTON_BORDER = (0x8A, 0x6D, 0x00)


# The band of an error's toast (the page's stylesheet).
TOAST = (0xB4, 0x23, 0x18)


def near(pixel, colour, tolerance=24):
    return sum(abs(a - b) for a, b in zip(pixel, colour)) <= tolerance


def shows_toast(screen):
    """Whether an error's toast shows: its band's colour over a stretch of
    the window (sampled every 8 px)."""
    hits = sum(1 for y in range(0, screen.height, 8) for x in range(0, screen.width, 8) if near(screen.pixel(x, y), TOAST))
    return hits >= 40


def banner_button(screen):
    """A point inside the banner's first button (Restore), or None while no
    banner shows: the band is found at the window's left edge, the button by
    its left border across the band's middle."""
    rows = [y for y in range(screen.height) if near(screen.pixel(2, y), BANNER)]
    if not rows:
        return None
    y = (rows[0] + rows[-1]) // 2
    for x in range(screen.width):
        if near(screen.pixel(x, y), BUTTON_BORDER):
            return (x + 12, y)
    return None


def unsaved_work_survives_a_crash(h):
    """42 typed into A1 and never saved; within the autosave interval a
    recovery copy is stored; the program is killed (SIGKILL); started again it
    offers the copy in its banner, and Restore brings back the cell, shown
    exactly as before, with the document marked unsaved."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    a1 = grid.cell("A1")
    h.focus()
    h.click((a1[0] + a1[2]) // 2, (a1[1] + a1[3]) // 2)
    h.type("42")
    h.key("Return", "ctrl+Home")
    h.until_screen(lambda s: s.dark(a1), "A1 to show 42", "typed")
    shown = h.screen().region(a1)
    h.until(h.recovery_copies, "a recovery copy of the unsaved work", 45.0)
    h.crash()

    h.start()
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    found = []
    h.until_screen(lambda s: found.append(banner_button(s)) or found[-1], "the recovery banner", "banner")
    h.focus()
    h.click(*found[-1])
    h.until(lambda: "•" in h.title(), "the restored document to show unsaved changes")
    h.until_screen(lambda s: banner_button(s) is None, "the banner to go", "restored")
    _, grid = h.grid("restored-grid")
    h.until_screen(lambda s: s.region(grid.cell("A1")) == shown, "A1 to show 42 as before the crash", "restored-a1")


def discarded_work_is_gone_and_no_workbook_takes_a_csv_name(h):
    """7 typed into A1 and never saved. Save As (Ctrl+Shift+S) answered in the
    desktop's dialog with a ".csv" name writes no file: a workbook is never
    written under a CSV name, and the document stays unsaved. Once a recovery
    copy is stored, Ctrl+Q and Don't save end the program and take the copy
    with them: started again, the program offers nothing to recover."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    a1 = grid.cell("A1")
    h.focus()
    h.click((a1[0] + a1[2]) // 2, (a1[1] + a1[3]) // 2)
    h.type("7")
    h.key("Return")
    h.until(lambda: "•" in h.title(), "the title to show unsaved changes")
    folder = os.path.join(h.home, "files")
    os.makedirs(folder)
    target = os.path.join(folder, "people-out.csv")
    h.key("ctrl+shift+s")
    h.save_as("Save As", target, "save-as-csv-name")
    time.sleep(2.0)
    h.screen("refused")
    if os.path.exists(target):
        raise Failure(f"Save As wrote {target}: {open(target, 'rb').read(4)!r}…")
    if "•" not in h.title():
        raise Failure(f"the document shows as saved after a refused Save As: {h.title()!r}")

    h.until(h.recovery_copies, "a recovery copy of the unsaved work", 45.0)
    h.focus()
    h.key("ctrl+q")
    time.sleep(1.0)
    h.screen("question")
    # the question's buttons: Save (focused), Don't save, Cancel
    h.key("Tab", "Return")
    try:
        h.proc.wait(STEP_TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the program did not end after Don't save")
    if h.recovery_copies():
        raise Failure(f"Don't save left recovery copies: {h.recovery_copies()}")

    h.start()
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    h.grid("started-again")
    time.sleep(2.0)
    if banner_button(h.screen("no-banner")) is not None:
        raise Failure("the recovery banner offers the changes thrown away")


def a_click_into_the_name_box_replaces_its_address(h):
    """A click into the Name Box selects the address it shows, so that D20
    typed there replaces it (never "A1D20"): Return goes to D20, and x typed
    next lands in D20, A1 staying blank."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    # The Name Box sits above the row headers, left of the formula bar, its
    # middle 38 px above the line under the column headers.
    h.focus()
    h.click(grid.cols[0] // 2 + 20, grid.rows[0] - 38)
    h.type("D20")
    h.key("Return")
    h.type("x")
    h.key("Return")
    d20, a1 = grid.cell("D20"), grid.cell("A1")
    h.until_screen(lambda s: s.dark(d20) > 0, "x to show in D20", "typed")
    if h.screen().dark(a1):
        raise Failure("A1 shows what was meant for D20")


def a_context_menu_command_is_undone_at_once(h):
    """Delete rows from row 2's heading menu (chosen with the keys), then
    Ctrl+Z at once: the row comes back, since the grid has the keys again as
    soon as the menu closes; Ctrl+Y deletes it again."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    _, grid = h.grid("start")
    a2 = grid.cell("A2")
    h.focus()
    h.click(grid.cols[2], grid.rows[12])
    h.key("ctrl+Home", "Down")
    h.type("22222")
    h.key("Return")
    h.until_screen(lambda s: s.dark(a2) > 0, "A2 to show its value", "typed")
    shown = h.screen().region(a2)
    heading = (grid.cols[0] // 2, (grid.rows[1] + grid.rows[2]) // 2)
    h.run(["xdotool", "mousemove", "--window", h.window, str(heading[0]), str(heading[1]), "click", "3"])
    # the row menu: Cut, Copy, Paste, Paste values, Insert rows, Delete rows
    time.sleep(0.5)
    h.key("Down", "Down", "Down", "Down", "Down", "Return", "ctrl+z")
    h.until_screen(lambda s: s.region(a2) == shown, "Ctrl+Z to bring row 2 back", "undone")
    h.key("ctrl+y")
    h.until_screen(lambda s: not s.dark(a2), "Ctrl+Y to delete row 2 again", "redone")


def a_pressed_ribbon_button_leaves_no_tooltip_over_its_dialog(h):
    """Insert, then Column sparkline, pressed with the pointer left resting on
    the button: its dialog opens, and past a tooltip's delay no tooltip of the
    window system's stands under the button, over the ribbon and the dialog
    (WebKitGTK showed the button's title there until the pointer moved); the
    ribbon's tooltips are the page's own, which close with the press."""
    h.until(lambda: h.title().startswith("Untitled"), "the page's title", WINDOW_TIMEOUT)
    h.grid("start")
    h.focus()
    # the Insert tab and its Column sparkline button in the 1200 x 800 window
    h.click(313, 17)
    time.sleep(0.8)
    h.click(760, 74)
    # the dialog's backdrop dims the grid's white cells
    h.until_screen(lambda s: sum(s.pixel(100, 400)) < 600, "the Create Sparklines dialog", "dialog")
    time.sleep(1.5)
    shot = h.screen("rested")
    black = sum(1 for y in range(84, 134) for x in range(680, 1000) if shot.pixel(x, y) == bytes(3))
    if black > 500:
        raise Failure(f"a tooltip stands under the pressed button, over its dialog ({black} black pixels)")


# A sheet of 1,200 rows of the default height: 48 rows fit the printable
# height of A4 portrait with normal margins, so it prints on 25 pages, enough
# for the export to print them in several parts that are joined.
PDF_ROWS = 1200
ROWS_PER_PAGE = 48
PDF_PAGES = -(-PDF_ROWS // ROWS_PER_PAGE)


def write_pages_fixture(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Pages"
    for r in range(1, PDF_ROWS + 1):
        ws.cell(row=r, column=1, value=f"Row {r}")
        ws.cell(row=r, column=2, value=r * 10)
    wb.save(path)


def ask_for_pdf_export(h):
    """The 25-page workbook opened from a folder of the home; Ctrl+P and
    the print page's Export PDF…. Answers the folder."""
    folder = os.path.join(h.home, "files")
    os.makedirs(folder)
    path = os.path.join(folder, "pages.xlsx")
    write_pages_fixture(path)
    open_in_program(h, path, "open")
    h.key("ctrl+p")
    time.sleep(1.0)
    h.screen("print-page")
    # The File view's list from its Back button: Home, New, Open, Save, Save
    # As, Save CSV, Print, then Export PDF…
    h.key(*(["Tab"] * 8))
    h.key("Return")
    return folder


def exported_pdf_of_a_long_sheet(h):
    """A workbook of 1,200 rows opens; Ctrl+P shows the print page of the File
    view, and its Export PDF… item asks for a file in the desktop's own save
    dialog and writes the PDF through the program's back end: pdfinfo counts
    25 pages and pdftotext finds each page's rows on it, in order, across the
    places where the parts printed apart were joined."""
    folder = ask_for_pdf_export(h)
    target = os.path.join(folder, "pages.pdf")
    h.save_as("Export PDF", target, "export-dialog")

    def written():
        if not os.path.exists(target):
            return False
        info = subprocess.run(["pdfinfo", target], capture_output=True, text=True)
        return info.stdout if info.returncode == 0 else False

    info = h.until(written, "the PDF to be written", WINDOW_TIMEOUT)
    shutil.copyfile(target, os.path.join(h.artifacts, "exported.pdf"))
    pages = [int(l.split()[-1]) for l in info.splitlines() if l.startswith("Pages:")]
    if pages != [PDF_PAGES]:
        raise Failure(f"the PDF has {pages} pages, not {PDF_PAGES}")
    r = subprocess.run(["pdftotext", "-layout", target, "-"], capture_output=True, text=True, timeout=STEP_TIMEOUT)
    texts = r.stdout.split("\f")
    missing = []
    for page in range(PDF_PAGES):
        rows = set(re.findall(r"Row (\d+)\b", texts[page])) if page < len(texts) else set()
        first, last = page * ROWS_PER_PAGE + 1, min(PDF_ROWS, (page + 1) * ROWS_PER_PAGE)
        if rows != {str(n) for n in range(first, last + 1)}:
            missing.append(f"rows {first}–{last} on page {page + 1}")
    if f"{PDF_ROWS * 10}" not in texts[PDF_PAGES - 1]:
        missing.append(f"{PDF_ROWS * 10} on the last page")
    if missing:
        raise Failure("the PDF lacks " + ", ".join(missing))
    h.screen("exported")


def private_print_folders(runtime):
    """The program's private print folders under `runtime`, each with its mode
    and whether it holds the printed pages."""
    found = []
    for name in sorted(os.listdir(runtime)):
        path = os.path.join(runtime, name)
        if name.startswith("molvane-pdf-") and os.path.isdir(path):
            found.append((path, os.stat(path).st_mode & 0o777, os.path.exists(os.path.join(path, "pages.pdf"))))
    return found


def start_pdf_export(h, label):
    """The three-page workbook opened in a program whose runtime folder is a
    fresh one of the scenario; Export PDF… from the print page, and its save
    dialog's window. Answers the dialog, the runtime folder and the target's
    folder."""
    runtime = os.path.join(h.home, "runtime")
    os.makedirs(runtime, mode=0o700)
    h.extra_env["XDG_RUNTIME_DIR"] = runtime
    h.restart()
    folder = ask_for_pdf_export(h)
    dialog = h.until(lambda: h.find_named("^Export PDF$"), "the 'Export PDF' dialog")
    h.screen(label, dialog)
    return dialog, runtime, folder


def printed_ahead(h, runtime):
    """Waits for the pages printed into the private folder while the dialog
    is open; the folder is the user's alone."""
    folders = h.until(lambda: [f for f in private_print_folders(runtime) if f[2]], "the pages printed while the dialog is open")
    if len(folders) != 1 or folders[0][1] != 0o700:
        raise Failure(f"the pages printed ahead into {folders}, not into one folder of mode 0700")


def no_print_folder_left(h, runtime):
    h.until(lambda: not private_print_folders(runtime), "the private print folder to be removed")


def web_processes(h):
    """The web processes the program has started and that still run."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        fields = stat[stat.rindex(")") + 2:].split()
        if name.startswith("WebKitWebProces") and fields[0] != "Z" and int(fields[1]) == h.proc.pid:
            found.append(int(entry))
    return found


def a_cancelled_pdf_export_leaves_no_file(h):
    """While the save dialog of Export PDF… is open the pages print into a
    folder of the program's own (mode 0700) under the runtime folder; Escape
    cancels the dialog, and then that folder is gone and no PDF is anywhere
    near the workbook."""
    dialog, runtime, folder = start_pdf_export(h, "export-dialog")
    printed_ahead(h, runtime)
    h.focus(dialog)
    h.key("Escape")
    h.until(lambda: not h.find_named("^Export PDF$"), "the dialog to close")
    no_print_folder_left(h, runtime)
    if os.listdir(folder) != ["pages.xlsx"]:
        raise Failure(f"a cancelled export left {os.listdir(folder)}")
    # The web processes started for the parts end with the export: only the
    # window's own is left.
    h.until(lambda: len(web_processes(h)) == 1, "the export's web processes to end")
    h.screen("cancelled")


def a_pdf_export_into_a_place_no_file_can_be_made_fails(h):
    """The pages print ahead as the dialog is open; the path chosen is in a
    folder where no file can be made (/proc, for any user): the move fails,
    the print into the chosen path runs as it did before the print ahead and
    fails too, and its failure shows as a toast; no file appears and the
    private folder is gone."""
    dialog, runtime, _ = start_pdf_export(h, "export-dialog")
    printed_ahead(h, runtime)
    if shows_toast(h.screen()):
        raise Failure("a toast shows before the export has failed")
    target = "/proc/molvane-export.pdf"
    h.save_as("Export PDF", target, "export-dialog-answered")
    h.until_screen(shows_toast, "the failure's toast", "failed")
    no_print_folder_left(h, runtime)
    if os.path.exists(target):
        raise Failure(f"{target} was written")


# A workbook of 1,000 rows of two columns under a header row: big enough that
# a data command over it and its save move real amounts of memory.
ROUNDS_ROWS = 1000
# How many times the file round runs in one program.
ROUNDS = 4
# How long the first round leaves the Open dialog open, in seconds.
HOLD_OPEN_DIALOG = 12.0


def write_rows_fixture(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    ws.append(["Region", "Amount"])
    for r in range(ROUNDS_ROWS):
        ws.append([f"R{r % 7}", r])
    wb.save(path)


def file_rounds_leave_no_fault(h):
    """The round a user makes with files, several times in one program: a
    1,000-row workbook opened, saved under a new name (Save As), a data
    command on it (AutoFilter on), saved in place (Ctrl+S), the open dialog
    shown and cancelled, a second window opened and closed. WebKit's own
    allocator is switched to the system one (Malloc=1), so that memory freed
    twice or through the wrong allocator, on the program's side or WebKit's,
    shows as a sanitizer report: every round ends with the program alive and
    no report in its output (the check after every scenario)."""
    folder = os.path.join(h.home, "files")
    os.makedirs(folder)
    path = os.path.join(folder, "rows.xlsx")
    write_rows_fixture(path)
    grid = open_in_program(h, path, "open")
    a2 = grid.cell("A2")
    for round_ in range(1, ROUNDS + 1):
        name = f"rows-{round_}.xlsx"
        target = os.path.join(folder, name)
        h.focus()
        h.key("ctrl+shift+s")
        h.save_as("Save As", target, f"round-{round_}-save-as")
        h.until(lambda: h.title().startswith(name) and "•" not in h.title(), f"the window to hold {name}")
        if not os.path.exists(target):
            raise Failure(f"Save As did not write {target}")

        h.focus()
        h.click((a2[0] + a2[2]) // 2, (a2[1] + a2[3]) // 2)
        h.key("ctrl+shift+l")
        h.until(lambda: "•" in h.title(), f"round {round_}: the AutoFilter to change the document")
        before = os.stat(target).st_mtime_ns
        h.key("ctrl+s")
        h.until(lambda: "•" not in h.title(), f"round {round_}: Ctrl+S to save")
        if os.stat(target).st_mtime_ns == before:
            raise Failure(f"round {round_}: the title shows the save, but {name} was not written")

        h.key("ctrl+o")
        dialog = h.until(lambda: h.find_named("^Open$"), f"round {round_}: the Open dialog")
        if round_ == 1:
            # Longer than the ten idle seconds after which WebKit lets go of
            # the script context the call came in: the answer still arrives.
            time.sleep(HOLD_OPEN_DIALOG)
        h.focus(dialog)
        h.key("Escape")
        h.until(lambda: not h.find_named("^Open$"), f"round {round_}: the Open dialog to close")
        # The cancelled dialog's answer has reached the page: it takes keys
        # for the document again.
        h.focus()
        h.key("ctrl+shift+l")
        h.until(lambda: "•" in h.title(), f"round {round_}: the page to take a command after the cancelled dialog")

        h.focus()
        h.key("ctrl+n")
        second = h.until(lambda: h.find_named("^Untitled"), f"round {round_}: a second window")
        h.screen(f"round-{round_}-second-window", second)
        h.focus(second)
        h.key("ctrl+w")
        h.until(lambda: not h.find_named("^Untitled"), f"round {round_}: the second window to close")
        h.alive()
    h.screen("rounds-done")


# The scenarios by group: each group runs as a test of its own, beside the
# others (--group); without a group or a scenario every group but the long
# file rounds runs.
GROUPS = {
    "edit": [
        typed_values_compute_and_undo,
        clicked_references_build_a_formula,
        opened_workbook_edited_saved_and_reopened,
        later_launches_open_their_files_in_the_running_program,
        unsaved_work_survives_a_crash,
        discarded_work_is_gone_and_no_workbook_takes_a_csv_name,
        a_click_into_the_name_box_replaces_its_address,
        a_context_menu_command_is_undone_at_once,
        a_pressed_ribbon_button_leaves_no_tooltip_over_its_dialog,
    ],
    "pdf": [
        exported_pdf_of_a_long_sheet,
        a_cancelled_pdf_export_leaves_no_file,
        a_pdf_export_into_a_place_no_file_can_be_made_fails,
    ],
    "rounds": [file_rounds_leave_no_fault],
}
SCENARIOS = GROUPS["edit"] + GROUPS["pdf"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--artifacts", required=True)
    p.add_argument("--page-dir", required=True)
    p.add_argument("--only", help="run only the scenario of this name")
    p.add_argument("--group", choices=sorted(GROUPS), help="run only the scenarios of this group")
    a = p.parse_args()
    every = [s for group in GROUPS.values() for s in group]
    if a.only is not None:
        chosen = [s for s in every if s.__name__ == a.only]
    else:
        chosen = GROUPS[a.group] if a.group else SCENARIOS
    if not chosen:
        p.error(f"no scenario named {a.only}")
    if not os.path.exists(os.path.join(a.page_dir, "index.html")):
        print(f"skipped: the page is not built ({a.page_dir}/index.html is missing), so the program shows its placeholder")
        return SKIP
    shutil.rmtree(a.artifacts, ignore_errors=True)
    os.makedirs(a.artifacts)
    failed = 0
    for scenario in chosen:
        h = Harness(a.program, a.artifacts, scenario.__name__)
        try:
            h.start()
            try:
                scenario(h)
            finally:
                # A report fails the scenario even where it did not stop the
                # program, and is named before any failure it caused.
                if h.proc is not None:
                    h.end_program()
                faults = h.faults()
                if faults:
                    raise Failure(f"the program reported a fault: {faults[0]}")
            print(f"ok {scenario.__name__}")
        except (Failure, subprocess.CalledProcessError) as e:
            failed += 1
            print(f"FAILED {scenario.__name__}: {e} (screenshots and the program's output in {a.artifacts})")
        finally:
            h.stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
