#!/usr/bin/python3
"""The peer figure of BM_InvalidCells_List_200kCells_1kEntries: LibreOffice's
XSheetAuditing.showInvalid() on the same workbook, through UNO.

Z1:Z1000 hold the entries item0..item999, A1:A200000 the texts the benchmark
writes (every 97th naming an entry that is not in the list), and column A
carries a list validation with the source $Z$1:$Z$1000. The time of
showInvalid() is printed with the number of circles it drew (LibreOffice
draws at most a fixed number of them). LibreOffice runs headless on a
private profile and pipe and is stopped by its process id.
Usage: /usr/bin/python3 bench/model/invalid_cells_libreoffice.py
"""
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main():
    import uno  # noqa: F401 (makes com.sun.star importable)
    from com.sun.star.sheet.ValidationType import LIST


    with tempfile.TemporaryDirectory(prefix="molvane-invalid-peer-") as tmp:
        with lopeer.libreoffice(tmp, "invalid_bench") as desktop:
            doc = lopeer.new_calc(desktop)
            sheet = doc.Sheets.getByIndex(0)
            sheet.getCellRangeByName("Z1:Z1000").setDataArray(tuple((f"item{r}",) for r in range(1000)))
            values = tuple((f"item{5000 + r if r % 97 == 0 else (r * 31) % 1000}",) for r in range(200000))
            sheet.getCellRangeByName("A1:A200000").setDataArray(values)
            column = sheet.getCellRangeByName("A1:A1048576")
            v = column.Validation
            v.Type = LIST
            v.Formula1 = "$Z$1:$Z$1000"
            v.ShowErrorMessage = True
            column.Validation = v
            began = time.monotonic()
            sheet.showInvalid()
            took = time.monotonic() - began
            print(f"LibreOffice showInvalid over 200,000 list cells: {took * 1000:.0f} ms, "
                  f"{sheet.DrawPage.Count} circles")
            doc.close(True)
if __name__ == "__main__":
    main()
