#!/usr/bin/python3
"""Text files in a headless LibreOffice, as the text import tests' peer:
reads a JSON list of cases from argv[1], writes the results to argv[2].

Each case: {"file": path, "options": the CSV filter's option string,
"rows": n, "cols": n, "export": path or null, "ours": path or null,
"exportOptions": option string}. For each case the file is loaded with the
CSV filter and those options; its cells from A1 to (rows, cols) are given,
one row per line, cells tab-separated ("n:" and the number in %.17g form,
"t:" and the text with tabs and line breaks escaped, "-" for an empty cell).
When "export" is given, the sheet is saved there with the CSV filter and
"exportOptions", and when "ours" is given too, Python's csv module reads
both files and a line "export: same" or "export: differs" with both row
lists follows. Cases are separated by "===" lines. LibreOffice runs on a
private pipe and profile (argv[3], a folder) and is stopped by its process
id.
"""
import csv
import io
import json
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def escaped(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def csv_rows(path, encoding):
    data = Path(path).read_bytes().decode(encoding)
    if data.startswith("\ufeff"):
        data = data[1:]
    return [row for row in csv.reader(io.StringIO(data, newline=""))]


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno  # noqa: F401 (makes com.sun.star importable)
    from com.sun.star.table.CellContentType import EMPTY, VALUE, FORMULA

    with lopeer.libreoffice(workdir, "textio_peer") as desktop:
        out = []
        for case in cases:
            doc = lopeer.load(desktop, Path(case["file"]).as_uri(), FilterName="Text - txt - csv (StarCalc)",
                              FilterOptions=case["options"])
            sheet = doc.Sheets.getByIndex(0)
            lines = []
            for r in range(case["rows"]):
                cells = []
                for c in range(case["cols"]):
                    cell = sheet.getCellByPosition(c, r)
                    kind = cell.Type
                    if kind == EMPTY:
                        cells.append("-")
                    elif kind == VALUE or (kind == FORMULA and cell.getError() == 0 and cell.FormulaResultType2 == 1):
                        cells.append("n:%.17g" % cell.Value)
                    else:
                        cells.append("t:" + escaped(cell.String))
                lines.append("\t".join(cells))
            if case.get("export"):
                doc.storeToURL(Path(case["export"]).as_uri(),
                               (lopeer.prop("FilterName", "Text - txt - csv (StarCalc)"),
                                lopeer.prop("FilterOptions", case["exportOptions"])))
                if case.get("ours"):
                    theirs = csv_rows(case["export"], "utf-8")
                    ours = csv_rows(case["ours"], "utf-8")
                    lines.append("export: same" if theirs == ours else "export: differs")
                    if theirs != ours:
                        lines.append("theirs: " + json.dumps(theirs, ensure_ascii=False))
                        lines.append("ours: " + json.dumps(ours, ensure_ascii=False))
            doc.close(True)
            out.append("\n".join(lines))
        Path(sys.argv[2]).write_text("\n===\n".join(out) + "\n")
if __name__ == "__main__":
    main()
