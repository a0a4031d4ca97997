"""Writes openpyxl_legacy_lookup.xlsx: run with /usr/bin/python3 (Debian's openpyxl).

openpyxl stores every formula as a plain "f" with no dynamic-array flag and no
cached value, as files written by many tools do.
"""
import sys

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
ws["A1"] = "=MATCH(3,SEQUENCE(5),0)"
ws["A2"] = "=VLOOKUP(3,SEQUENCE(3,2),2)"
for r, v in zip(range(9, 12), (10, 23, 35)):
    ws.cell(r, 1, v)
ws["A3"] = "=SUM(CHOOSE(2,A9:A10,A9:A11))"
ws["A4"] = "=SEQUENCE(3)"
wb.save(sys.argv[1] if len(sys.argv) > 1 else "openpyxl_legacy_lookup.xlsx")
