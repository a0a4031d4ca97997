#!/usr/bin/python3
"""Pictures under row inserts in a headless LibreOffice, as the peer of the
picture tests. argv[1]: a JSON list of cases, each a list of [at, count]
row inserts (0-based); argv[2]: the output file; argv[3]: a work folder
(LibreOffice's private profile goes there; it runs on a private pipe and is
stopped by its process id).

LibreOffice makes a sheet with rows and columns of their own sizes and three
pictures: "size" anchored to its cell and resized with it, "move" anchored
to its cell only, "fixed" anchored to the page, and saves it as XLSX
(before.xlsx). For each case it opens that file again, inserts the rows
through UNO and saves it (after_N.xlsx). openpyxl reads both files: the
sheet format, the sized rows and columns and each picture's anchor, from
the drawing part itself (openpyxl drops pictures it cannot decode without
an imaging library, so the part is parsed on its own).

Output lines: "format <defaultRowHeight> <defaultColWidth or ->", "row <r>
<height>", "cols <min> <max> <width> <hidden>" (0-based), then per picture
"pic <name> <kind> <editAs> <anchor>" for before.xlsx, and per case "case
<n>" followed by its "pic" lines. An anchor is "c r colOff rowOff c r colOff
rowOff" (two-cell), "c r colOff rowOff width height" (one-cell) or "x y
width height" (absolute), all in EMU.
"""
import json
import struct
import sys
import zipfile
import zlib
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def png(w, h):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"\xc0\x30\x30" * w for _ in range(h))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def make_book(ctx, desktop, image_url, out_url):
    from com.sun.star.awt import Point, Size
    doc = lopeer.new_calc(desktop)
    sheet = doc.Sheets.getByIndex(0)
    # sizes in 1/100 mm
    for r, h in ((1, 1000), (4, 300), (9, 800)):
        sheet.Rows.getByIndex(r).Height = h
    for c, w in ((1, 4000), (3, 1200)):
        sheet.Columns.getByIndex(c).Width = w
    provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
    graphic = provider.queryGraphic(lopeer.props(URL=image_url))
    page = sheet.DrawPage

    def place(name, col, row, dx, dy, w, h, anchor):
        cell = sheet.getCellByPosition(col, row)
        shape = doc.createInstance("com.sun.star.drawing.GraphicObjectShape")
        shape.Graphic = graphic
        page.add(shape)
        shape.Name = name
        shape.setSize(Size(w, h))
        shape.setPosition(Point(cell.Position.X + dx, cell.Position.Y + dy))
        if anchor != "page":
            shape.Anchor = cell
            shape.ResizeWithCell = anchor == "resize"

    place("size", 1, 2, 150, 100, 5000, 2500, "resize")
    place("move", 4, 3, 0, 50, 3000, 4000, "cell")
    place("fixed", 2, 6, 300, 0, 2000, 2000, "page")
    doc.storeToURL(out_url, lopeer.props(FilterName="Calc MS Excel 2007 XML"))
    doc.close(True)


def anchors(path):
    from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
    from openpyxl.xml.functions import fromstring
    with zipfile.ZipFile(path) as z:
        name = next(n for n in z.namelist() if n.startswith("xl/drawings/drawing") and n.endswith(".xml"))
        drawing = SpreadsheetDrawing.from_tree(fromstring(z.read(name)))
    out = []

    def marker(m):
        return f"{m.col} {m.row} {m.colOff} {m.rowOff}"

    for a in drawing.twoCellAnchor:
        out.append((a.pic.nvPicPr.cNvPr.name, f"twoCell {a.editAs or 'twoCell'} {marker(a._from)} {marker(a.to)}"))
    for a in drawing.oneCellAnchor:
        out.append((a.pic.nvPicPr.cNvPr.name, f"oneCell - {marker(a._from)} {a.ext.width} {a.ext.height}"))
    for a in drawing.absoluteAnchor:
        out.append((a.pic.nvPicPr.cNvPr.name, f"absolute - {a.pos.x} {a.pos.y} {a.ext.width} {a.ext.height}"))
    return [f"pic {n} {text}" for n, text in sorted(out)]


def sheet_format(path):
    import openpyxl
    ws = openpyxl.load_workbook(path).worksheets[0]
    f = ws.sheet_format
    lines = [f"format {f.defaultRowHeight} {f.defaultColWidth if f.defaultColWidth is not None else '-'}"]
    for r, d in sorted(ws.row_dimensions.items()):
        if d.height is not None and d.customHeight:
            lines.append(f"row {r - 1} {d.height}")
    for d in ws.column_dimensions.values():
        if d.width is not None or d.hidden:
            lines.append(f"cols {d.min - 1} {d.max - 1} {d.width if d.width is not None else '-'} {int(bool(d.hidden))}")
    return lines


def main():
    cases = json.loads(Path(sys.argv[1]).read_text())
    work = Path(sys.argv[3]).resolve()
    (work / "photo.png").write_bytes(png(40, 20))
    before = work / "before.xlsx"
    proc, ctx = lopeer.start(work, "pictures_peer")
    try:
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        make_book(ctx, desktop, (work / "photo.png").as_uri(), before.as_uri())
        lines = sheet_format(before) + anchors(before)
        for i, edits in enumerate(cases):
            doc = lopeer.load(desktop, before.as_uri())
            sheet = doc.Sheets.getByIndex(0)
            for at, count in edits:
                sheet.Rows.insertByIndex(at, count)
            after = work / f"after_{i}.xlsx"
            doc.storeToURL(after.as_uri(), lopeer.props(FilterName="Calc MS Excel 2007 XML"))
            doc.close(True)
            lines.append(f"case {i}")
            lines += anchors(after)
    finally:
        lopeer.stop(proc)
    Path(sys.argv[2]).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
