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
  fmt-xlsx/fuzz/corpus/{slicers,pivot_load,pivot_charts,chartsheets}/*.bundle
                                            whole packages for the targets of
      one reader of the whole load each: slicers, the pivot parts' wiring,
      pivot-chart binding (pivot_saved.xlsx given a chart on its pivot
      table, named each way a chart may name it), chart sheets;
  fmt-xlsx/fuzz/corpus/{persons,legacy_comments}/*.bundle
                                            the few parts those readers take:
      the workbook's relationships and persons part; a worksheet's
      relationships, its comments part and VML drawing;
  fmt-xlsx/fuzz/corpus/sparklines/*.xml     a worksheet's extLst with groups;
  fuzz/ooxml.dict                           every element and attribute name
      of every XML part of every file of the folder, as libFuzzer tokens.
Run from the project's root. Each seed replaces the file of its name; other
files of those folders (inputs saved from fuzzing runs) stay.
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


def entries_of(path, keep=lambda name: True):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, z.read(i)) for i in z.infolist()
                if i.filename.lower().endswith(TEXT) and keep(i.filename)]


def bundle(entries):
    return b"\n".join(b"@@ " + name.encode() + b"\n" + data for name, data in entries
                      if len(data) <= MAX_PART and b"\n@@ " not in data)


# A chart on pivot_saved.xlsx's pivot table "Sales" of sheet "Pivot": the
# chart part of a corpus file with a pivotSource naming the table.
PIVOT_DRAWING_REL = b'<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing" Target="../drawings/drawing1.xml"/></Relationships>'
PIVOT_CHART_TYPES = (b'<Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/>'
                     b'<Override PartName="/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/></Types>')


def pivot_chart(pivot_file, chart_file, source):
    chart = dict(entries_of(chart_file))
    out = []
    for name, data in entries_of(pivot_file):
        if name == "xl/worksheets/sheet2.xml":
            data = re.sub(rb"(<pageMargins[^>]*/>)", rb'\1<drawing r:id="rId9"/>', data, count=1)
        elif name == "xl/worksheets/_rels/sheet2.xml.rels":
            data = data.replace(b"</Relationships>", PIVOT_DRAWING_REL)
        elif name == "[Content_Types].xml":
            data = data.replace(b"</Types>", PIVOT_CHART_TYPES)
        out.append((name, data))
    pivot_source = b"<c:pivotSource><c:name>" + source + b'</c:name><c:fmtId val="0"/></c:pivotSource><c:chart>'
    out.append(("xl/drawings/drawing1.xml", chart["xl/drawings/drawing1.xml"]))
    out.append(("xl/drawings/_rels/drawing1.xml.rels", chart["xl/drawings/_rels/drawing1.xml.rels"]))
    out.append(("xl/charts/chart1.xml", chart["xl/charts/chart1.xml"].replace(b"<c:chart>", pivot_source, 1)))
    return bundle(out)


