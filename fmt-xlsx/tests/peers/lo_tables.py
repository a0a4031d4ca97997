"""LibreOffice as the tables' peer, on a private pipe and profile (the last
argument, a folder); LibreOffice is stopped by its process id.

  lo_tables.py read IN.xlsx OUT.txt CELLS WORKDIR
      opens the workbook, recalculates it, and writes one line per database
      range "db|name|Sheet!A1:B2|header|totals" (in name order), then one
      line per cell of CELLS (comma-separated "Sheet!A1") "Sheet!A1|value".
  lo_tables.py make OUT.xlsx WORKDIR
      builds a sheet with a named database range Stock over A1:C4 (header
      Item, Qty, Price) and saves it as xlsx.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def address_text(doc, addr):
    sheet = doc.Sheets.getByIndex(addr.Sheet)
    rng = sheet.getCellRangeByPosition(addr.StartColumn, addr.StartRow, addr.EndColumn, addr.EndRow)
    return sheet.Name + "!" + rng.AbsoluteName.split(".")[-1].replace("$", "")


def read(args):
    src, out_path, cells, workdir = args
    with lopeer.libreoffice(Path(workdir), "tables_peer") as desktop:
        doc = lopeer.load(desktop, Path(src).resolve().as_uri())
        doc.calculateAll()
        out = []
        ranges = doc.DatabaseRanges
        for name in sorted(ranges.getElementNames()):
            r = ranges.getByName(name)
            totals = getattr(r, "TotalsRow", False)
            out.append(f"db|{name}|{address_text(doc, r.DataArea)}|{int(bool(r.ContainsHeader))}|{int(bool(totals))}")
        for ref in [c for c in cells.split(",") if c]:
            sheet_name, cell_name = ref.split("!")
            cell = doc.Sheets.getByName(sheet_name).getCellRangeByName(cell_name)
            if cell.getError() != 0 or cell.getString() == "":
                out.append(f"{ref}|{cell.getString()}")
            else:
                v = cell.getValue()
                out.append(f"{ref}|{int(v) if v == int(v) else repr(v)}")
        doc.close(True)
        Path(out_path).write_text("\n".join(out) + "\n")


def make(args):
    out_path, workdir = args
    with lopeer.libreoffice(Path(workdir), "tables_make") as desktop:
        from com.sun.star.table import CellRangeAddress
        doc = lopeer.new_calc(desktop)
        sheet = doc.Sheets.getByIndex(0)
        rows = [["Item", "Qty", "Price"], ["a", 1, 2.5], ["b", 2, 4], ["c", 3, 1]]
        for r, row in enumerate(rows):
            for c, v in enumerate(row):
                cell = sheet.getCellByPosition(c, r)
                if isinstance(v, str):
                    cell.setString(v)
                else:
                    cell.setValue(v)
        addr = CellRangeAddress()
        addr.Sheet, addr.StartColumn, addr.StartRow, addr.EndColumn, addr.EndRow = 0, 0, 0, 2, 3
        doc.DatabaseRanges.addNewByName("Stock", addr)
        db = doc.DatabaseRanges.getByName("Stock")
        db.ContainsHeader = True
        db.AutoFilter = True
        doc.storeToURL(Path(out_path).resolve().as_uri(), lopeer.props(FilterName="Calc MS Excel 2007 XML"))
        doc.close(True)


if __name__ == "__main__":
    if sys.argv[1] == "read":
        read(sys.argv[2:])
    else:
        make(sys.argv[2:])
