"""openpyxl as a reader of saved pivot tables.

  openpyxl_pivot.py IN.xlsx OUT.txt
      loads the workbook (pivot caches and records included) and writes per
      pivot table "table|sheet|name|location", then per cache field
      "field|name|shared item count", then "records|count".
"""
import sys
from pathlib import Path

import openpyxl


def main(src, out_path):
    wb = openpyxl.load_workbook(src)
    out = []
    for ws in wb.worksheets:
        for p in ws._pivots:
            out.append(f"table|{ws.title}|{p.name}|{p.location.ref}")
            for f in p.cache.cacheFields:
                shared = f.sharedItems
                count = len(shared._fields) if shared is not None and hasattr(shared, "_fields") else 0
                if shared is not None and shared.count is not None:
                    count = shared.count
                out.append(f"field|{f.name}|{count}")
            records = getattr(p.cache, "records", None)
            out.append(f"records|{len(records.r) if records is not None else -1}")
    Path(out_path).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
