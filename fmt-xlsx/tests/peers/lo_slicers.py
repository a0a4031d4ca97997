"""LibreOffice as a reader of saved slicers, on a private pipe and profile
(the last argument, a folder); LibreOffice is stopped by its process id.

  lo_slicers.py read IN.xlsx OUT.txt SHEET ROWS WORKDIR
      opens the workbook and writes "sheets|N", then for each of the first
      ROWS rows of SHEET "row|R|visible" or "row|R|hidden" (R from 1).
"""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def read(args):
    src, out_path, sheet_name, rows, workdir = args
    with lopeer.libreoffice(Path(workdir), "slicers_peer") as desktop:
        doc = lopeer.load(desktop, Path(src).resolve().as_uri())
        if doc is None:
            raise SystemExit("LibreOffice did not open the file")
        out = [f"sheets|{doc.Sheets.getCount()}"]
        sheet = doc.Sheets.getByName(sheet_name)
        for r in range(int(rows)):
            row = sheet.getRows().getByIndex(r)
            out.append(f"row|{r + 1}|{'visible' if row.IsVisible else 'hidden'}")
        doc.close(True)
        Path(out_path).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    read(sys.argv[2:])
