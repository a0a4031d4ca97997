"""LibreOffice as the pivot tables' peer, on a private pipe and profile (the
last argument, a folder); LibreOffice is stopped by its process id.

  lo_pivot.py make OUT.xlsx OUT.txt WORKDIR
      builds Data!A1:F13 (Region, Product, Channel, Sales, Date, Units) and a pivot
      table on the sheet Pivot: Region and Product on rows (tabular layout,
      Product's item C hidden), Channel on columns, the sum of Sales and the
      count of Units, Date grouped by months in place as a third row field,
      row grand totals off; saves as xlsx and writes what it set, then the
      output's value cells ("value|field=item;...|data|number").
  lo_pivot.py read IN.xlsx OUT.txt WORKDIR
      opens the workbook and writes every pivot table's value cells in the
      same form, after a line "table|sheet|name"; then per chart
      "chart|sheet|categories", each category its labels outermost first
      joined by "/", the categories joined by ";".
"""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

ROWS = [
    ["Region", "Product", "Channel", "Sales", "Date", "Units"],
    ["East", "A", "Web", 10, 45306, 1],
    ["East", "B", "Shop", 20, 45310, 2],
    ["East", "C", "Web", 3, 45340, 3],
    ["West", "A", "Shop", 5, 45341, 4],
    ["West", "B", "Web", 7, 45370, 5],
    ["West", "C", "Shop", 11, 45371, 6],
    ["East", "A", "Shop", 2, 45372, 7],
    ["West", "A", "Web", 4, 45307, 8],
    ["North", "B", "Web", 9, 45308, 9],
    ["North", "C", "Shop", 6, 45339, 10],
    ["North", "A", "Web", 1, 45369, 11],
    ["East", "B", "Web", 8, 45311, 12],
]


def value_lines(doc):
    from com.sun.star.table import CellAddress
    out = []
    for s in range(doc.Sheets.getCount()):
        sheet = doc.Sheets.getByIndex(s)
        tables = sheet.getDataPilotTables()
        for name in sorted(tables.getElementNames()):
            t = tables.getByName(name)
            out.append(f"table|{sheet.Name}|{name}")
            rng = t.getOutputRange()
            for row in range(rng.StartRow, rng.EndRow + 1):
                for col in range(rng.StartColumn, rng.EndColumn + 1):
                    addr = CellAddress()
                    addr.Sheet, addr.Column, addr.Row = rng.Sheet, col, row
                    try:
                        pos = t.getPositionData(addr)
                    except Exception:
                        continue
                    # 1: a result cell.
                    if int(pos.PositionType) != 1:
                        continue
                    data = pos.PositionData
                    keys = sorted(f"{f.FieldName}={getattr(f, 'MatchValueName', '') or f.MatchValue}" for f in data.FieldFilters)
                    cell = sheet.getCellByPosition(col, row)
                    if cell.getString() == "":
                        continue
                    out.append(f"value|{';'.join(keys)}|{data.DataFieldIndex}|{cell.getValue()!r}")
    return out


def chart_lines(doc):
    out = []
    for s in range(doc.Sheets.getCount()):
        sheet = doc.Sheets.getByIndex(s)
        charts = sheet.getCharts()
        for name in charts.getElementNames():
            data = charts.getByName(name).getEmbeddedObject().getData()
            categories = ";".join("/".join(levels) for levels in data.getComplexRowDescriptions())
            out.append(f"chart|{sheet.Name}|{categories}")
    return out


def make(args):
    out_path, facts_path, workdir = args
    with lopeer.libreoffice(Path(workdir), "pivot_make") as desktop:
        from com.sun.star.table import CellAddress, CellRangeAddress
        from com.sun.star.sheet.DataPilotFieldOrientation import ROW, COLUMN, DATA
        from com.sun.star.sheet.GeneralFunction import SUM, COUNT
        doc = lopeer.new_calc(desktop)
        data = doc.Sheets.getByIndex(0)
        data.Name = "Data"
        for r, row in enumerate(ROWS):
            for c, v in enumerate(row):
                cell = data.getCellByPosition(c, r)
                if isinstance(v, str):
                    cell.setString(v)
                else:
                    cell.setValue(v)
        # Dates shown as dates, so that the grouping reads them as dates.
        fmt = doc.NumberFormats.queryKey("YYYY-MM-DD", doc.CharLocale, False)
        if fmt == -1:
            fmt = doc.NumberFormats.addNew("YYYY-MM-DD", doc.CharLocale)
        data.getCellRangeByName("E2:E13").NumberFormat = fmt
        doc.Sheets.insertNewByName("Pivot", 1)
        pivot_sheet = doc.Sheets.getByName("Pivot")
        tables = pivot_sheet.getDataPilotTables()
        desc = tables.createDataPilotDescriptor()
        src = CellRangeAddress()
        src.Sheet, src.StartColumn, src.StartRow, src.EndColumn, src.EndRow = 0, 0, 0, 5, len(ROWS) - 1
        desc.setSourceRange(src)
        fields = desc.getDataPilotFields()
        fields.getByName("Region").Orientation = ROW
        fields.getByName("Product").Orientation = ROW
        fields.getByName("Channel").Orientation = COLUMN
        sales = fields.getByName("Sales")
        sales.Orientation = DATA
        sales.Function = SUM
        # Two data fields over one source field do not survive LibreOffice's
        # own xlsx round trip, so the count is over Units.
        count = fields.getByName("Units")
        count.Orientation = DATA
        count.Function = COUNT
        desc.RowGrand = False
        desc.ColumnGrand = True
        at = CellAddress()
        at.Sheet, at.Column, at.Row = 1, 0, 0
        tables.insertNewByName("Sales", at, desc)
        table = tables.getByName("Sales")
        table.RowGrand = False
        table.ColumnGrand = True
        tf = table.getDataPilotFields()
        product = tf.getByName("Product")
        product.getItems().getByName("C").IsHidden = True
        from com.sun.star.sheet import DataPilotFieldLayoutInfo
        layout = DataPilotFieldLayoutInfo()
        layout.LayoutMode = 0  # tabular
        layout.AddEmptyLines = False
        tf.getByName("Region").LayoutInfo = layout
        tf.getByName("Product").LayoutInfo = layout
        # The month grouping of Date, in place, as a third row field.
        from com.sun.star.sheet import DataPilotFieldGroupInfo
        date = tf.getByName("Date")
        date.Orientation = ROW
        info = DataPilotFieldGroupInfo()
        info.HasAutoStart = True
        info.HasAutoEnd = True
        info.HasDateValues = True
        info.GroupBy = 16  # months
        date.createDateGroup(info)
        doc.calculateAll()
        lines = ["set|rows|Region,Product,Date", "set|cols|Channel", "set|hidden|Product=C",
                 "set|layout|tabular", "set|rowGrand|0", "set|group|Date=months"]
        lines += value_lines(doc)
        doc.storeToURL(Path(out_path).resolve().as_uri(), lopeer.props(FilterName="Calc MS Excel 2007 XML"))
        doc.close(True)
        Path(facts_path).write_text("\n".join(lines) + "\n")


def read(args):
    src, out_path, workdir = args
    with lopeer.libreoffice(Path(workdir), "pivot_read") as desktop:
        doc = lopeer.load(desktop, Path(src).resolve().as_uri())
        doc.calculateAll()
        lines = value_lines(doc) + chart_lines(doc)
        doc.close(True)
        Path(out_path).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2:])
    else:
        read(sys.argv[2:])
