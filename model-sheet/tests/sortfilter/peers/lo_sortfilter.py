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
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.table import TableSortField
    from com.sun.star.sheet import TableFilterField
    from com.sun.star.sheet.FilterOperator import EQUAL, GREATER, TOP_VALUES
    from com.sun.star.table.CellContentType import EMPTY, VALUE

    with lopeer.libreoffice(workdir, "sortfilter_peer") as desktop:
        out = []
        for case in cases:
            doc = lopeer.new_calc(desktop)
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
                desc = (lopeer.prop("SortFields", uno.Any("[]com.sun.star.table.TableSortField", tuple(fields))),
                        lopeer.prop("ContainsHeader", s["header"]), lopeer.prop("IsSortColumns", s["columns"]),
                        lopeer.prop("IsCaseSensitive", s["caseSensitive"]))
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
if __name__ == "__main__":
    main()
