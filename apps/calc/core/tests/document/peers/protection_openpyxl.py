#!/usr/bin/python3
"""openpyxl as the protection tests' peer: reads the workbook argv[1] and
writes to argv[2] one line per fact: each sheet's protection flags and its
hash algorithm and spin count (never the hash), and the workbook's locks."""
import sys

import openpyxl


def main():
    wb = openpyxl.load_workbook(sys.argv[1])
    out = []
    for ws in wb.worksheets:
        p = ws.protection
        out.append(f"{ws.title} sheet={int(bool(p.sheet))}")
        for attr in ("objects", "scenarios", "formatCells", "formatColumns", "formatRows", "insertColumns",
                     "insertRows", "insertHyperlinks", "deleteColumns", "deleteRows", "selectLockedCells",
                     "selectUnlockedCells", "sort", "autoFilter", "pivotTables"):
            out.append(f"{ws.title} {attr}={int(bool(getattr(p, attr)))}")
        out.append(f"{ws.title} algorithm={p.algorithmName} spin={p.spinCount} salted={int(bool(p.saltValue))}")
    s = wb.security
    if s is not None:
        out.append(f"book lockStructure={int(bool(s.lockStructure))} lockWindows={int(bool(s.lockWindows))}")
        out.append(f"book algorithm={s.workbookAlgorithmName} spin={s.workbookSpinCount}")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
