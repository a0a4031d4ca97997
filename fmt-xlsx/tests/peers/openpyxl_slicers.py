"""openpyxl as a reader of a workbook with slicers.

  openpyxl_slicers.py IN.xlsx OUT.txt
      loads the workbook and writes "sheet|title|hidden rows" per worksheet
      (hidden rows as comma-separated numbers from 1), then "name|text" per
      workbook-level defined name.
"""
import sys
from pathlib import Path

import openpyxl


def main(src, out_path):
    wb = openpyxl.load_workbook(src)
    out = []
    for ws in wb.worksheets:
        hidden = sorted(r for r, d in ws.row_dimensions.items() if d.hidden)
        out.append(f"sheet|{ws.title}|{','.join(str(r) for r in hidden)}")
    names = wb.defined_names
    items = names.items() if hasattr(names, "items") else [(n.name, n) for n in names.definedName]
    for name, dn in sorted(items, key=lambda x: x[0]):
        out.append(f"name|{name}|{dn.attr_text}")
    Path(out_path).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
