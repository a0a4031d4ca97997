"""openpyxl as a producer of chart parts: writes charts whose series carry
label positions, dashes, EMU line widths, trendlines and error bars, and
whose plot areas and axes carry manual layouts and scaling, as chart XML,
and prints what openpyxl holds for each element as "key value" lines.

Usage: openpyxl_chart_parts.py OUT_DIR   (writes OUT_DIR/bar.xml and
OUT_DIR/scatter.xml; the facts go to standard output as "file key value")."""
import os
import sys

from openpyxl import Workbook
from openpyxl.chart import BarChart, Reference, ScatterChart, Series
from openpyxl.chart.error_bar import ErrorBars
from openpyxl.chart.label import DataLabelList
from openpyxl.chart.layout import Layout, ManualLayout
from openpyxl.chart.shapes import GraphicalProperties
from openpyxl.chart.trendline import Trendline
from openpyxl.drawing.line import LineProperties
from openpyxl.xml.functions import tostring

out = sys.argv[1]
wb = Workbook()
ws = wb.active
for i in range(1, 6):
    ws.append([i, i * 2, i * i])


def fact(name, key, value):
    if isinstance(value, bool):
        value = "1" if value else "0"
    print(name, key, value)


def describe(name, k, s):
    p = "ser%d." % k
    if s.dLbls is not None:
        fact(name, p + "dLblPos", s.dLbls.dLblPos)
        fact(name, p + "showVal", bool(s.dLbls.showVal))
    ln = s.graphicalProperties.line if s.graphicalProperties is not None else None
    if ln is not None:
        fact(name, p + "w", ln.w)
        fact(name, p + "prstDash", ln.prstDash)
    t = s.trendline
    if t is not None:
        fact(name, p + "trendlineType", t.trendlineType)
        if t.trendlineType == "poly":
            fact(name, p + "order", t.order)
        if t.trendlineType == "movingAvg":
            fact(name, p + "period", t.period)
        fact(name, p + "dispEq", bool(t.dispEq))
        fact(name, p + "dispRSqr", bool(t.dispRSqr))
    e = s.errBars
    if e is not None:
        fact(name, p + "errDir", e.errDir)
        fact(name, p + "errBarType", e.errBarType)
        fact(name, p + "errValType", e.errValType)
        fact(name, p + "noEndCap", bool(e.noEndCap))
        if e.val is not None:
            fact(name, p + "val", repr(float(e.val)))


def write(name, chart):
    with open(os.path.join(out, name + ".xml"), "wb") as f:
        f.write(tostring(chart._write()))
    for k, s in enumerate(chart.series):
        describe(name, k, s)
    m = chart.layout.manualLayout
    fact(name, "layout.x", repr(float(m.x)))
    fact(name, "layout.y", repr(float(m.y)))
    fact(name, "layout.wMode", m.wMode)
    fact(name, "layout.w", repr(float(m.w)))
    fact(name, "y.min", repr(float(chart.y_axis.scaling.min)))
    fact(name, "y.max", repr(float(chart.y_axis.scaling.max)))
    fact(name, "y.majorUnit", repr(float(chart.y_axis.majorUnit)))


bar = BarChart()
bar.add_data(Reference(ws, min_col=2, min_row=1, max_row=5), titles_from_data=True)
bar.add_data(Reference(ws, min_col=3, min_row=1, max_row=5), titles_from_data=True)
s = bar.series[0]
s.trendline = Trendline(trendlineType="poly", order=3, dispEq=True)
s.errBars = ErrorBars(errDir="y", errBarType="plus", errValType="fixedVal", val=2.5)
s.dLbls = DataLabelList(dLblPos="outEnd", showVal=True)
s.graphicalProperties = GraphicalProperties()
s.graphicalProperties.line = LineProperties(w=25400, prstDash="dash", solidFill="FF0000")
s = bar.series[1]
s.trendline = Trendline(trendlineType="movingAvg", period=4, dispRSqr=True)
s.errBars = ErrorBars(errBarType="minus", errValType="percentage", val=5, noEndCap=True)
s.dLbls = DataLabelList(dLblPos="inEnd", showVal=False)
s.graphicalProperties = GraphicalProperties()
s.graphicalProperties.line = LineProperties(w=9525, prstDash="sysDot")
bar.layout = Layout(manualLayout=ManualLayout(x=0.1, y=0.2, w=0.5, h=0.6, xMode="edge", yMode="edge"))
bar.y_axis.scaling.min = -5
bar.y_axis.scaling.max = 12.5
bar.y_axis.majorUnit = 2.5
write("bar", bar)

sc = ScatterChart()
xs = Reference(ws, min_col=1, min_row=2, max_row=5)
ser = Series(Reference(ws, min_col=3, min_row=1, max_row=5), xs, title_from_data=True)
ser.trendline = Trendline(trendlineType="exp")
ser.errBars = ErrorBars(errDir="x", errBarType="both", errValType="stdDev", val=1.5)
ser.dLbls = DataLabelList(dLblPos="t", showVal=True)
ser.graphicalProperties = GraphicalProperties()
ser.graphicalProperties.line = LineProperties(w=38100, prstDash="lgDashDot")
sc.series.append(ser)
sc.layout = Layout(manualLayout=ManualLayout(x=0.05, y=0.1, w=0.8, h=0.7, xMode="edge", yMode="edge",
                                             wMode="edge", hMode="edge"))
sc.y_axis.scaling.min = 0
sc.y_axis.scaling.max = 30
sc.y_axis.majorUnit = 5
write("scatter", sc)
