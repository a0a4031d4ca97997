#!/usr/bin/python3
"""Builds the seeds of the part-level fuzz targets and the shared dictionary.

  fuzz/make_seeds.py CORPUS_DIR

CORPUS_DIR is a folder of .xlsx files (the shared corpus of real files). It
writes:
  fmt-xlsx/fuzz/corpus/load_parts/*.bundle  whole packages as bundles (see
      fuzz/bundle.h), text parts only, from a chosen few of the folder's files
      and from the load target's own seeds;
  fmt-xlsx/fuzz/corpus/book_parts/*         one part each behind the byte that
      chooses its reader (see book_parts_fuzz.cpp);
  fuzz/ooxml.dict                           every element and attribute name
      of every XML part of every file of the folder, as libFuzzer tokens.
Run from the project's root; the output replaces what was there.
"""
import os
import re
import sys
import zipfile

# The files whose parts reach the readers without a seed of their own:
# chart sheets, comments, hyperlinks, tables, defined names, metadata and rich
# values, themes, data validation, conditional formats, protection.
CHOSEN = [
    "chartsheet01.xlsx", "comment01.xlsx", "hyperlink01.xlsx", "table01.xlsx", "defined_name01.xlsx",
    "dynamic_array01.xlsx", "embed_image01.xlsx", "theme01.xlsx", "data_validation01.xlsx",
    "cond_format01.xlsx", "protect01.xlsx", "rich_string01.xlsx", "autofilter01.xlsx", "print_area01.xlsx",
]
OWN = ["fmt-xlsx/fuzz/corpus/load/pivot_saved.xlsx", "fmt-xlsx/fuzz/corpus/load/slicers_saved.xlsx",
       "fmt-xlsx/fuzz/corpus/load/openpyxl_small.xlsx"]
TEXT = (".xml", ".rels", ".vml")
MAX_PART = 64 * 1024


def bundle_of(path):
    out = []
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            if not info.filename.lower().endswith(TEXT):
                continue
            data = z.read(info)
            if len(data) > MAX_PART or b"\n@@ " in data:
                continue
            out.append(b"@@ " + info.filename.encode() + b"\n" + data)
    return b"\n".join(out)


# Parts no file of the folder has: a comment thread with a reply and a
# mention, its persons, and a sparkline group, added to a file with a note.
THREAD = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<ThreadedComments xmlns="http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments"><threadedComment ref="B2" dT="2024-01-02T03:04:05.00" personId="{11111111-1111-1111-1111-111111111111}" id="{22222222-2222-2222-2222-222222222222}" done="0"><text>Look @Ann</text><mentions><mention mentionpersonId="{11111111-1111-1111-1111-111111111111}" mentionId="{33333333-3333-3333-3333-333333333333}" startIndex="5" length="4"/></mentions></threadedComment><threadedComment ref="B2" dT="2024-01-02T03:05:05.00" personId="{11111111-1111-1111-1111-111111111111}" id="{44444444-4444-4444-4444-444444444444}" parentId="{22222222-2222-2222-2222-222222222222}"><text>Seen</text></threadedComment></ThreadedComments>"""
PERSONS = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<personList xmlns="http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments" xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><person displayName="Ann" id="{11111111-1111-1111-1111-111111111111}" userId="ann@example.com" providerId="None"/></personList>"""
SPARKLINES = b"""<extLst><ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:sparklineGroups xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main"><x14:sparklineGroup type="column" displayEmptyCellsAs="gap" markers="1" high="1"><x14:colorSeries rgb="FF376092"/><x14:colorNegative rgb="FFD00000"/><x14:colorAxis rgb="FF000000"/><x14:colorMarkers rgb="FFD00000"/><x14:colorFirst rgb="FFD00000"/><x14:colorLast rgb="FFD00000"/><x14:colorHigh rgb="FFD00000"/><x14:colorLow rgb="FFD00000"/><x14:sparklines><x14:sparkline><xm:f>Sheet1!A1:C1</xm:f><xm:sqref>D1</xm:sqref></x14:sparkline></x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>"""


