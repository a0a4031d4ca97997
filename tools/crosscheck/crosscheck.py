#!/usr/bin/python3
"""Cross-checks worksheet functions against LibreOffice.

Each table file (tables/<family>.txt) holds setup cells ("A1: 5", typed as in
the cell editor) and formulas ("=SUM(A1:A3)"), one per line. The tables are
written into one XLSX workbook, one sheet per table, which a headless
LibreOffice with a private profile loads and recalculates through UNO; its
results are compared with this program's (crosscheck_eval): numbers to 1e-12
relative (or a row's own tolerance), texts and error texts exactly, TRUE and
FALSE as 1 and 0 (LibreOffice has no boolean type). Formulas in skips.txt are evaluated but not compared.

Exit status: 0 all agree, 1 a difference or a failure, 77 LibreOffice or its
Python bridge is missing.
"""

import argparse
import math
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path
from xml.sax.saxutils import escape

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "lopeer"))
import lopeer  # noqa: E402

SOFFICE = "/usr/lib/libreoffice/program/soffice"
FORMULA_COL = 701  # ZZ; crosscheck_eval puts formula k at row k + 1 of it
DEADLINE_SECONDS = 50
TOLERANCE = 1e-12  # relative, unless a row gives its own

# Functions that the file format stores with the _xlfn. prefix (added after
# the first version of the format).
XLFN = {
    "AGGREGATE", "CEILING.MATH", "FLOOR.MATH", "IFS", "SWITCH", "XOR", "IFNA",
    "CONCAT", "TEXTJOIN", "MAXIFS", "MINIFS", "MODE.SNGL", "VAR.S", "VAR.P",
    "STDEV.S", "STDEV.P", "RANK.EQ", "RANK.AVG", "PERCENTILE.INC",
    "PERCENTILE.EXC", "QUARTILE.INC", "QUARTILE.EXC", "PERCENTRANK.INC",
    "COVARIANCE.P", "COVARIANCE.S", "FORECAST.LINEAR", "DAYS", "ISOWEEKNUM",
    "UNICHAR", "UNICODE", "NUMBERVALUE",
    "XLOOKUP", "XMATCH", "FILTER", "SORT", "SORTBY", "UNIQUE", "SEQUENCE",
    "RANDARRAY", "LET", "LAMBDA", "MAP", "REDUCE", "SCAN", "BYROW", "BYCOL",
    "MAKEARRAY", "ISOMITTED", "TAKE", "DROP", "VSTACK", "HSTACK", "CHOOSECOLS",
    "CHOOSEROWS", "EXPAND", "TOCOL", "TOROW", "WRAPROWS", "WRAPCOLS", "MUNIT",
}
ERRORS = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A",
          "#SPILL!", "#CALC!"}


def col_letters(col):
    out = ""
    col += 1
    while col:
        col, r = divmod(col - 1, 26)
        out = chr(65 + r) + out
    return out


def parse_cell(text):
    m = re.fullmatch(r"\$?([A-Za-z]{1,3})\$?(\d+)", text)
    if not m:
        return None
    col = 0
    for ch in m.group(1).upper():
        col = col * 26 + ord(ch) - 64
    return int(m.group(2)) - 1, col - 1


def with_prefixes(formula):
    """The formula text as the file stores it: no "=", newer names prefixed."""
    out, i = [], 0
    body = formula[1:]
    while i < len(body):
        ch = body[i]
        if ch == '"':  # copy a text literal whole
            j = i + 1
            while j < len(body):
                if body[j] == '"':
                    if j + 1 < len(body) and body[j + 1] == '"':
                        j += 2
                        continue
                    break
                j += 1
            out.append(body[i:j + 1])
            i = j + 1
            continue
        m = re.match(r"[A-Za-z_][A-Za-z0-9_.]*(?=\()", body[i:])
        if m and (i == 0 or not (body[i - 1].isalnum() or body[i - 1] in "_.")):
            name = m.group(0)
            out.append(("_xlfn." + name) if name.upper() in XLFN else name)
            i += len(name)
            continue
        out.append(ch)
        i += 1
    return "".join(out)


def cell_xml(ref, text):
    """One setup cell, typed input read the way the cell editor reads it."""
    if text.startswith("="):
        return f'<c r="{ref}"><f>{escape(with_prefixes(text))}</f></c>'
    if text.startswith("'"):
        return f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{escape(text[1:])}</t></is></c>'
    if text.upper() in ("TRUE", "FALSE"):
        return f'<c r="{ref}" t="b"><v>{1 if text.upper() == "TRUE" else 0}</v></c>'
    if text.upper() in ERRORS:
        return f'<c r="{ref}" t="e"><v>{escape(text.upper())}</v></c>'
    try:
        number = float(text)
        if math.isfinite(number) and not text.strip().lower().startswith(("inf", "nan", "-inf", "+inf")):
            return f'<c r="{ref}"><v>{repr(number)}</v></c>'
    except ValueError:
        pass
    if text == "":
        return ""
    return f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{escape(text)}</t></is></c>'


def split_tolerance(line):
    """A formula line and its relative tolerance: "=F()<tab>tolerance 1e-9"."""
    formula, tab, rest = line.partition("\t")
    if not tab:
        return line.strip(), TOLERANCE
    word, _, value = rest.strip().partition(" ")
    if word != "tolerance":
        raise ValueError(f"unknown suffix {rest!r}")
    return formula.strip(), float(value)


