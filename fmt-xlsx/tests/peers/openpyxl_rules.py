"""What openpyxl reads of the conditional formats and validations of a file.

  openpyxl_rules.py IN.xlsx OUT.txt

One line per rule, in each sheet's order of priority, then one per validation:
"Sheet cf PRIORITY TYPE RANGES [op=..] [text=..] [dxf=1]" and
"Sheet dv TYPE RANGES [op=..] [f1=..] [f2=..] [blank=0|1]". Ranges are A1 texts
joined by spaces, sorted, so the order of a rule's rectangles does not count.
"""
import sys

import openpyxl


def ranges(sqref):
    return " ".join(sorted(str(sqref).split()))


def main(src, dst):
    book = openpyxl.load_workbook(src)
    out = []
    for ws in book.worksheets:
        rules = []
        for cf in ws.conditional_formatting:
            for rule in cf.rules:
                rules.append((rule.priority if rule.priority is not None else 2**32 - 1, ranges(cf.sqref), rule))
        rules.sort(key=lambda r: r[0])
        for place, (_, where, rule) in enumerate(rules, 1):
            line = f"{ws.title} cf {place} {rule.type} {where}"
            if rule.type == "cellIs" and rule.operator:
                line += f" op={rule.operator}"
            if rule.type in ("containsText", "notContainsText", "beginsWith", "endsWith") and rule.text is not None:
                line += f" text={rule.text}"
            out.append(line)
        for dv in ws.data_validations.dataValidation:
            kind = dv.type or "none"
            line = f"{ws.title} dv {kind} {ranges(dv.sqref)}"
            if kind in ("whole", "decimal", "date", "time", "textLength"):
                line += f" op={dv.operator or 'between'}"
            if dv.formula1 is not None:
                line += f" f1={dv.formula1}"
            if dv.formula2 is not None and kind in ("whole", "decimal", "date", "time", "textLength") and (dv.operator or "between") in ("between", "notBetween"):
                line += f" f2={dv.formula2}"
            out.append(line)
    with open(dst, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + ("\n" if out else ""))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
