#!/usr/bin/python3
"""LibreOffice as the conditional formats' and validations' peer, in a
headless LibreOffice on a private pipe and profile (WORKDIR), stopped by its
process id.

  lo_rules.py read IN.xlsx OUT.txt WORKDIR CELL...
      one line per conditional format of each sheet as ConditionalFormats
      lists it, "Sheet cf RANGES type=T[ op=O f1=F]" for each entry, then
      one line per CELL (Sheet1 cells such as D1) with its Validation:
      "CELL dv TYPE op=O f1=F prompt=P" (line breaks in P shown as \\n)
  lo_rules.py produce OUT.xlsx WORKDIR
      writes a workbook of LibreOffice's own making: a data bar (which it
      saves with its x14 form) on A1:A6 and a date rule (a time period
      without a formula, in the cell style Good) on B1:B6
"""
import sys
from pathlib import Path

sys.path.insert(0, str(next(p for p in Path(__file__).resolve().parents
                            if (p / "tools/lopeer").is_dir()) / "tools/lopeer"))
import lopeer  # noqa: E402


def read(desktop, src, dst, cells):
    doc = lopeer.load(desktop, Path(src).resolve().as_uri())
    out = []
    for i in range(doc.Sheets.getCount()):
        sheet = doc.Sheets.getByIndex(i)
        for f in sheet.ConditionalFormats.getConditionalFormats():
            where = f.Range.RangeAddressesAsString.replace(sheet.Name + ".", "").replace("$", "")
            for k in range(f.getCount()):
                e = f.getByIndex(k)
                line = f"{sheet.Name} cf {where} type={e.getType()}"
                if e.getType() == 0:
                    line += f" op={e.getPropertyValue('Operator')} f1={e.getPropertyValue('Formula1')}"
                out.append(line)
    sheet = doc.Sheets.getByIndex(0)
    for name in cells:
        v = sheet.getCellRangeByName(name).Validation
        prompt = v.InputMessage.replace("\n", "\\n")
        out.append(f"{name} dv {v.Type.value} op={v.getOperator().value} f1={v.getFormula1()} prompt={prompt}")
    doc.close(True)
    Path(dst).write_text("\n".join(out) + "\n", encoding="utf-8")


def produce(desktop, dst):
    doc = lopeer.new_calc(desktop)
    sheet = doc.Sheets.getByIndex(0)
    for r in range(6):
        sheet.getCellByPosition(0, r).setValue(r - 2)
    formats = sheet.ConditionalFormats

    def add(addr, entry_type):
        ranges = doc.createInstance("com.sun.star.sheet.SheetCellRanges")
        ranges.addRangeAddress(sheet.getCellRangeByName(addr).RangeAddress, False)
        formats.createByRange(ranges)
        made = formats.getConditionalFormats()[-1]
        made.createEntry(entry_type, 0)
        return made.getByIndex(0)

    add("A1:A6", 2)  # a data bar
    add("B1:B6", 4).setPropertyValue("StyleName", "Good")  # a date rule, today
    doc.storeToURL(Path(dst).resolve().as_uri(), (lopeer.prop("FilterName", "Calc MS Excel 2007 XML"),))
    doc.close(True)


def main():
    mode = sys.argv[1]
    workdir = Path(sys.argv[4] if mode == "read" else sys.argv[3])
    with lopeer.libreoffice(workdir, "rules_peer") as desktop:
        if mode == "read":
            read(desktop, sys.argv[2], sys.argv[3], sys.argv[5:])
        else:
            produce(desktop, sys.argv[2])


if __name__ == "__main__":
    main()
