"""LibreOffice as the peer that opens our saves, on a private pipe and profile
(the last argument, a folder); LibreOffice is stopped by its process id.

  lo_opens.py LIST OUT.txt WORKDIR
      LIST holds one saved workbook per line. Each is opened (hidden); OUT
      gets one line per workbook, "name|N" with its sheet count, or
      "name|error: what" when it does not open, then "done".
"""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def main(list_path, out_path, workdir):
    files = [line for line in Path(list_path).read_text().splitlines() if line]
    out = []
    with lopeer.libreoffice(Path(workdir), "opens_peer") as desktop:
        for f in files:
            name = Path(f).name
            try:
                doc = lopeer.load(desktop, Path(f))
            except Exception as e:  # the file did not open
                out.append(f"{name}|error: {type(e).__name__}")
                continue
            if doc is None or not hasattr(doc, "Sheets"):
                out.append(f"{name}|error: not a spreadsheet")
                continue
            out.append(f"{name}|{doc.Sheets.getCount()}")
            doc.close(True)
    out.append("done")
    Path(out_path).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
