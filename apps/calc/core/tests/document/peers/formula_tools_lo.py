#!/usr/bin/python3
"""LibreOffice as the formula tools' peer: opens the workbook argv[1] in a
headless LibreOffice on a private pipe and profile (argv[3], a folder) and
writes to argv[2] one line per query over the first sheet, "name: r,c r,c ..."
with the cells (0-based, sorted) of the ranges the query answers:
XCellRangesQuery's content, empty, row and column difference and visible
cells over argv[4] (a range such as A1:F9, the active cell its top-left),
and XFormulaQuery's precedents and dependents of argv[5] (a cell), direct
and at all levels. LibreOffice is stopped by its process id."""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

SOFFICE = "soffice"
VALUE, DATETIME, STRING, FORMULA = 1, 2, 4, 16


def cells_of(ranges):
    out = set()
    for a in ranges.getRangeAddresses():
        for r in range(a.StartRow, a.EndRow + 1):
            for c in range(a.StartColumn, a.EndColumn + 1):
                out.add((r, c))
    return " ".join(f"{r},{c}" for r, c in sorted(out))


def main():
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_tools_peer_{os.getpid()}"
    proc = subprocess.Popen(
        [SOFFICE, "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
         f"-env:UserInstallation={(workdir / 'profile').as_uri()}", f"--accept=pipe,name={pipe};urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx, start = None, time.monotonic()
        while ctx is None:
            try:
                ctx = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            except Exception:
                if time.monotonic() - start > 90 or proc.poll() is not None:
                    raise SystemExit("LibreOffice did not start listening")
                time.sleep(0.2)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(Path(sys.argv[1]).resolve().as_uri(), "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        area = sheet.getCellRangeByName(sys.argv[4])
        active = area.getCellByPosition(0, 0).getCellAddress()
        cell = sheet.getCellRangeByName(sys.argv[5])
        out = [
            "constants: " + cells_of(area.queryContentCells(VALUE | DATETIME | STRING)),
            "formulas: " + cells_of(area.queryContentCells(FORMULA)),
            "blanks: " + cells_of(area.queryEmptyCells()),
            "rowDifferences: " + cells_of(area.queryRowDifferences(active)),
            "columnDifferences: " + cells_of(area.queryColumnDifferences(active)),
            "visibleCellsOnly: " + cells_of(area.queryVisibleCells()),
            "precedents: " + cells_of(cell.queryPrecedents(False)),
            "precedentsAll: " + cells_of(cell.queryPrecedents(True)),
            "dependents: " + cells_of(cell.queryDependents(False)),
            "dependentsAll: " + cells_of(cell.queryDependents(True)),
        ]
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


if __name__ == "__main__":
    main()
