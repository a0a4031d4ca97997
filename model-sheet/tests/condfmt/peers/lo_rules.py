#!/usr/bin/python3
"""Row and column edits on rules in a headless LibreOffice, as the rule
tests' peer: reads a JSON list of cases from argv[1], writes the results to
argv[2].

Each case: {"rules": [{"sqref": "B2:B10 D4", "formula": "B2>5"}, ...] (in
priority order) and "edits": [["insertRows" | "deleteRows" | "insertCols" |
"deleteCols", at, count], ...] (0-based). openpyxl writes a workbook with
those expression rules, LibreOffice opens it, makes the edits through UNO
and saves it as XLSX, and openpyxl reads it back: a case gives one line per
rule left, in priority order, its sqref and its formula separated by a tab.
Cases are separated by "===" lines. LibreOffice runs on a private pipe and
profile (argv[3], a folder) and is stopped by its process id.
"""
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

SOFFICE = "soffice"


def write_case(case, path):
    from openpyxl import Workbook
    from openpyxl.formatting.rule import FormulaRule
    from openpyxl.styles import PatternFill
    wb = Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws["A1"] = 1
    for i, rule in enumerate(case["rules"]):
        fill = PatternFill(start_color=f"FF{i * 40 % 256:02X}0000", end_color=f"FF{i * 40 % 256:02X}0000",
                           fill_type="solid")
        ws.conditional_formatting.add(rule["sqref"], FormulaRule(formula=[rule["formula"]], fill=fill))
    wb.save(path)


def read_case(path):
    from openpyxl import load_workbook
    ws = load_workbook(path)["Sheet1"]
    found = []
    for cf in ws.conditional_formatting:
        for rule in cf.rules:
            found.append((rule.priority or 0, str(cf.sqref), rule.formula[0] if rule.formula else ""))
    found.sort(key=lambda r: r[0])
    return "\n".join(f"{sqref}\t{formula}" for _, sqref, formula in found)


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.beans import PropertyValue

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_rules_peer_{os.getpid()}"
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
        for n, case in enumerate(cases):
            src, dst = workdir / f"in{n}.xlsx", workdir / f"out{n}.xlsx"
            write_case(case, src)
            doc = desktop.loadComponentFromURL(src.as_uri(), "_blank", 0, (prop("Hidden", True),))
            sheet = doc.Sheets.getByIndex(0)
            for kind, at, count in case["edits"]:
                lines = sheet.getRows() if kind.endswith("Rows") else sheet.getColumns()
                if kind.startswith("insert"):
                    lines.insertByIndex(at, count)
                else:
                    lines.removeByIndex(at, count)
            doc.storeToURL(dst.as_uri(), (prop("FilterName", "Calc MS Excel 2007 XML"),))
            doc.close(True)
            out.append(read_case(dst))
        Path(sys.argv[2]).write_text("\n===\n".join(out) + "\n")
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