def read_table(path):
    """Setup cells {(row, col): text} and formulas [(line number, text, tolerance)]."""
    setup, formulas = {}, []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        if line.startswith("="):
            try:
                formulas.append((number, *split_tolerance(line)))
            except ValueError as e:
                raise SystemExit(f"{path.name}:{number}: {e}")
            continue
        ref, sep, text = line.partition(": ")
        cell = parse_cell(ref)
        if not sep or cell is None:
            raise SystemExit(f"{path.name}:{number}: neither a formula nor a setup cell")
        setup[cell] = text
    return setup, formulas


def sheet_xml(setup, formulas):
    rows = {}
    for (r, c), text in setup.items():
        rows.setdefault(r, {})[c] = cell_xml(col_letters(c) + str(r + 1), text)
    for k, (_, text, _) in enumerate(formulas):
        ref = col_letters(FORMULA_COL) + str(k + 1)
        rows.setdefault(k, {})[FORMULA_COL] = f'<c r="{ref}"><f>{escape(with_prefixes(text))}</f></c>'
    body = []
    for r in sorted(rows):
        cells = "".join(rows[r][c] for c in sorted(rows[r]))
        body.append(f'<row r="{r + 1}">{cells}</row>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
            f'<sheetData>{"".join(body)}</sheetData></worksheet>')


def write_xlsx(path, sheets):
    """A minimal workbook: content types, relationships, workbook, sheets."""
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    overrides = "".join(
        f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        for i in range(1, len(sheets) + 1))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" '
                   'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
                   f'{overrides}</Types>')
        z.writestr("_rels/.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        sheet_list = "".join(f'<sheet name="{escape(name)}" sheetId="{i}" r:id="rId{i}"/>'
                             for i, (name, _) in enumerate(sheets, 1))
        z.writestr("xl/workbook.xml",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   f'<workbook xmlns="{main}" xmlns:r="{rel}"><sheets>{sheet_list}</sheets>'
                   '<calcPr fullCalcOnLoad="1"/></workbook>')
        links = "".join(f'<Relationship Id="rId{i}" Type="{rel}/worksheet" Target="worksheets/sheet{i}.xml"/>'
                        for i in range(1, len(sheets) + 1))
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   f'{links}</Relationships>')
        for i, (_, xml) in enumerate(sheets, 1):
            z.writestr(f"xl/worksheets/sheet{i}.xml", xml)


def libreoffice_results(xlsx, counts, workdir):
    """Per sheet, the results of its formula cells as (kind, value)."""
    with lopeer.libreoffice(workdir, "crosscheck", DEADLINE_SECONDS / 2, SOFFICE) as desktop:
        doc = lopeer.load(desktop, Path(xlsx).as_uri())
        doc.calculateAll()
        out = []
        for index, count in enumerate(counts):
            sheet = doc.Sheets.getByIndex(index)
            results = []
            for k in range(count):
                cell = sheet.getCellByPosition(FORMULA_COL, k)
                if cell.getError() != 0:
                    results.append(("e", cell.getString()))
                elif cell.FormulaResultType2 == 2:  # text
                    results.append(("t", cell.getString()))
                else:
                    results.append(("n", cell.getValue()))
            out.append(results)
        doc.close(True)
        return out


def engine_results(engine, tables):
    run = subprocess.run([engine, *map(str, tables)], capture_output=True, text=True, timeout=30)
    if run.returncode != 0:
        raise SystemExit(f"crosscheck_eval failed:\n{run.stderr}")
    out = {}
    for line in run.stdout.splitlines():
        where, kind, value = line.split("\t", 2)
        if kind == "t":
            value = re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n"}.get(m.group(1), m.group(1)), value)
        out[where] = (kind, value)
    return out


def agree(mine, theirs, tolerance):
    kind, value = mine
    other_kind, other = theirs
    if kind in ("n", "b"):
        if other_kind != "n":
            return False
        a, b = float(value), float(other)
        return a == b or abs(a - b) <= tolerance * max(abs(a), abs(b))
    return kind == other_kind and value == other


def read_skips(path):
    skips = {}
    if path and Path(path).exists():
        for line in Path(path).read_text(encoding="utf-8").splitlines():
            if line and not line.startswith("#"):
                formula, _, reason = line.partition("\t")
                skips[formula.strip()] = reason.strip()
    return skips


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", required=True)
    parser.add_argument("--tables", required=True)
    parser.add_argument("--skips")
    args = parser.parse_args()

    if not os.path.exists(SOFFICE):
        print("LibreOffice is not installed; skipped")
        return 77
    try:
        import uno  # noqa: F401
    except ImportError:
        print("python3-uno is not installed; skipped")
        return 77

    tables = sorted(Path(args.tables).glob("*.txt"))
    parsed = [read_table(t) for t in tables]
    skips = read_skips(args.skips)
    mine = engine_results(args.engine, tables)
    with tempfile.TemporaryDirectory(prefix="molvane-crosscheck-") as workdir:
        xlsx = Path(workdir) / "crosscheck.xlsx"
        write_xlsx(xlsx, [(t.stem[:31], sheet_xml(s, f)) for t, (s, f) in zip(tables, parsed)])
        theirs = libreoffice_results(xlsx, [len(f) for _, f in parsed], workdir)

    compared = skipped = 0
    failures = []
    for table, (_, formulas), results in zip(tables, parsed, theirs):
        for (number, formula, tolerance), other in zip(formulas, results):
            where = f"{table}:{number}"
            if formula in skips:
                skipped += 1
                continue
            compared += 1
            if where not in mine:
                failures.append(f"{table.name}:{number}: {formula}: no result from this program")
            elif not agree(mine[where], other, tolerance):
                failures.append(f"{table.name}:{number}: {formula}: this program {mine[where][1]!r}, "
                                f"LibreOffice {other[1]!r}")
    for f in failures:
        print(f)
    print(f"{compared} formulas compared, {skipped} skipped, {len(failures)} differ")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
