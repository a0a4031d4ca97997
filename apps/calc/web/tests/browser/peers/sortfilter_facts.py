#!/usr/bin/python3
"""What openpyxl and LibreOffice read of a saved workbook's filter and sort.

    sortfilter_facts.py file.xlsx [rows]

Prints one JSON object: "openpyxl" with the AutoFilter's ref, its filter
columns (column id and values), the sort state (ref and conditions) and the
hidden rows (1-based); "libreoffice" with the rows it shows invisible
(1-based, among the first `rows`) and the fields of the sheet's AutoFilter
(0-based field, values). LibreOffice is started on a private pipe and profile
and stopped by its process id.
"""
import json
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

SOFFICE = "/usr/lib/libreoffice/program/soffice"


def openpyxl_facts(path):
    import openpyxl
    from openpyxl.worksheet.filters import SortState
    from openpyxl.xml.functions import fromstring

    wb = openpyxl.load_workbook(path)
    ws = wb.worksheets[0]
    af = ws.auto_filter
    columns = []
    for fc in af.filterColumn:
        values = list(fc.filters.filter) if fc.filters is not None else []
        columns.append({"colId": fc.colId, "values": values, "blank": bool(fc.filters.blank) if fc.filters is not None else False})
    # openpyxl keeps a sortState only inside autoFilter; the worksheet's own
    # sortState element is read here with openpyxl's record of it.
    sort = None
    with zipfile.ZipFile(path) as z:
        tree = fromstring(z.read("xl/worksheets/sheet1.xml"))
    for el in tree:
        if el.tag.endswith("}sortState"):
            st = SortState.from_tree(el)
            sort = {"ref": st.ref, "conditions": [{"ref": c.ref, "descending": bool(c.descending)} for c in st.sortCondition]}
    hidden = sorted(r for r, d in ws.row_dimensions.items() if d.hidden)
    return {"ref": af.ref, "columns": columns, "sortState": sort, "hidden": hidden}


def libreoffice_facts(path, rows):
    with tempfile.TemporaryDirectory(prefix="molvane-lo-") as work, \
            lopeer.libreoffice(work, "sortfilter", 60, SOFFICE) as desktop:
        doc = lopeer.load(desktop, Path(path).resolve().as_uri(), ReadOnly=True)
        sheet = doc.Sheets.getByIndex(0)
        invisible = [r + 1 for r in range(rows) if not sheet.Rows.getByIndex(r).IsVisible]
        fields = []
        ranges = doc.getPropertyValue("UnnamedDatabaseRanges")
        if ranges.hasByTable(0):
            desc = ranges.getByTable(0).getFilterDescriptor()
            for f in desc.getFilterFields3():
                fields.append({"field": f.Field, "values": sorted(v.StringValue for v in f.Values)})
        doc.close(True)
        return {"invisible": invisible, "fields": fields}


def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    print(json.dumps({"openpyxl": openpyxl_facts(path), "libreoffice": libreoffice_facts(path, rows)}))


if __name__ == "__main__":
    main()
