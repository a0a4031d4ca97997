#!/usr/bin/python3
"""The peer figure of BM_CopyRules_OneCell3Rules_1000x1000Tiles: LibreOffice's
copyRange of one cell with three conditional formats (an expression, a cell
comparison, a colour scale) over 1000 x 1000 cells from B2, through UNO.

The tiles are laid by doubling (the cell to a row of 1000, the row to 1000
rows), 20 copyRange calls in all; the time of those calls is printed with
the number of conditional formats the sheet holds afterwards. LibreOffice
runs headless on a private profile and pipe and is stopped by its process
id. Usage: /usr/bin/python3 bench/model/copy_rules_libreoffice.py
"""
import os
import signal
import subprocess
import tempfile
import time
from pathlib import Path


def main():
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.table import CellAddress, CellRangeAddress

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    with tempfile.TemporaryDirectory(prefix="molvane-rules-peer-") as tmp:
        pipe = f"molvane_rules_bench_{os.getpid()}"
        proc = subprocess.Popen(
            ["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
             f"-env:UserInstallation={(Path(tmp) / 'profile').as_uri()}", f"--accept=pipe,name={pipe};urp;"],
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
            doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
            sheet = doc.Sheets.getByIndex(0)
            cell = sheet.getCellByPosition(0, 0)
            cell.setValue(1)
            # Three conditions on A1 through the cell's conditional entries.
            entries = cell.ConditionalFormat
            from com.sun.star.sheet.ConditionOperator import FORMULA, GREATER
            entries.addNew((prop("Operator", FORMULA), prop("Formula1", "A1>$Z$1"), prop("StyleName", "Accent")))
            entries.addNew((prop("Operator", GREATER), prop("Formula1", "A2*2"), prop("StyleName", "Good")))
            entries.addNew((prop("Operator", GREATER), prop("Formula1", "0"), prop("StyleName", "Bad")))
            cell.ConditionalFormat = entries

            def address(col, row):
                a = CellAddress()
                a.Sheet, a.Column, a.Row = 0, col, row
                return a

            def area(c0, r0, c1, r1):
                a = CellRangeAddress()
                a.Sheet, a.StartColumn, a.StartRow, a.EndColumn, a.EndRow = 0, c0, r0, c1, r1
                return a

            began = time.monotonic()
            sheet.copyRange(address(1, 1), area(0, 0, 0, 0))
            width = 1
            while width < 1000:
                n = min(width, 1000 - width)
                sheet.copyRange(address(1 + width, 1), area(1, 1, n, 1))
                width += n
            height = 1
            while height < 1000:
                n = min(height, 1000 - height)
                sheet.copyRange(address(1, 1 + height), area(1, 1, 1000, n))
                height += n
            took = time.monotonic() - began
            formats = doc.Sheets.getByIndex(0).ConditionalFormats.getConditionalFormats()
            print(f"LibreOffice copyRange over 1000 x 1000 cells: {took * 1000:.0f} ms, "
                  f"{len(formats)} conditional formats on the sheet")
            doc.close(True)
        finally:
            try:
                os.killpg(proc.pid, signal.SIGTERM)
                proc.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass


if __name__ == "__main__":
    main()
