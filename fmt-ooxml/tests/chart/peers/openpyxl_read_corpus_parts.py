"""openpyxl as a reader of the corpus's chart parts as we write them back:
DIR holds NAME.orig.xml (the part as the file has it) and NAME.ours.xml (the
same part read and written by us). For every pair, openpyxl reads both, and
what it holds of each is compared: the plot groups' elements, groupings,
bar directions, series counts and the kinds of the axes they name, in
document order; every series' value and category references; the kinds
of the axes and of the axes they cross; the legend's position.

Prints one line per pair: "OK NAME", "SKIP NAME reason" when openpyxl cannot
read the original either, "ERROR NAME reason" when it cannot read ours, and
"MISMATCH NAME orig=... ours=..." when it holds something else in ours.

Usage: openpyxl_read_corpus_parts.py DIR"""
import os
import sys

from openpyxl.chart.chartspace import ChartSpace
from openpyxl.xml.functions import fromstring


def ref_of(data):
    if data is None:
        return "-"
    for kind in ("numRef", "strRef", "multiLvlStrRef"):
        r = getattr(data, kind, None)
        if r is not None:
            return r.f
    return "literal"


def facts(path):
    with open(path, "rb") as f:
        cs = ChartSpace.from_tree(fromstring(f.read()))
    plot = cs.chart.plotArea
    # Axis ids are our own numbers: each group names its axes by kind, and
    # each axis crosses one of a kind; the order of the axes is free.
    tags = dict((a.axId, a.tagname) for a in plot._axes)
    groups = []
    refs = []
    for chart in plot._charts:
        ids = getattr(chart, "axId", None) or []
        groups.append("%s/%s/%s/%d/%s" % (chart.tagname, getattr(chart, "grouping", None),
                                           getattr(chart, "barDir", None), len(chart.series),
                                           ",".join(tags.get(i, "?") for i in ids)))
        for s in chart.series:
            scatter = chart.tagname == "scatterChart"
            refs.append("%s<%s" % (ref_of(s.yVal if scatter else s.val), ref_of(s.xVal if scatter else s.cat)))
    crossing = sorted("%s>%s" % (a.tagname, tags.get(a.crossAx, "?")) for a in plot._axes)
    legend = cs.chart.legend.legendPos if cs.chart.legend is not None else "-"
    return {"groups": groups, "refs": sorted(refs), "axes": crossing, "legend": legend}


def main(folder):
    names = sorted(n[: -len(".orig.xml")] for n in os.listdir(folder) if n.endswith(".orig.xml"))
    for name in names:
        try:
            orig = facts(os.path.join(folder, name + ".orig.xml"))
        except Exception as e:  # openpyxl refuses the original as well
            print("SKIP", name, type(e).__name__, str(e).replace("\n", " ")[:200])
            continue
        try:
            ours = facts(os.path.join(folder, name + ".ours.xml"))
        except Exception as e:
            print("ERROR", name, type(e).__name__, str(e).replace("\n", " ")[:200])
            continue
        if orig != ours:
            diff = sorted(k for k in orig if orig[k] != ours[k])
            print("MISMATCH", name, " ".join("%s: orig=%s ours=%s" % (k, orig[k], ours[k]) for k in diff))
        else:
            print("OK", name)


if __name__ == "__main__":
    main(sys.argv[1])
