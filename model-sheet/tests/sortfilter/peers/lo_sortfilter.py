#!/usr/bin/python3
"""Sorts and filters in a headless LibreOffice, as the sort and filter tests'
peer: reads a JSON list of cases from argv[1], writes the results to argv[2].

Each case: {"cells": [[...row...], ...] (numbers, texts or null), and either
"sort": {"keys": [[field, ascending], ...], "header": bool, "caseSensitive":
bool, "columns": bool} or "filter": {"field": n, "op": "equal" | "greater" |
"top" | "contains", "value": text or number}}. A sort gives the cells
afterwards, a row per line, cells tab-separated ("n:" and the number in
%.15g form, "t:" and the text, "-" for an empty cell); a filter gives a line
of 1 and 0, each data row's IsVisible. Cases are separated by "===" lines.
LibreOffice runs on a private pipe and profile (argv[3], a folder) and is
stopped by its process id.
"""
import json
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

SOFFICE = "soffice"


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.table import TableSortField
    from com.sun.star.sheet import TableFilterField
    from com.sun.star.sheet.FilterOperator import EQUAL, GREATER, TOP_VALUES
    from com.sun.star.table.CellContentType import EMPTY, VALUE

    def prop(name, value):
        p = PropertyValue()
        p.Name, p.Value = name, value
        return p

    pipe = f"molvane_sortfilter_peer_{os.getpid()}"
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
            doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
            sheet = doc.Sheets.getByIndex(0)
            rows = case["cells"]
            for r, row in enumerate(rows):
                for c, v in enumerate(row):
                    cell = sheet.getCellByPosition(c, r)
                    if isinstance(v, (int, float)) and not isinstance(v, bool):
                        cell.setValue(v)
                    elif isinstance(v, str):
                        cell.setString(v)
            area = sheet.getCellRangeByPosition(0, 0, len(rows[0]) - 1, len(rows) - 1)
            if "sort" in case:
                s = case["sort"]
                fields = []
                for field, ascending in s["keys"]:
                    f = TableSortField()
                    f.Field, f.IsAscending, f.IsCaseSensitive = field, ascending, s["caseSensitive"]
                    fields.append(f)
                desc = (prop("SortFields", uno.Any("[]com.sun.star.table.TableSortField", tuple(fields))),
                        prop("ContainsHeader", s["header"]), prop("IsSortColumns", s["columns"]),
                        prop("IsCaseSensitive", s["caseSensitive"]))
                area.sort(desc)
                result = []
                for r in range(len(rows)):
                    line = []
                    for c in range(len(rows[0])):
                        cell = sheet.getCellByPosition(c, r)
                        t = cell.getType()
                        line.append("-" if t == EMPTY else
                                    "n:" + format(cell.getValue(), ".15g") if t == VALUE else "t:" + cell.getString())
                    result.append("\t".join(line))
                out.append("\n".join(result))
            else:
                f = case["filter"]
                desc = area.createFilterDescriptor(True)
                desc.ContainsHeader = True
                field = TableFilterField()
                field.Field = f["field"]
                op = f["op"]
                value = f["value"]
                if op == "contains":
                    desc.UseRegularExpressions = True
                    field.Operator, field.IsNumeric, field.StringValue = EQUAL, False, f".*{value}.*"
                else:
                    field.Operator = {"equal": EQUAL, "greater": GREATER, "top": TOP_VALUES}[op]
                    if isinstance(value, str):
                        field.IsNumeric, field.StringValue = False, value
                    else:
                        field.IsNumeric, field.NumericValue = True, value
                desc.setFilterFields((field,))
                area.filter(desc)
                out.append("".join("1" if sheet.getRows().getByIndex(r).IsVisible else "0"
                                   for r in range(1, len(rows))))
            doc.close(True)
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
