#!/usr/bin/python3
"""Pivot tables in a headless LibreOffice, as the pivot computation tests'
peer: reads a JSON object from argv[1], writes the results to argv[2].

Input: {"cells": [[header...], [row...], ...] (numbers or texts), "cases":
[{"row": n, "col": n, "data": n, "func": "SUM" | ... (GeneralFunction
names), "ref": null or {"type": "ITEM_DIFFERENCE" | ... (DataPilotField-
ReferenceType names), "field": n, "item": text or null, "itemType": "NAMED" |
"PREVIOUS" | "NEXT"}}]}. Every case is one DataPilot table of the cells with
one row field, one column field and one data field; its body is written as
lines "row item<TAB>column item<TAB>value", the items as LibreOffice shows
them with "*" for a total, the value "n:" and the number in %.10g form,
"e" for an error and "-" for an empty cell. Cases are separated by "==="
lines. LibreOffice runs on a private pipe and profile (argv[3], a folder)
and is stopped by its process id.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    spec = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet.DataPilotFieldOrientation import ROW, COLUMN, DATA
    from com.sun.star.sheet import DataPilotFieldReference
    from com.sun.star.table.CellContentType import EMPTY, VALUE, FORMULA

    rows = spec["cells"]
    with lopeer.libreoffice(workdir, "pivot_peer") as desktop:
        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                cell = sheet.getCellByPosition(c, r)
                if isinstance(v, (int, float)) and not isinstance(v, bool):
                    cell.setValue(v)
                elif isinstance(v, str):
                    cell.setString(v)
        source = CellRangeAddress(0, 0, 0, len(rows[0]) - 1, len(rows) - 1)
        out = []
        for n, case in enumerate(spec["cases"]):
            tables = sheet.getDataPilotTables()
            desc = tables.createDataPilotDescriptor()
            desc.setSourceRange(source)
            fields = desc.getDataPilotFields()
            fields.getByIndex(case["row"]).Orientation = ROW
            fields.getByIndex(case["col"]).Orientation = COLUMN
            data = fields.getByIndex(case["data"])
            data.Orientation = DATA
            data.Function = uno.Enum("com.sun.star.sheet.GeneralFunction", case["func"])
            if case.get("ref"):
                ref = case["ref"]
                fr = DataPilotFieldReference()
                fr.ReferenceType = uno.getConstantByName("com.sun.star.sheet.DataPilotFieldReferenceType." + ref["type"])
                fr.ReferenceField = rows[0][ref["field"]]
                fr.ReferenceItemType = uno.getConstantByName(
                    "com.sun.star.sheet.DataPilotFieldReferenceItemType." + ref.get("itemType", "NAMED"))
                fr.ReferenceItemName = ref.get("item") or ""
                data.Reference = fr
            name = f"P{n}"
            anchor = CellAddress(0, len(rows[0]) + 2, 0)
            tables.insertNewByName(name, anchor, desc)
            area = tables.getByName(name).getOutputRange()
            grid = []
            for r in range(area.StartRow, area.EndRow + 1):
                line = []
                for c in range(area.StartColumn, area.EndColumn + 1):
                    cell = sheet.getCellByPosition(c, r)
                    t = cell.getType()
                    if t == EMPTY:
                        line.append(None)
                    elif cell.getError() != 0:
                        line.append(("e",))
                    elif t == VALUE or t == FORMULA:
                        line.append(cell.getValue())
                    else:
                        line.append(cell.getString())
                grid.append(line)
            # The header row holds the row field's name in the first column;
            # the column items follow it.
            row_name = rows[0][case["row"]]
            head = next(i for i, line in enumerate(grid) if line[0] == row_name)

            def label(v):
                if v == "Total Result":
                    return "*"
                if isinstance(v, float):
                    return format(v, ".10g")
                return "" if v is None else str(v)

            cols = [label(v) for v in grid[head][1:]]
            result = []
            for line in grid[head + 1:]:
                key = label(line[0])
                for j, v in enumerate(line[1:]):
                    text = "-" if v is None else "e" if isinstance(v, tuple) else \
                        "n:" + format(v, ".10g") if isinstance(v, float) else "t:" + v
                    result.append(f"{key}\t{cols[j]}\t{text}")
            out.append("\n".join(result))
            tables.removeByName(name)
        doc.close(True)
    Path(sys.argv[2]).write_text("\n===\n".join(out) + "\n")


if __name__ == "__main__":
    main()
