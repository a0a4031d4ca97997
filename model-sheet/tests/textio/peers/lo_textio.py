#!/usr/bin/python3
"""Text files in a headless LibreOffice, as the text import tests' peer:
reads a JSON list of cases from argv[1], writes the results to argv[2].

Each case: {"file": path, "options": the CSV filter's option string,
"rows": n, "cols": n, "export": path or null, "ours": path or null,
"exportOptions": option string}. For each case the file is loaded with the
CSV filter and those options; its cells from A1 to (rows, cols) are given,
one row per line, cells tab-separated ("n:" and the number in %.17g form,
"t:" and the text with tabs and line breaks escaped, "-" for an empty cell).
When "export" is given, the sheet is saved there with the CSV filter and
"exportOptions", and when "ours" is given too, Python's csv module reads
both files and a line "export: same" or "export: differs" with both row
lists follows. Cases are separated by "===" lines. LibreOffice runs on a
private pipe and profile (argv[3], a folder) and is stopped by its process
id.
"""
import csv
import io
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

SOFFICE = "soffice"


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def csv_rows(path, encoding):
    data = Path(path).read_bytes().decode(encoding)
    if data.startswith("\ufeff"):
        data = data[1:]
    return [row for row in csv.reader(io.StringIO(data, newline=""))]


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.table.CellContentType import EMPTY, VALUE, FORMULA

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_textio_peer_{os.getpid()}"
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
        out = []
        for case in cases:
            doc = desktop.loadComponentFromURL(
                Path(case["file"]).as_uri(), "_blank", 0,
                (prop("Hidden", True), prop("FilterName", "Text - txt - csv (StarCalc)"),
                 prop("FilterOptions", case["options"])))
            sheet = doc.Sheets.getByIndex(0)
            lines = []
            for r in range(case["rows"]):
                cells = []
                for c in range(case["cols"]):
                    cell = sheet.getCellByPosition(c, r)
                    kind = cell.Type
                    if kind == EMPTY:
                        cells.append("-")
                    elif kind == VALUE or (kind == FORMULA and cell.getError() == 0 and cell.FormulaResultType2 == 1):
                        cells.append("n:%.17g" % cell.Value)
                    else:
                        cells.append("t:" + escaped(cell.String))
                lines.append("\t".join(cells))
            if case.get("export"):
                doc.storeToURL(Path(case["export"]).as_uri(),
                               (prop("FilterName", "Text - txt - csv (StarCalc)"),
                                prop("FilterOptions", case["exportOptions"])))
                if case.get("ours"):
                    theirs = csv_rows(case["export"], "utf-8")
                    ours = csv_rows(case["ours"], "utf-8")
                    lines.append("export: same" if theirs == ours else "export: differs")
                    if theirs != ours:
                        lines.append("theirs: " + json.dumps(theirs, ensure_ascii=False))
                        lines.append("ours: " + json.dumps(ours, ensure_ascii=False))
            doc.close(True)
            out.append("\n".join(lines))
        Path(sys.argv[2]).write_text("\n===\n".join(out) + "\n")
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()


if __name__ == "__main__":
    main()
