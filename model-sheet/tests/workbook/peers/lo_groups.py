#!/usr/bin/python3
"""The groups a headless LibreOffice puts records in, as the peer of pivot
field grouping: reads a JSON object from argv[1], writes the results to
argv[2].

Input: {"cells": [[header...], [row...], ...] (the first column "ID", a
record id as "r{id}"; the last a column of ones), "configs": [...]}. A config is {"field": n, "dates": [levels], "step":
days} (levels among "days", "months", "quarters", "years"; each level one
createDateGroup call, finest first, so the first groups the field in place
and the others add fields; bounds automatic), or {"field": n, "numbers":
step, "start": x, "end": y} (start and end optional: automatic when left
out), set as the field's GroupInfo. For each config one DataPilot table of the cells is laid
out with the grouped fields on rows, the ids on columns and the sum of the
last column as data; the position data of every filled result cell names a
record and its group. Written per config: a line "config", then one line
per group, its record ids space-separated. The groups' labels and
positions play no part. LibreOffice runs on a private
pipe and profile (argv[3], a folder) and is stopped by its process id.
"""
import json
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402

LEVELS = {"seconds": 1, "minutes": 2, "hours": 4, "days": 8, "months": 16, "quarters": 32, "years": 64}


def groups_of(desktop, rows, config):
    from com.sun.star.table import CellAddress, CellRangeAddress
    from com.sun.star.sheet.DataPilotFieldOrientation import ROW, COLUMN, DATA
    from com.sun.star.sheet.DataPilotTablePositionType import RESULT
    from com.sun.star.sheet import DataPilotFieldGroupInfo

    # A document of its own per table: tables over one range share their
    # source data, groupings included.
    doc = lopeer.new_calc(desktop)
    sheet = doc.Sheets.getByIndex(0)
    for r, row in enumerate(rows):
        for c, v in enumerate(row):
            cell = sheet.getCellByPosition(c, r)
            if isinstance(v, (int, float)) and not isinstance(v, bool):
                cell.setValue(v)
            else:
                cell.setString(str(v))
    tables = sheet.getDataPilotTables()
    desc = tables.createDataPilotDescriptor()
    desc.setSourceRange(CellRangeAddress(0, 0, 0, len(rows[0]) - 1, len(rows) - 1))
    fields = desc.getDataPilotFields()
    fields.getByIndex(config["field"]).Orientation = ROW
    fields.getByIndex(0).Orientation = COLUMN
    fields.getByIndex(len(rows[0]) - 1).Orientation = DATA
    if "numbers" in config:
        # Set on the descriptor: a number grouping set on a laid-out table
        # does not lay it out again.
        info = DataPilotFieldGroupInfo()
        info.HasDateValues = False
        info.HasAutoStart = "start" not in config
        info.HasAutoEnd = "end" not in config
        info.Start = float(config.get("start", 0))
        info.End = float(config.get("end", 0))
        info.Step = float(config["numbers"])
        fields.getByIndex(config["field"]).GroupInfo = info
    tables.insertNewByName("P", CellAddress(0, len(rows[0]) + 2, 0), desc)
    table = tables.getByName("P")
    field = table.getDataPilotFields().getByName(rows[0][config["field"]])

    if "dates" in config:
        for level in config["dates"]:
            info = DataPilotFieldGroupInfo()
            info.HasDateValues = True
            info.HasAutoStart = True
            info.HasAutoEnd = True
            info.GroupBy = LEVELS[level]
            info.Step = float(config.get("step", 0)) if level == "days" else 0.0
            added = field.createDateGroup(info)
            if added is not None:
                added.Orientation = ROW

    # Every filled result cell names its record (the ID column field) and
    # lies on its group's line; subtotal cells name fewer fields.
    area = table.getOutputRange()
    data = sheet.getCellRangeByPosition(area.StartColumn, area.StartRow, area.EndColumn, area.EndRow).getDataArray()
    cells = []
    for r, line in enumerate(data):
        for c, v in enumerate(line):
            if v == "" or isinstance(v, str):
                continue
            where = table.getPositionData(CellAddress(0, area.StartColumn + c, area.StartRow + r))
            if where.PositionType != RESULT:
                continue
            filters = {f.FieldName: f.MatchValueName or f.MatchValue for f in where.PositionData.FieldFilters}
            cells.append((r, filters))
    # The innermost row lines are the groups: their cells name every field.
    widest = max(len(f) for _, f in cells)
    groups = {}
    for r, filters in cells:
        if len(filters) == widest and "ID" in filters:
            groups.setdefault(r, set()).add(int(filters["ID"][1:]))
    doc.close(True)
    return sorted(tuple(sorted(g)) for g in groups.values())


def main():
    spec = json.loads(Path(sys.argv[1]).read_text())
    workdir = Path(sys.argv[3])
    import uno  # noqa: F401 (makes the com.sun.star modules importable)

    rows = spec["cells"]
    out = []
    with lopeer.libreoffice(workdir, "pivot_groups_peer") as desktop:
        for config in spec["configs"]:
            out.append("config")
            for group in groups_of(desktop, rows, config):
                out.append(" ".join(str(i) for i in group))
    Path(sys.argv[2]).write_text("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
