"""Writes macro_sheet.xlsm: run with /usr/bin/python3 from the shared corpus's
escapes05.xlsx (two worksheets, "Start" and "A & B").

An old macro sheet ("Macro1", xl/macrosheets/sheet1.xml) goes between the two
worksheets in the workbook's sheet list, with its relationship and content
type as a macro-enabled workbook holds them; the workbook part's content type
becomes the macro-enabled one.
"""
import sys
import zipfile

SOURCE = sys.argv[1] if len(sys.argv) > 1 else "escapes05.xlsx"
TARGET = sys.argv[2] if len(sys.argv) > 2 else "macro_sheet.xlsm"

MACRO = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<xm:macrosheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
    'xmlns:xm="http://schemas.microsoft.com/office/excel/2006/main">'
    '<dimension ref="A1:A2"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>'
    '<sheetFormatPr defaultRowHeight="15"/><sheetData>'
    '<row r="1"><c r="A1" t="str"><f>"Hello"</f><v>Hello</v></c></row>'
    '<row r="2"><c r="A2" t="b"><f>RETURN()</f><v>1</v></c></row>'
    '</sheetData></xm:macrosheet>')

with zipfile.ZipFile(SOURCE) as src, zipfile.ZipFile(TARGET, "w", zipfile.ZIP_DEFLATED) as out:
    for item in src.infolist():
        data = src.read(item.filename)
        if item.filename == "[Content_Types].xml":
            data = data.replace(
                b"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
                b"application/vnd.ms-excel.sheet.macroEnabled.main+xml")
            data = data.replace(
                b"</Types>",
                b'<Override PartName="/xl/macrosheets/sheet1.xml" '
                b'ContentType="application/vnd.ms-excel.macrosheet+xml"/></Types>')
        elif item.filename == "xl/_rels/workbook.xml.rels":
            data = data.replace(
                b"</Relationships>",
                b'<Relationship Id="rId9" Type="http://schemas.microsoft.com/office/2006/relationships/'
                b'xlMacrosheet" Target="macrosheets/sheet1.xml"/></Relationships>')
        elif item.filename == "xl/workbook.xml":
            data = data.replace(b'<sheet name="A &amp; B"',
                                b'<sheet name="Macro1" sheetId="3" r:id="rId9"/><sheet name="A &amp; B"')
        out.writestr(item, data)
    out.writestr(zipfile.ZipInfo("xl/macrosheets/sheet1.xml", (1980, 1, 1, 0, 0, 0)), MACRO,
                 zipfile.ZIP_DEFLATED)
