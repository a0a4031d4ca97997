#!/usr/bin/python3
"""The records behind pivot value cells in a headless LibreOffice, as the
peer of the workbook's pivot details: reads a JSON object from argv[1],
writes the results to argv[2].

Input: {"cells": [[header...], [row...], ...] (numbers or texts), "row": n,
"col": n, "data": n}. One DataPilot table of the cells with that row,
column and data field is laid out; for every body cell its drill-down data
(getDrillDownData) is written as a block: the first line "row item<TAB>
column item" (items as shown, "*" for a total), then one line per row of the
drill-down data, header first, its values tab-separated ("n:" and the
number in %.10g form, "t:" and the text, "-" for an empty value). Blocks are
separated by "===" lines. LibreOffice runs on a private pipe and profile
(argv[3], a folder) and is stopped by its process id.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def text(v):
    if v is None or v == "":
        return "-"
    if isinstance(v, bool):
        return "b:" + str(v)
    if isinstance(v, (int, float)):
        return "n:" + format(float(v), ".10g")
    return "t:" + str(v)


def label(v):
    if v == "Total Result":
        return "*"
    if isinstance(v, float):
        return format(v, ".10g")
    return "" if v is None else str(v)


def main():
    spec = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno  # noqa: F401 (makes the com.sun.star modules importable)
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet.DataPilotFieldOrientation import ROW, COLUMN, DATA
    from com.sun.star.table.CellContentType import EMPTY, VALUE, FORMULA

    rows = spec["cells"]
    with lopeer.libreoffice(workdir, "pivot_details_peer") as desktop:
        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                cell = sheet.getCellByPosition(c, r)
                if isinstance(v, (int, float)) and not isinstance(v, bool):
                    cell.setValue(v)
                elif isinstance(v, str):
                    cell.setString(v)
        tables = sheet.getDataPilotTables()
        desc = tables.createDataPilotDescriptor()
        desc.setSourceRange(CellRangeAddress(0, 0, 0, len(rows[0]) - 1, len(rows) - 1))
        fields = desc.getDataPilotFields()
        fields.getByIndex(spec["row"]).Orientation = ROW
        fields.getByIndex(spec["col"]).Orientation = COLUMN
        fields.getByIndex(spec["data"]).Orientation = DATA
        tables.insertNewByName("P", CellAddress(0, len(rows[0]) + 2, 0), desc)
        table = tables.getByName("P")
        area = table.getOutputRange()

        def shown(r, c):
            cell = sheet.getCellByPosition(c, r)
            t = cell.getType()
            if t == EMPTY:
                return None
            if t == VALUE or t == FORMULA:
                return cell.getValue()
            return cell.getString()

        row_name = rows[0][spec["row"]]
        head = next(r for r in range(area.StartRow, area.EndRow + 1) if shown(r, area.StartColumn) == row_name)
        out = []
        for r in range(head + 1, area.EndRow + 1):
            for c in range(area.StartColumn + 1, area.EndColumn + 1):
                block = [label(shown(r, area.StartColumn)) + "\t" + label(shown(head, c))]
                for line in table.getDrillDownData(CellAddress(0, c, r)):
                    block.append("\t".join(text(v) for v in line))
                out.append("\n".join(block))
        doc.close(True)
    Path(sys.argv[2]).write_text("\n===\n".join(out) + "\n")


if __name__ == "__main__":
    main()
