#!/usr/bin/python3
"""LibreOffice as the data tools' peer: opens the workbook argv[1] in a
headless LibreOffice on a private pipe and profile (argv[3], a folder) and
writes to argv[2] one fact a line: for the goal-seek sheet "Seek" the
input LibreOffice's seekGoal finds for each formula of column B (changing
the cell beside it in A, target in C); for the sheet "Sub", after a full
recalculation, the value of every formula cell; for the sheet "Raw", the
grand total that applySubTotals writes (sum of column B grouped by A).
LibreOffice is stopped by its process id."""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

SOFFICE = "soffice"


def main():
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet import SubTotalColumn
    from com.sun.star.sheet.GeneralFunction import SUM

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_datatools_peer_{os.getpid()}"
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
        doc.calculateAll()
        out = []
        seek = doc.Sheets.getByName("Seek")
        for row in range(0, 50):
            if seek.getCellByPosition(1, row).getFormula() == "":
                break
            target = seek.getCellByPosition(2, row).getValue()
            r = doc.seekGoal(CellAddress(seek.RangeAddress.Sheet, 1, row), CellAddress(seek.RangeAddress.Sheet, 0, row),
                             repr(target))
            out.append(f"seek {row} {r.Result!r}")
        sub = doc.Sheets.getByName("Sub")
        for row in range(0, 40):
            for col in range(0, 4):
                cell = sub.getCellByPosition(col, row)
                if cell.getFormula().startswith("="):
                    out.append(f"sub {row},{col} {cell.getValue()!r}")
        raw = doc.Sheets.getByName("Raw")
        used = raw.createCursor()
        used.gotoEndOfUsedArea(False)
        last = used.RangeAddress.EndRow
        area = raw.getCellRangeByPosition(0, 0, 1, last)
        desc = area.createSubTotalDescriptor(True)
        column = SubTotalColumn()
        column.Column, column.Function = 1, SUM
        desc.addNew((column,), 0)
        area.applySubTotals(desc, True)
        doc.calculateAll()
        for row in range(0, last + 40):
            if raw.getCellByPosition(1, row).getFormula().startswith("="):
                out.append(f"raw {row} {raw.getCellByPosition(1, row).getValue()!r}")
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


if __name__ == "__main__":
    main()
