// A small file whose texts and formulas must come back from a save exactly
// as they were read: texts that look like escapes, a function the program
// does not know and one it does, each with its file prefix, and formulas over
// a table with the results the file stored.
#pragma once

#include <string>
#include <string_view>

#include "book_builder.h"

namespace book_test {

// A LAMBDA with an optional parameter, as files store it.
inline constexpr std::string_view kOptionalParameter =
    "_xlfn.LAMBDA(_xlpm.a,_xlop.b,IF(_xlfn.ISOMITTED(_xlpm.b),_xlpm.a/2,_xlpm.a*_xlpm.b))(A5)";

// A1 "_x0000_", A2 "_x005F_", A3 "__x0000__" (a shared string), A4
// "A_x0041_", A5 6; B1 =_xlfn.BASE(0,2), B2 =XLOOKUP(…) stored with
// "_xlfn.", B3 a totals-row formula stored with 7, B4 a this-row reference
// stored with the text "_x0041_", B5 kOptionalParameter.
inline Book as_read_book() {
  Book b(R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets>)");
  b.rels("/xl/workbook.xml", {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                              {"rId2", "sharedStrings", "sharedStrings.xml"}});
  b.part("/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",
         "<sst><si><t>__x005F_x0000__</t></si></sst>");
  b.sheet("/xl/worksheets/sheet1.xml", R"(<sheetData>
<row r="1"><c r="A1" t="inlineStr"><is><t>_x005F_x0000_</t></is></c><c r="B1" t="e"><f>_xlfn.BASE(0,2)</f><v>#NAME?</v></c></row>
<row r="2"><c r="A2" t="inlineStr"><is><t>_x005F_x005F_</t></is></c><c r="B2"><f>_xlfn.XLOOKUP(1,C1:C2,C1:C2)</f><v>0</v></c></row>
<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3"><f>SUBTOTAL(101,[Column3])</f><v>7</v></c></row>
<row r="4"><c r="A4" t="inlineStr"><is><t>_x0041__x005F_x0041_</t></is></c><c r="B4" t="str"><f>Table1[[#This Row],[Name]]</f><v>_x005F_x0041_</v></c></row>
<row r="5"><c r="A5"><v>6</v></c><c r="B5"><f>)" + std::string(kOptionalParameter) + R"(</f><v>3</v></c></row>
</sheetData>)");
  return b;
}

}  // namespace book_test