MINIMAL_TYPES = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Default Extension="vml" ContentType="application/vnd.openxmlformats-officedocument.vmlDrawing"/></Types>"""
PERSON_RELS = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2017/10/relationships/person" Target="persons/person.xml"/></Relationships>"""
MORE_PERSONS = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<personList xmlns="http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments" xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><person displayName="Ann" id="{11111111-1111-1111-1111-111111111111}" userId="Ann" providerId="None"/><person displayName="Bo &amp; &#x1F600;" id="{22222222-2222-2222-2222-222222222222}" userId="S::bo@example.com::0a" providerId="AD"/><person displayName="No id"/></personList>"""


# A worksheet's comment parts: its relationships and every part they lead
# to (comments, VML drawing, threaded comments), as sheet1's.
def sheet_comments(path, sheet="xl/worksheets/sheet1.xml"):
    folder, base = sheet.rsplit("/", 1)
    rels_name = folder + "/_rels/" + base + ".rels"
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        if rels_name not in names:
            return None
        rels = z.read(rels_name)
        out = [("[Content_Types].xml", MINIMAL_TYPES), ("xl/worksheets/_rels/sheet1.xml.rels", rels)]
        for target in re.findall(rb'Target="([^"]+)"', rels):
            name = os.path.normpath(os.path.join(folder, target.decode())).replace(os.sep, "/")
            if name in names and name.lower().endswith(TEXT):
                out.append((name, z.read(name)))
    return bundle(out)


def sparkline_seeds():
    group = (b'<x14:sparklineGroup %s><x14:colorSeries rgb="FF376092"/><x14:colorNegative theme="5"/>'
             b'<x14:sparklines>%s</x14:sparklines></x14:sparklineGroup>')
    line = b"<x14:sparkline><xm:f>%s</xm:f><xm:sqref>%s</xm:sqref></x14:sparkline>"
    head = (b'<extLst xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"'
            b' xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
            b'<ext uri="{05C60535-1F16-4fd2-B633-F4F36F0B64E0}"><x14:sparklineGroups>')
    tail = b"</x14:sparklineGroups></ext></extLst>"
    return {
        "column.xml": SPARKLINES,
        "line_axes.xml": head + group % (b'manualMax="10.5" manualMin="-2" type="line" lineWeight="1.25" '
                                         b'minAxisType="custom" maxAxisType="group" dateAxis="1" displayXAxis="1"',
                                         line % (b"Sheet1!A1:A9", b"B1") + line % (b"\'My data\'!C1:C9", b"B2")) + tail,
        "stacked_two.xml": head + group % (b'type="stacked" displayEmptyCellsAs="zero" negative="1" rightToLeft="1"',
                                           line % (b"Sheet1!A1:E1", b"F1")) +
                           group % (b'displayHidden="1" first="1" last="1" low="1"', line % (b"Sheet1!A2:E2", b"F2")) + tail,
    }


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    corpus = sys.argv[1]
    load = "fmt-xlsx/fuzz/corpus/load_parts"
    book = "fmt-xlsx/fuzz/corpus/book_parts"
    for name in CHOSEN:
        path = os.path.join(corpus, name)
        if os.path.exists(path):
            write(os.path.join(load, name.replace(".xlsx", ".bundle")), bundle_of(path))
    for path in OWN:
        write(os.path.join(load, os.path.basename(path).replace(".xlsx", ".bundle")), bundle_of(path))

    threads = threads_sparklines(os.path.join(corpus, "comment01.xlsx"))
    write(os.path.join(load, "threads_sparklines.bundle"), threads)

    own = "fmt-xlsx/fuzz/corpus/load/"
    chart_file = os.path.join(corpus, "chart_bar01.xlsx")
    sources = {"sheet_and_name": b"Pivot!Sales", "bare_name": b"Sales", "workbook_prefix": b"[Book1.xlsx]Pivot!SALES",
               "unknown": b"Pivot!Missing"}
    folders = {k: "fmt-xlsx/fuzz/corpus/" + k for k in (
        "slicers", "pivot_load", "pivot_charts", "chartsheets", "persons", "legacy_comments", "sparklines")}
    for name, source in sources.items():
        write(os.path.join(folders["pivot_charts"], name + ".bundle"), pivot_chart(own + "pivot_saved.xlsx", chart_file, source))
    write(os.path.join(folders["pivot_load"], "pivot_chart.bundle"), pivot_chart(own + "pivot_saved.xlsx", chart_file, b"Pivot!Sales"))
    for name in ("pivot_saved", "slicers_saved"):
        write(os.path.join(folders["pivot_load"], name + ".bundle"), bundle_of(own + name + ".xlsx"))
    write(os.path.join(folders["slicers"], "slicers_saved.bundle"), bundle_of(own + "slicers_saved.xlsx"))
    for name in ("chartsheet01", "chartsheet03", "chartsheet05", "chart_bar12"):
        path = os.path.join(corpus, name + ".xlsx")
        if os.path.exists(path):
            write(os.path.join(folders["chartsheets"], name + ".bundle"), bundle_of(path))
    write(os.path.join(folders["chartsheets"], "slicers_saved.bundle"), bundle_of(own + "slicers_saved.xlsx"))
    write(os.path.join(folders["persons"], "one.bundle"), bundle([
        ("[Content_Types].xml", MINIMAL_TYPES), ("xl/_rels/workbook.xml.rels", PERSON_RELS), ("xl/persons/person.xml", PERSONS)]))
    write(os.path.join(folders["persons"], "three.bundle"), bundle([
        ("[Content_Types].xml", MINIMAL_TYPES), ("xl/_rels/workbook.xml.rels", PERSON_RELS), ("xl/persons/person.xml", MORE_PERSONS)]))
    for name in ("comment01", "comment10", "comment13", "utf8_07", "optimize13"):
        path = os.path.join(corpus, name + ".xlsx")
        seed = sheet_comments(path) if os.path.exists(path) else None
        if seed:
            write(os.path.join(folders["legacy_comments"], name + ".bundle"), seed)
    threaded = [(n, d) for n, d in (e.split(b"\n", 1) for e in threads.split(b"\n@@ ")) ]
    threaded = {n.removeprefix(b"@@ ").decode(): d for n, d in threaded}
    write(os.path.join(folders["legacy_comments"], "threaded.bundle"), bundle(
        [("[Content_Types].xml", MINIMAL_TYPES)] +
        [(n, d) for n, d in threaded.items() if n.startswith(("xl/worksheets/_rels/", "xl/comments", "xl/drawings/vml", "xl/threadedComments/"))]))
    for name, data in sparkline_seeds().items():
        write(os.path.join(folders["sparklines"], name), data)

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
