#!/usr/bin/python3
"""The peer figure of BM_InvalidCells_List_200kCells_1kEntries: LibreOffice's
XSheetAuditing.showInvalid() on the same workbook, through UNO.

Z1:Z1000 hold the entries item0..item999, A1:A200000 the texts the benchmark
writes (every 97th naming an entry that is not in the list), and column A
carries a list validation with the source $Z$1:$Z$1000. The time of
showInvalid() is printed with the number of circles it drew (LibreOffice
draws at most a fixed number of them). LibreOffice runs headless on a
private profile and pipe and is stopped by its process id.
Usage: /usr/bin/python3 bench/model/invalid_cells_libreoffice.py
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
    from com.sun.star.sheet.ValidationType import LIST

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    with tempfile.TemporaryDirectory(prefix="molvane-invalid-peer-") as tmp:
        pipe = f"molvane_invalid_bench_{os.getpid()}"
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
            sheet.getCellRangeByName("Z1:Z1000").setDataArray(tuple((f"item{r}",) for r in range(1000)))
            values = tuple((f"item{5000 + r if r % 97 == 0 else (r * 31) % 1000}",) for r in range(200000))
            sheet.getCellRangeByName("A1:A200000").setDataArray(values)
            column = sheet.getCellRangeByName("A1:A1048576")
            v = column.Validation
            v.Type = LIST
            v.Formula1 = "$Z$1:$Z$1000"
            v.ShowErrorMessage = True
            column.Validation = v
            began = time.monotonic()
            sheet.showInvalid()
            took = time.monotonic() - began
            print(f"LibreOffice showInvalid over 200,000 list cells: {took * 1000:.0f} ms, "
                  f"{sheet.DrawPage.Count} circles")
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
