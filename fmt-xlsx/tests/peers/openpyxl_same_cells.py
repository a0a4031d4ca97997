"""Whether openpyxl reads the same cells from two files, for the corpus round trip.

  openpyxl_same_cells.py PAIRS.txt OUT.txt

PAIRS.txt holds one "original<TAB>saved" pair a line. OUT.txt gets, for each
pair that differs, at most eight lines "name<TAB>difference", the name being
the original's file name and the difference the sheet names or a cell
("Sheet!A1") with what each file holds there; a last line "done" says the
run finished. A formula counts by its text, a constant by its
type and value; cached results of formulas are not compared. A pair whose
original openpyxl cannot read is left out.
"""
import datetime
import os
import resource
import sys
import warnings

import openpyxl

warnings.simplefilter("ignore")

LIMIT = 8


def fact(cell):
    value = cell.value
    if cell.data_type == "f":
        return ("f", str(value))
    if isinstance(value, bool):
        return ("b", value)
    if isinstance(value, (int, float)):
        return ("n", float(value))
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
        return ("d", str(value))
    if cell.data_type == "e":
        return ("e", str(value))
    return ("s", str(value))


def cells(path):
    book = openpyxl.load_workbook(path)
    out = {}
    for ws in book.worksheets:
        # The cells the file holds: walking rows and columns would make a
        # cell for every place of the used area, and one styled cell far out
        # makes that area huge.
        for cell in ws._cells.values():
            if cell.value is not None:
                out[f"{ws.title}!{cell.coordinate}"] = fact(cell)
    return book.sheetnames, out


def differences(original, saved):
    try:
        names, want = cells(original)
    except (Exception, MemoryError):
        return None
    try:
        saved_names, got = cells(saved)
    except (Exception, MemoryError) as e:
        return [f"openpyxl refuses the saved file: {type(e).__name__}: {e}"]
    out = []
    if names != saved_names:
        out.append(f"sheets {names} -> {saved_names}")
    for at in sorted(set(want) | set(got)):
        if want.get(at) != got.get(at):
            out.append(f"{at}: {want.get(at)!r} -> {got.get(at)!r}")
            if len(out) >= LIMIT:
                break
    return out


def main():
    # A file that makes openpyxl build far too much fails alone (a
    # MemoryError counts as a difference) instead of filling the machine.
    limit = 3 << 30
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    with open(sys.argv[1], encoding="utf-8") as pairs, open(sys.argv[2], "w", encoding="utf-8") as out:
        for line in pairs:
            line = line.rstrip("\n")
            if not line:
                continue
            original, saved = line.split("\t")
            for diff in differences(original, saved) or []:
                # One line per difference, whatever the texts hold.
                diff = diff.replace("\n", "\\n").replace("\t", "\\t")
                out.write(f"{os.path.basename(original)}\t{diff}\n")
        out.write("done\n")


if __name__ == "__main__":
    main()
