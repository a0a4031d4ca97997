#!/usr/bin/python3
"""The program's self-test mode, run for real under a virtual display.

Run under xvfb-run and dbus-run-session (CTest does this). Starts the built
molvane-calc with --smoke and a workbook in a private home, with the window
printed into a PDF; the program must end with status 0 within the time
limit, print the result line naming the file, write the same line into the
result file, and leave a PDF that pdfinfo and pdftotext can read. A second
run with a relative PDF path must fail with status 1 and its one line; a
run with two files must pass its window checks and print their summary.
Exit status 0 when all pass, 1 on a failure, 77 when the page is not embedded.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

LIMIT = 120
SKIP = 77
EXPECTED = "ok Molvane Calc 3.14159.0 | {name} – Molvane Calc"


def run(program, workbook, home, pdf, out, more=()):
    env = dict(os.environ)
    env.update(
        HOME=home,
        XDG_DATA_HOME=os.path.join(home, "data"),
        XDG_CONFIG_HOME=os.path.join(home, "config"),
        XDG_CACHE_HOME=os.path.join(home, "cache"),
        WEBKIT_DISABLE_COMPOSITING_MODE="1",
        GDK_BACKEND="x11",
        NO_AT_BRIDGE="1",
        MOLVANE_SMOKE_OUT=out,
    )
    if pdf:
        env["MOLVANE_SMOKE_PDF"] = pdf
    try:
        r = subprocess.run([program, "--smoke", os.path.basename(workbook), *more], cwd=os.path.dirname(workbook), env=env, capture_output=True, text=True, timeout=LIMIT + 10)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"the self-test did not end within {LIMIT + 10} s")
    return r


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def made_workbook(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    for r in range(1, 21):
        ws.append([f"Item {r}", r, r * 1.5])
    wb.save(path)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--program", required=True)
    p.add_argument("--workbook", required=True)
    p.add_argument("--page-dir", required=True)
    a = p.parse_args()
    if not os.path.exists(os.path.join(a.page_dir, "index.html")):
        print(f"skipped: the page is not built ({a.page_dir}/index.html is missing)")
        return SKIP
    home = tempfile.mkdtemp(prefix="smoke-home-")
    failures = []
    try:
        name = os.path.basename(a.workbook)
        workbook = os.path.join(home, name)
        if os.path.exists(a.workbook):
            shutil.copyfile(a.workbook, workbook)
        else:
            # A checkout without the corpus beside it still runs the program:
            # on a small workbook of its own.
            print(f"note: {a.workbook} is missing; a workbook made here is used")
            made_workbook(workbook)
        pdf, out = os.path.join(home, "window.pdf"), os.path.join(home, "result.txt")

        r = run(a.program, workbook, home, pdf, out)
        line = EXPECTED.format(name=name)
        if r.returncode != 0:
            failures.append(f"status {r.returncode}, not 0; standard error ends: {r.stderr[-2000:]}")
        if line not in r.stdout.splitlines():
            failures.append(f"standard output {r.stdout!r} lacks the line {line!r}")
        if read(out) != line + "\n":
            failures.append(f"the result file holds {read(out)!r}")
        info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True)
        pages = [l.split()[-1] for l in info.stdout.splitlines() if l.startswith("Pages:")]
        if info.returncode != 0 or not pages or int(pages[0]) < 1:
            failures.append(f"the PDF is unreadable: {info.stderr.strip() or info.stdout.strip()}")
        else:
            text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
            if "Molvane" not in text:
                failures.append("the PDF of the window lacks the window's texts")

        r = run(a.program, workbook, home, "relative/window.pdf", out)
        bad = "smoke: FAIL page script: PDF: not an absolute path: relative/window.pdf"
        if r.returncode != 1 or bad not in r.stderr.splitlines() or read(out) != bad + "\n":
            failures.append(f"a relative PDF path ended with status {r.returncode} and {read(out)!r}")

        # Two files: one window each, the first in "main"; opening the second
        # again focuses its window; its close guard holds the close until
        # its page closes it.
        second = os.path.join(home, "second.xlsx")
        shutil.copyfile(workbook, second)
        r = run(a.program, workbook, home, None, out, ["second.xlsx"])
        windows = "windows doc-1+main \u2192 doc-1 closed, main kept"
        if r.returncode != 0 or r.stdout.splitlines()[:1] != [windows] or read(out) != line + "\n":
            failures.append(f"two files ended with status {r.returncode}, {r.stdout!r} and {r.stderr[-1500:]!r}")
    except AssertionError as e:
        failures.append(str(e))
    finally:
        shutil.rmtree(home, ignore_errors=True)
    for f in failures:
        print(f"FAILED: {f}")
    if not failures:
        print("ok the self-test passes on", os.path.basename(a.workbook))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
