"""The legacy comments openpyxl reads from each file, one JSON line per file.

  openpyxl_comments.py LIST.txt OUT.txt

LIST.txt holds one path a line; each line of OUT.txt is a JSON object
{"file": name, "comments": [[sheet, cell, author, text], ...]} in sheet order,
then row and column order; "done" ends the output.
"""
import json
import os
import sys
import warnings

import openpyxl

warnings.simplefilter("ignore")


def comments_of(path):
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        # Only the cells the file holds: a walk over the used range would
        # make every cell of a sparse sheet.
        for (_, _), cell in sorted(ws._cells.items()):
            if cell.comment is not None:
                out.append([ws.title, cell.coordinate, cell.comment.author or "", cell.comment.text or ""])
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as out:
        for line in f:
            path = line.rstrip("\n")
            if not path:
                continue
            out.write(json.dumps({"file": os.path.basename(path), "comments": comments_of(path)}) + "\n")
        out.write("done\n")


if __name__ == "__main__":
    main()
