"""LibreOffice and openpyxl as the drawings' peers. LibreOffice runs on a
private pipe and profile (under WORKDIR) and is stopped by its process id.

  lo_drawing.py lo IN.xlsx OUT.txt WORKDIR
      opens the workbook and writes one line per drawing object, sheet by
      sheet in order: "pic|Sheet|name|width|height" (1/100 mm) for a picture,
      "chart|Sheet|name|types|series|ranges|title|legend" for a chart, where
      types are the chart types' short names joined by "+", series their
      count, ranges each data sequence's source range joined by ";", title
      the main title's text (or "-") and legend 1 or 0; after an object
      with a hyperlink, "link|Sheet|name|target".
  lo_drawing.py openpyxl IN.xlsx OUT.txt
      loads the workbook with openpyxl and writes one line per sheet,
      "sheet|Sheet|images|charts", and one per chart,
      "chart|Sheet|tag|series count|first values reference".
"""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))


def chart_line(sheet_name, shape):
    doc = shape.Model
    diagram = doc.getFirstDiagram()
    types, series, ranges = [], 0, []
    for system in diagram.getCoordinateSystems():
        for chart_type in system.getChartTypes():
            types.append(chart_type.getChartType().split(".")[-1].replace("ChartType", ""))
            for s in chart_type.getDataSeries():
                series += 1
                for seq in s.getDataSequences():
                    for part in (seq.getLabel(), seq.getValues()):
                        if part is not None:
                            ranges.append(part.getSourceRangeRepresentation())
    title = "-"
    if doc.HasMainTitle:
        title = doc.Title.String or "-"
    legend = 1 if doc.HasLegend else 0
    return f"chart|{sheet_name}|{shape.Name}|{'+'.join(types)}|{series}|{';'.join(ranges)}|{title}|{legend}"


def lo(args):
    import lopeer
    src, out_path, workdir = args
    with lopeer.libreoffice(Path(workdir), "drawing_peer") as desktop:
        doc = lopeer.load(desktop, Path(src).resolve().as_uri())
        out = []
        for i in range(doc.Sheets.Count):
            sheet = doc.Sheets.getByIndex(i)
            page = sheet.DrawPage
            for k in range(page.Count):
                shape = page.getByIndex(k)
                kind = shape.ShapeType
                if kind.endswith("GraphicObjectShape"):
                    size = shape.Size
                    out.append(f"pic|{sheet.Name}|{shape.Name}|{size.Width}|{size.Height}")
                elif kind.endswith("OLE2Shape"):
                    try:
                        out.append(chart_line(sheet.Name, shape))
                    except Exception as e:  # not a chart
                        out.append(f"ole|{sheet.Name}|{shape.Name}|{e}")
                else:
                    out.append(f"other|{sheet.Name}|{kind}")
                link = getattr(shape, "Hyperlink", "") if hasattr(shape, "Hyperlink") else ""
                if link:
                    out.append(f"link|{sheet.Name}|{shape.Name}|{link}")
        doc.close(True)
        Path(out_path).write_text("\n".join(out) + "\n")


def openpyxl_facts(args):
    import warnings
    warnings.simplefilter("ignore")
    import openpyxl
    src, out_path = args
    book = openpyxl.load_workbook(src)
    out = []
    for ws in book.worksheets + list(getattr(book, "chartsheets", [])):
        images = len(getattr(ws, "_images", []))
        charts = getattr(ws, "_charts", [])
        out.append(f"sheet|{ws.title}|{images}|{len(charts)}")
        for c in charts:
            first = "-"
            if c.series and c.series[0].val is not None and c.series[0].val.numRef is not None:
                first = c.series[0].val.numRef.f
            out.append(f"chart|{ws.title}|{c.tagname}|{len(c.series)}|{first}")
    Path(out_path).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "lo":
        lo(sys.argv[2:])
    else:
        openpyxl_facts(sys.argv[2:])
