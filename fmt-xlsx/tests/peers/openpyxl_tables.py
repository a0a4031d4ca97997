"""The tables openpyxl reads from each file, one JSON line per file.

  openpyxl_tables.py LIST.txt OUT.txt

LIST.txt holds one path a line; each line of OUT.txt is a JSON object
{"file": name, "tables": [...]} with the tables of every worksheet in sheet
order and each sheet's in the order openpyxl lists them; "done" ends the
output. A table is {"sheet", "name", "ref", "header", "totals", "style",
"look": [first, last, rows, columns], "filter": ref or null, "columns":
[[id, name, totalsFunction, totalsLabel, calculated, totalsFormula], ...]}.
"""
import json
import os
import sys
import warnings

import openpyxl

warnings.simplefilter("ignore")


def text_of(formula):
    if formula is None:
        return None
    return getattr(formula, "attr_text", formula)


def tables_of(path):
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        for t in ws.tables.values():
            info = t.tableStyleInfo
            cols = []
            for c in t.tableColumns:
                cols.append([c.id, c.name, c.totalsRowFunction, c.totalsRowLabel,
                             text_of(c.calculatedColumnFormula), text_of(c.totalsRowFormula)])
            out.append({
                "sheet": ws.title,
                "name": t.displayName,
                "ref": t.ref,
                "header": t.headerRowCount != 0,
                "totals": bool(t.totalsRowCount),
                "style": (info.name or "") if info is not None else "",
                "look": [bool(info.showFirstColumn), bool(info.showLastColumn), bool(info.showRowStripes),
                         bool(info.showColumnStripes)] if info is not None else [False] * 4,
                "filter": t.autoFilter.ref if t.autoFilter is not None else None,
                "columns": cols,
            })
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as out:
        for line in f:
            path = line.rstrip("\n")
            if not path:
                continue
            out.write(json.dumps({"file": os.path.basename(path), "tables": tables_of(path)}) + "\n")
        out.write("done\n")


if __name__ == "__main__":
    main()
