#!/usr/bin/python3
"""Row and column edits on rules in a headless LibreOffice, as the rule
tests' peer: reads a JSON list of cases from argv[1], writes the results to
argv[2].

Each case: {"rules": [{"sqref": "B2:B10 D4", "formula": "B2>5"}, ...] (in
priority order) and "edits": [["insertRows" | "deleteRows" | "insertCols" |
"deleteCols", at, count], ...] (0-based). openpyxl writes a workbook with
those expression rules, LibreOffice opens it, makes the edits through UNO
and saves it as XLSX, and openpyxl reads it back: a case gives one line per
rule left, in priority order, its sqref and its formula separated by a tab.
Cases are separated by "===" lines. LibreOffice runs on a private pipe and
profile (argv[3], a folder) and is stopped by its process id.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def write_case(case, path):
    from openpyxl import Workbook
    from openpyxl.formatting.rule import FormulaRule
    from openpyxl.styles import PatternFill
    wb = Workbook()
    ws = wb.active
    ws.title = "Sheet1"
    ws["A1"] = 1
    for i, rule in enumerate(case["rules"]):
        fill = PatternFill(start_color=f"FF{i * 40 % 256:02X}0000", end_color=f"FF{i * 40 % 256:02X}0000",
                           fill_type="solid")
        ws.conditional_formatting.add(rule["sqref"], FormulaRule(formula=[rule["formula"]], fill=fill))
    wb.save(path)


def read_case(path):
    from openpyxl import load_workbook
    ws = load_workbook(path)["Sheet1"]
    found = []
    for cf in ws.conditional_formatting:
        for rule in cf.rules:
            found.append((rule.priority or 0, str(cf.sqref), rule.formula[0] if rule.formula else ""))
    found.sort(key=lambda r: r[0])
    return "\n".join(f"{sqref}\t{formula}" for _, sqref, formula in found)


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    with lopeer.libreoffice(workdir, "rules_peer") as desktop:
        out = []
        for n, case in enumerate(cases):
            src, dst = workdir / f"in{n}.xlsx", workdir / f"out{n}.xlsx"
            write_case(case, src)
            doc = lopeer.load(desktop, src.as_uri())
            sheet = doc.Sheets.getByIndex(0)
            for kind, at, count in case["edits"]:
                lines = sheet.getRows() if kind.endswith("Rows") else sheet.getColumns()
                if kind.startswith("insert"):
                    lines.insertByIndex(at, count)
                else:
                    lines.removeByIndex(at, count)
            doc.storeToURL(dst.as_uri(), (lopeer.prop("FilterName", "Calc MS Excel 2007 XML"),))
            doc.close(True)
            out.append(read_case(dst))
        Path(sys.argv[2]).write_text("\n===\n".join(out) + "\n")
if __name__ == "__main__":
    main()
