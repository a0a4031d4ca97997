"""What openpyxl reads from a file, as a list of fact lines, for the save tests.

  openpyxl_facts.py IN.xlsx OUT.json

One line per fact, "Sheet!A1 v=s:text", "Sheet!A1 f==SUM(A1:A2)", "Sheet!A1 nf=0.00",
"Sheet!A1 font.b=1", "Sheet!A1 fill=FFFFFF00", "Sheet!A1 border.left=thin", "Sheet merge=A1:B2",
"Sheet freeze=B2", "Sheet width.C=12.5", "Sheet colhidden.D=1", "Sheet rowhidden.5=1",
"sheet Sheet=hidden", "name Rate=Data!$B$2", "Sheet prot.sheet=1", "book prot.lockStructure=1",
"Sheet!A1 link.target=https://...", "Sheet!A1 link.location=Other!A1", "chartsheet Chart1 charts=1".
"""
import datetime
import json
import sys

import openpyxl
from openpyxl.utils import get_column_letter
from openpyxl.utils.datetime import to_excel


def number(value):
    return repr(float(value))


def value_fact(value, data_type):
    if isinstance(value, bool):
        return "b:" + ("1" if value else "0")
    if isinstance(value, (int, float)):
        return "n:" + number(value)
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        # A date format shows the serial number as a date; the value is the number.
        return "n:" + number(to_excel(value))
    if data_type == "e":
        return "e:" + str(value)
    return "s:" + str(value)


def facts(path):
    values = openpyxl.load_workbook(path, data_only=True)
    formulas = openpyxl.load_workbook(path)
    out = []
    for ws in formulas.worksheets:
        title = ws.title
        out.append(f"sheet {title}={ws.sheet_state}")
        vs = values[title]
        for row in ws.iter_rows():
            for cell in row:
                at = f"{title}!{cell.coordinate}"
                if isinstance(cell.value, str) and cell.data_type == "f":
                    out.append(f"{at} f={cell.value}")
                v = vs[cell.coordinate]
                if v.value is not None:
                    out.append(f"{at} v={value_fact(v.value, v.data_type)}")
                if cell.number_format != "General":
                    out.append(f"{at} nf={cell.number_format}")
                font = cell.font
                if font.b:
                    out.append(f"{at} font.b=1")
                if font.i:
                    out.append(f"{at} font.i=1")
                if font.name and font.name != "Calibri":
                    out.append(f"{at} font.name={font.name}")
                if font.sz and float(font.sz) != 11.0:
                    out.append(f"{at} font.sz={float(font.sz):g}")
                if font.color is not None and font.color.type == "rgb":
                    out.append(f"{at} font.color={font.color.rgb}")
                fill = cell.fill
                if fill.fill_type == "solid" and fill.fgColor is not None and fill.fgColor.type == "rgb":
                    out.append(f"{at} fill={fill.fgColor.rgb}")
                for side in ("left", "right", "top", "bottom"):
                    b = getattr(cell.border, side)
                    if b is not None and b.style:
                        out.append(f"{at} border.{side}={b.style}")
                if cell.protection.locked is False:
                    out.append(f"{at} locked=0")
                if cell.hyperlink is not None:
                    h = cell.hyperlink
                    if h.target:
                        out.append(f"{at} link.target={h.target}")
                    if h.location:
                        out.append(f"{at} link.location={h.location}")
                    if h.display:
                        out.append(f"{at} link.display={h.display}")
        for rng in ws.merged_cells.ranges:
            out.append(f"{title} merge={rng.coord}")
        if ws.freeze_panes:
            out.append(f"{title} freeze={ws.freeze_panes}")
        for key, dim in ws.column_dimensions.items():
            for col in range(dim.min or 1, (dim.max or dim.min or 1) + 1):
                letter = get_column_letter(col)
                if dim.customWidth and dim.width:
                    out.append(f"{title} width.{letter}={float(dim.width):g}")
                if dim.hidden:
                    out.append(f"{title} colhidden.{letter}=1")
        for key, dim in ws.row_dimensions.items():
            if dim.hidden:
                out.append(f"{title} rowhidden.{key}=1")
            if dim.customHeight and dim.height:
                out.append(f"{title} height.{key}={float(dim.height):g}")
        p = ws.protection
        if p.sheet:
            out.append(f"{title} prot.sheet=1")
            for attr in ("objects", "scenarios", "formatCells", "formatColumns", "formatRows", "insertColumns",
                         "insertRows", "insertHyperlinks", "deleteColumns", "deleteRows", "selectLockedCells",
                         "selectUnlockedCells", "sort", "autoFilter", "pivotTables"):
                out.append(f"{title} prot.{attr}={1 if getattr(p, attr) else 0}")
    for cs in formulas.chartsheets:
        out.append(f"chartsheet {cs.title} charts={len(cs._charts)}")
    for dn in formulas.defined_names.definedName:
        if dn.localSheetId is not None:
            out.append(f"name {formulas.worksheets[int(dn.localSheetId)].title}/{dn.name}={dn.attr_text}")
        else:
            out.append(f"name {dn.name}={dn.attr_text}")
    if formulas.security is not None and formulas.security.lockStructure:
        out.append("book prot.lockStructure=1")
    return out


if __name__ == "__main__":
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(facts(sys.argv[1]), f, ensure_ascii=False)
