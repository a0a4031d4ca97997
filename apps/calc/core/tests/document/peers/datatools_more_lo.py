#!/usr/bin/python3
"""LibreOffice as the peer of consolidation, auto outline and duplicate
removal: opens the workbook argv[1] in a headless LibreOffice on a private
pipe and profile (argv[4], a folder) and
- consolidates (XConsolidatable.consolidate) the ranges named on sheet
  "Spec" (A1: the function, A2.. the sources as sheet,r0,c0,r1,c1) by their
  top row and left column into sheet "LoCons" at A1;
- runs XSheetOutline.autoOutline over the used area of sheet "Outl";
- copies the rows of sheet "Dup" without repeats (the standard filter with
  SkipDuplicates, no condition) to sheet "LoDup" at A1;
writes one fact a line to argv[2] ("cons R,C n:VALUE" or "cons R,C t:TEXT",
"dup R,C ..." alike), and saves the workbook as XLSX to argv[3], from
which the caller reads LibreOffice's outline levels. LibreOffice is
stopped by its process id."""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def facts_of(sheet, tag, out):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    last_row, last_col = cursor.RangeAddress.EndRow, cursor.RangeAddress.EndColumn
    for row in range(0, last_row + 1):
        for col in range(0, last_col + 1):
            cell = sheet.getCellByPosition(col, row)
            kind = cell.getType().value
            if kind == "EMPTY":
                continue
            if kind == "TEXT":
                out.append(f"{tag} {row},{col} t:{cell.getString()}")
            else:
                out.append(f"{tag} {row},{col} n:{cell.getValue()!r}")


def main():
    workdir = Path(sys.argv[4])
    import uno
    from com.sun.star.table import CellAddress, CellRangeAddress

    with lopeer.libreoffice(workdir, "datatools_more_peer") as desktop:
        doc = lopeer.load(desktop, Path(sys.argv[1]).resolve().as_uri())
        doc.calculateAll()
        sheets = doc.Sheets
        out = []

        spec = sheets.getByName("Spec")
        function = uno.Enum("com.sun.star.sheet.GeneralFunction", spec.getCellByPosition(0, 0).getString())
        sources = []
        row = 1
        while spec.getCellByPosition(0, row).getString():
            name, r0, c0, r1, c1 = spec.getCellByPosition(0, row).getString().split(",")
            index = sheets.getByName(name).RangeAddress.Sheet
            sources.append(CellRangeAddress(index, int(c0), int(r0), int(c1), int(r1)))
            row += 1
        desc = doc.createConsolidationDescriptor(True)
        desc.setFunction(function)
        desc.setSources(tuple(sources))
        desc.setStartOutputPosition(CellAddress(sheets.getByName("LoCons").RangeAddress.Sheet, 0, 0))
        desc.setUseColumnHeaders(True)
        desc.setUseRowHeaders(True)
        desc.setInsertLinks(False)
        doc.consolidate(desc)
        facts_of(sheets.getByName("LoCons"), "cons", out)

        outl = sheets.getByName("Outl")
        cursor = outl.createCursor()
        cursor.gotoEndOfUsedArea(False)
        used = cursor.RangeAddress
        outl.autoOutline(CellRangeAddress(used.Sheet, 0, 0, used.EndColumn, used.EndRow))

        dup = sheets.getByName("Dup")
        cursor = dup.createCursor()
        cursor.gotoEndOfUsedArea(False)
        used = cursor.RangeAddress
        area = dup.getCellRangeByPosition(0, 0, used.EndColumn, used.EndRow)
        filt = area.createFilterDescriptor(True)
        filt.setFilterFields(())
        filt.SkipDuplicates = True
        filt.ContainsHeader = True
        filt.IsCaseSensitive = False
        filt.CopyOutputData = True
        filt.OutputPosition = CellAddress(sheets.getByName("LoDup").RangeAddress.Sheet, 0, 0)
        area.filter(filt)
        facts_of(sheets.getByName("LoDup"), "dup", out)

        doc.storeToURL(Path(sys.argv[3]).resolve().as_uri(),
                       (lopeer.prop("FilterName", "Calc MS Excel 2007 XML"),))
        doc.close(True)
        Path(sys.argv[2]).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
