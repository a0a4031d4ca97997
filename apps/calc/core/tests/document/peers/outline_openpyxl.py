# Reads a saved workbook with openpyxl and writes, one fact a line, the
# first sheet's row outline levels, hidden rows, summary settings and
# manual breaks, for the data-tool files test.
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
ws = book.worksheets[0]
out = []
for row, dim in sorted(ws.row_dimensions.items()):
    if dim.outline_level or dim.hidden:
        out.append(f"row {row} level={dim.outline_level} hidden={int(bool(dim.hidden))}")
for col, dim in sorted(ws.column_dimensions.items()):
    if dim.outline_level:
        out.append(f"col {col} level={dim.outline_level}")
props = ws.sheet_properties.outlinePr
if props is not None:
    out.append(f"summaryBelow={int(props.summaryBelow is not False)} summaryRight={int(props.summaryRight is not False)}")
out.append("rowBreaks=" + ",".join(str(b.id) for b in ws.row_breaks.brk))
out.append("colBreaks=" + ",".join(str(b.id) for b in ws.col_breaks.brk))
with open(sys.argv[2], "w", encoding="utf-8") as f:
    f.write("\n".join(out) + "\n")