def threads_sparklines(path):
    rel = b'<Relationship Id="rId90" Type="%s" Target="%s"/></Relationships>'
    parts = []
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            name = info.filename
            if not name.lower().endswith(TEXT):
                continue
            data = z.read(info)
            if name == "xl/_rels/workbook.xml.rels":
                data = data.replace(b"</Relationships>", rel % (
                    b"http://schemas.microsoft.com/office/2017/10/relationships/person", b"persons/person.xml"))
            elif name == "xl/worksheets/_rels/sheet1.xml.rels":
                data = data.replace(b"</Relationships>", rel % (
                    b"http://schemas.microsoft.com/office/2017/10/relationships/threadedComment",
                    b"../threadedComments/threadedComment1.xml"))
            elif name == "xl/worksheets/sheet1.xml":
                data = data.replace(b"</worksheet>", SPARKLINES + b"</worksheet>")
            elif name == "[Content_Types].xml":
                data = data.replace(b"</Types>", b'<Override PartName="/xl/persons/person.xml" ContentType="application/vnd.ms-excel.person+xml"/><Override PartName="/xl/threadedComments/threadedComment1.xml" ContentType="application/vnd.ms-excel.threadedcomments+xml"/></Types>')
            parts.append(b"@@ " + name.encode() + b"\n" + data)
    parts.append(b"@@ xl/persons/person.xml\n" + PERSONS)
    parts.append(b"@@ xl/threadedComments/threadedComment1.xml\n" + THREAD)
    return b"\n".join(parts)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def clear(folder):
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))


def main():
    corpus = sys.argv[1]
    load = "fmt-xlsx/fuzz/corpus/load_parts"
    book = "fmt-xlsx/fuzz/corpus/book_parts"
    clear(load)
    clear(book)
    for name in CHOSEN:
        path = os.path.join(corpus, name)
        if os.path.exists(path):
            write(os.path.join(load, name.replace(".xlsx", ".bundle")), bundle_of(path))
    for path in OWN:
        write(os.path.join(load, os.path.basename(path).replace(".xlsx", ".bundle")), bundle_of(path))

    write(os.path.join(load, "threads_sparklines.bundle"), threads_sparklines(os.path.join(corpus, "comment01.xlsx")))

    def part(path, member):
        with zipfile.ZipFile(path) as z:
            return z.read(member)

    table = os.path.join(corpus, "defined_name01.xlsx")
    write(os.path.join(book, "workbook.xml"), b"\x00" + part(table, "xl/workbook.xml"))
    write(os.path.join(book, "slicer_workbook.xml"), b"\x00" + part(OWN[1], "xl/workbook.xml"))
    write(os.path.join(book, "content_types.xml"), b"\x01" + part(table, "[Content_Types].xml"))
    write(os.path.join(book, "workbook.xml.rels"), b"\x02" + part(table, "xl/_rels/workbook.xml.rels"))
    write(os.path.join(book, "theme1.xml"), b"\x03" + part(table, "xl/theme/theme1.xml"))
    image = os.path.join(corpus, "embed_image01.xlsx")
    rich = b"\x04" + b"\n".join(b"@@ " + m.encode() + b"\n" + part(image, m) for m in (
        "xl/metadata.xml", "xl/richData/rdrichvalue.xml", "xl/richData/rdrichvaluestructure.xml"))
    write(os.path.join(book, "rich_values.bundle"), rich)

    names = set()
    for name in sorted(os.listdir(corpus)):
        if not name.lower().endswith((".xlsx", ".xlsm")):
            continue
        try:
            with zipfile.ZipFile(os.path.join(corpus, name)) as z:
                for info in z.infolist():
                    if not info.filename.lower().endswith(TEXT):
                        continue
                    text = z.read(info)
                    for m in re.finditer(rb"<([A-Za-z_][\w.:-]*)", text):
                        names.add(b"<" + m.group(1))
                    for m in re.finditer(rb"\s([A-Za-z_][\w.:-]*)=\"", text):
                        names.add(b" " + m.group(1) + b"=\"")
        except zipfile.BadZipFile:
            continue
    lines = [b"# Element and attribute names of the parts of real files, for the XML fuzz targets."]
    for token in sorted(names):
        escaped = "".join(chr(c) if 0x20 <= c < 0x7F and c not in (0x22, 0x5C) else "\\x%02x" % c for c in token)
        lines.append(('"%s"' % escaped).encode())
    write("fuzz/ooxml.dict", b"\n".join(lines) + b"\n")


if __name__ == "__main__":
    main()
