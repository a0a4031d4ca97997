"""openpyxl as a reader of the chart parts we write: for every DIR/*.xml,
prints what openpyxl holds for each plot group (its element, grouping, bar
direction, scatter style, axis ids, each series' value and category
references) and for the axes, as "file key value" lines.

Usage: openpyxl_read_parts.py DIR"""
import os
import sys

from openpyxl.chart.chartspace import ChartSpace
from openpyxl.xml.functions import fromstring


def ref_of(data):
    if data is None:
        return "-"
    for kind in ("numRef", "strRef"):
        r = getattr(data, kind, None)
        if r is not None:
            return r.f
    return "literal"


def main(folder):
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".xml"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            cs = ChartSpace.from_tree(fromstring(f.read()))
        base = name[:-4]
        plot = cs.chart.plotArea
        for g, chart in enumerate(plot._charts):
            p = "g%d." % g
            print(base, p + "type", chart.tagname)
            for attr in ("grouping", "barDir", "scatterStyle"):
                value = getattr(chart, attr, None)
                if value is not None:
                    print(base, p + attr, value)
            ids = getattr(chart, "axId", None) or []
            print(base, p + "axIds", ",".join(str(i) for i in ids) or "-")
            for k, s in enumerate(chart.series):
                q = p + "ser%d." % k
                values = s.yVal if chart.tagname == "scatterChart" else s.val
                cats = s.xVal if chart.tagname == "scatterChart" else s.cat
                print(base, q + "val", ref_of(values))
                print(base, q + "cat", ref_of(cats))
        ids = sorted("%d>%d" % (a.axId, a.crossAx) for a in plot._axes)
        print(base, "axes", ",".join(ids) or "-")
        print(base, "autoTitleDeleted", "1" if cs.chart.autoTitleDeleted else "0")
        print(base, "legend", cs.chart.legend.legendPos if cs.chart.legend is not None else "-")


if __name__ == "__main__":
    main(sys.argv[1])
