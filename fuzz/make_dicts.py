#!/usr/bin/python3
"""Writes the libFuzzer dictionaries of the targets that read JSON records,
formula text, XML or ZIP packages, from the grammars they read: the member
names the records declare (codec::json::required/optional/... in the headers
named for each target), the names a command table registers, or the fixed
tokens of a format. Run from the repository's root after a record changes;
the dictionaries are committed beside their corpora (`<corpus>.dict`), where
`make fuzz` finds them.
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

JSON_SYNTAX = ["{", "}", "[", "]", ":", ",", '"', "true", "false", "null", "0", "-1", "1.5", "1e308", "4294967295"]
MEMBER = re.compile(r'codec::json::(?:required|optional|optional_trailing|defaulted)\("([A-Za-z0-9_]+)"'
                    r'|\b(?:required|optional|optional_trailing|defaulted)\("([A-Za-z0-9_]+)"')
TAG = re.compile(r'\{"([A-Za-z][A-Za-z0-9_:|]*)",\s*[A-Z]\b')

# Targets whose input is a JSON record: the folders whose headers declare
# the records they read, and the commands of a table they reach.
JSON_TARGETS = {
    "model-sheet/fuzz/corpus/chart_json": ["core-model/include", "model-sheet/include/model_sheet/drawing"],
    "core-model/fuzz/corpus/chart_records": ["core-model/include"],
    "apps/calc/core/tests/command/corpus": ["apps/calc/core/include/calc_core/command", "model-sheet/include"],
    "model-sheet/fuzz/corpus/pivot_json": ["model-sheet/include/model_sheet/pivot"],
    "app-common/fuzz/corpus/session": ["app-common/include"],
    "apps/calc/shell/fuzz/corpus/ai_origins": ["apps/calc/shell/include", "apps/calc/shell/src"],
    "apps/calc/shell/fuzz/corpus/invoke": ["apps/calc/shell/include", "apps/calc/shell/src", "app-common/include"],
    "model-sheet/tests/snapshot/corpus": ["model-sheet/include", "core-model/include"],
    "model-sheet/fuzz/corpus/style_json": ["model-sheet/include/model_sheet/styles", "core-model/include"],
}

# Targets that read formula text share the formula parser's dictionary.
FORMULA_TARGETS = [
    "engine-formula/tests/ast/fuzz/corpus/ast_text",
    "engine-formula/tests/functions/lookup/fuzz/corpus/reference_text",
]
FORMULA_DICT = "engine-formula/tests/parser/fuzz/corpus/formula.dict"

CRITERIA = ["=", "<>", "<", ">", "<=", ">=", "*", "?", "~", "~*", "~?", "TRUE", "FALSE", "#N/A", "#DIV/0!",
            "1", "-2.5", "1e3", "12:30", "2024-01-10", "1/2/2024", " ", "\"\"", "50%"]

MULTISTATUS = ['<?xml version="1.0" encoding="utf-8"?>', '<D:multistatus xmlns:D="DAV:">', "</D:multistatus>",
               "<D:response>", "</D:response>", "<D:href>", "</D:href>", "<D:propstat>", "</D:propstat>",
               "<D:prop>", "</D:prop>", "<D:status>HTTP/1.1 200 OK</D:status>", "HTTP/1.1 404 Not Found",
               "<D:resourcetype><D:collection/></D:resourcetype>", "<D:resourcetype/>",
               "<D:getcontentlength>", "<D:getlastmodified>", "Mon, 01 Jan 2024 00:00:00 GMT", "<D:getetag>",
               "<D:displayname>", "<D:getcontenttype>", "xmlns:d=\"DAV:\"", "<d:", "</d:", "%20", "&amp;", "&#x0;"]

PACKAGE = ["PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x06\x06", "PK\x06\x07", "\x14\x00", "\x08\x00",
           "\xff\xff\xff\xff", "[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
           "xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/sharedStrings.xml", "xl/theme/theme1.xml",
           "docProps/core.xml", "<?xml version=\"1.0\"?>", "<worksheet", "<sheetData>", "<row r=\"1\">",
           "<c r=\"A1\">", "<v>", "<f>", "<Relationship ", "Target=\"", "Type=\"", "<Override PartName=\"",
           "ContentType=\""]


def quote(token):
    out = []
    for ch in token.encode("utf-8", "surrogateescape") if isinstance(token, str) else token:
        if ch in (0x22, 0x5C):
            out.append("\\" + chr(ch))
        elif 0x20 <= ch < 0x7F:
            out.append(chr(ch))
        else:
            out.append(f"\\x{ch:02X}")
    return '"' + "".join(out) + '"'


def latin(token):
    return token.encode("latin-1")


def members(folders):
    names = set()
    for folder in folders:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(errors="replace")
            for m in MEMBER.finditer(text):
                names.add(m.group(1) or m.group(2))
            for m in TAG.finditer(text):
                names.add(m.group(1))
    return sorted(names)


def write(corpus, heading, tokens):
    path = ROOT / (corpus + ".dict")
    seen, lines = set(), ["# " + heading]
    for t in tokens:
        q = quote(t)
        if q not in seen:
            seen.add(q)
            lines.append(q)
    path.write_text("\n".join(lines) + "\n")
    return path


def main():
    written = []
    for corpus, folders in JSON_TARGETS.items():
        names = members(folders)
        tokens = JSON_SYNTAX + [f'"{n}":' for n in names] + [f'"{n}"' for n in names]
        written.append(write(corpus, "JSON records: the members and tags the records declare.", tokens))
    formula = [line for line in (ROOT / FORMULA_DICT).read_text().splitlines() if line and not line.startswith("#")]
    for corpus in FORMULA_TARGETS:
        path = ROOT / (corpus + ".dict")
        path.write_text("# Formula text: the formula parser's dictionary.\n" + "\n".join(formula) + "\n")
        written.append(path)
    written.append(write("engine-formula/tests/functions/math/corpus/criteria",
                         "Criteria: comparison operators, wildcards and the values they compare.", CRITERIA))
    written.append(write("app-common/fuzz/corpus/multistatus", "WebDAV multistatus: its elements and statuses.",
                         MULTISTATUS))
    for corpus in ("fmt-ooxml/fuzz/corpus/package", "fmt-xlsx/fuzz/corpus/load"):
        written.append(write(corpus, "ZIP packages: the record signatures, sizes and the usual part names.",
                             [latin(t) for t in PACKAGE]))
    for p in written:
        print(p.relative_to(ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
