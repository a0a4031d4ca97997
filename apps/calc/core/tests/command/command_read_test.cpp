// Reading commands: one table of JSON text → the command read (shown in its
// written form) or the exact message, by rule class: the tag, the unit kind
// and compounds; member matching, presence and types; enumerations; records
// in object and array form with their length rules; the payloads of the cell,
// line, structure, sheet, paste, fill, sort, filter, defined-name,
// calculation, annotation, table, rule and restore kinds.
#include <gtest/gtest.h>

#include <string>

#include "common.h"

namespace calc_core {
namespace {

using testing::read_shown;

struct Case {
  const char* text;
  const char* shown;  // the written form, or "error: " and the message
};

const Case kTagCases[] = {
    {R"({"type":"calculateNow","sheet":3,"extra":[1,2]})", R"({"type":"calculateNow"})"},
    {R"({"sheet":0,"row":1,"col":2,"input":"x","type":"setInput"})",
     R"({"type":"setInput","sheet":0,"row":1,"col":2,"input":"x"})"},
    {R"({"type":5,"sheet":0,"row":2,"height":30})", R"({"type":"setRowHeight","sheet":0,"row":2,"height":30.0})"},
    {R"({"type":145,"commands":[]})", R"({"type":"compound","commands":[]})"},
    {R"({"type":147})", "error: invalid value: integer `147`, expected variant index 0 <= i < 147"},
    {R"({"type":-1})", "error: invalid type: integer `-1`, expected variant identifier"},
    {R"({"type":1.0})", "error: invalid type: floating point `1.0`, expected variant identifier"},
    {R"({"type":true})", "error: invalid type: boolean `true`, expected variant identifier"},
    {R"({"type":"setInput","type":"bogus"})", "error: duplicate field `type`"},
    {R"({})", "error: missing field `type`"},
    {R"([])", "error: missing field `type`"},
    {R"({"Type":"calculateNow"})", "error: missing field `type`"},
    {R"(null)", "error: invalid type: null, expected internally tagged enum CalcCommand"},
    {R"("calculateNow")", R"(error: invalid type: string "calculateNow", expected internally tagged enum CalcCommand)"},
    {R"(7)", "error: invalid type: integer `7`, expected internally tagged enum CalcCommand"},
    {R"(["calculateNow"])", R"({"type":"calculateNow"})"},
    {R"(["calculateNow",1,2])", "error: invalid length 2, expected 0 elements in sequence"},
    {R"(["clearRange",0,1,1,3,3])", R"({"type":"clearRange","sheet":0,"r0":1,"c0":1,"r1":3,"c1":3})"},
    {R"([53])", R"({"type":"calculateNow"})"},
    {R"({"type":"compound","commands":[{"type":"compound","commands":[]},{"type":"calculateNow"}]})",
     R"({"type":"compound","commands":[{"type":"compound","commands":[]},{"type":"calculateNow"}]})"},
    {R"({"type":"compound","commands":[{"type":"calculateNow"},{"sheet":1}]})", "error: missing field `type`"},
    {R"({"type":"compound"})", "error: missing field `commands`"},
    {R"({"type":"compound","commands":null})", "error: invalid type: null, expected a sequence"},
    {R"({"type":"compound","commands":[],"commands":[]})", "error: duplicate field `commands`"},
    {R"({"type":"compound","commands":[],"note":"x"})", R"({"type":"compound","commands":[]})"},
    // Kinds whose areas are not built yet refuse, by name and by index.
    {R"({"type":"addPicture","sheet":0})", "error: command `addPicture` is not available yet"},
    {R"({"type":116})", "error: command `addPicture` is not available yet"},
    {R"(["addPicture",0])", "error: command `addPicture` is not available yet"},
};

const Case kMemberCases[] = {
    {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"x","colour":"red","more":{"a":[1]}})",
     R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"x"})"},
    {R"({"type":"setInput","Sheet":0,"row":0,"col":0,"input":"x"})", "error: missing field `sheet`"},
    {R"({"type":"setInput","sheet":0,"sheet":0,"row":0,"col":0,"input":"x"})", "error: duplicate field `sheet`"},
    {R"({"type":"setInput","row":"1"})", R"(error: invalid type: string "1", expected u32)"},
    {R"({"type":"setInput","sheet":4294967295,"row":0,"col":0,"input":""})",
     R"({"type":"setInput","sheet":4294967295,"row":0,"col":0,"input":""})"},
    {R"({"type":"setInput","sheet":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
    {R"({"type":"setInput","sheet":1.0})", "error: invalid type: floating point `1.0`, expected u32"},
    {R"({"type":"setInput","sheet":1e0})", "error: invalid type: floating point `1.0`, expected u32"},
    {R"({"type":"setInput","sheet":1.5})", "error: invalid type: floating point `1.5`, expected u32"},
    {R"({"type":"setInput","sheet":-1})", "error: invalid value: integer `-1`, expected u32"},
    {R"({"type":"setInput","sheet":true})", "error: invalid type: boolean `true`, expected u32"},
    {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":5})",
     "error: invalid type: integer `5`, expected a string"},
    {R"({"type":"setColWidth","sheet":0,"col":1,"width":12})",
     R"({"type":"setColWidth","sheet":0,"col":1,"width":12.0})"},
    {R"({"type":"setColWidth","sheet":0,"col":1,"width":null})", R"({"type":"setColWidth","sheet":0,"col":1})"},
    {R"({"type":"setColWidth","sheet":0,"col":1})", R"({"type":"setColWidth","sheet":0,"col":1})"},
    {R"({"type":"setColHidden","sheet":0,"col":1})", "error: missing field `hidden`"},
    {R"({"type":"setRowHidden","sheet":0,"row":1,"hidden":1})", "error: invalid type: integer `1`, expected a boolean"},
    // Array form: defaults may be left off the end, other members not.
    {R"(["setInput",0,0,0])", "error: invalid length 3, expected struct variant CalcCommand::SetInput with 4 elements"},
    {R"(["setInput",0,0,0,"x",1])", "error: invalid length 5, expected 4 elements in sequence"},
    {R"(["addSheet","Data"])", R"({"type":"addSheet","name":"Data"})"},
    {R"(["addSheet","Data",2])", R"({"type":"addSheet","name":"Data","index":2})"},
    {R"(["setColWidth",0,1])",
     "error: invalid length 2, expected struct variant CalcCommand::SetColWidth with 3 elements"},
    {R"(["setColWidth",0,1,null])", R"({"type":"setColWidth","sheet":0,"col":1})"},
    {R"(["deleteSheet"])", "error: invalid length 0, expected struct variant CalcCommand::DeleteSheet with 1 element"},
    {R"(["clearFilters"])", "error: invalid length 0, expected struct variant CalcCommand::ClearFilters with 1 element"},
    {R"(["setFreeze",0,2,1])", R"({"type":"setFreeze","sheet":0,"rows":2,"cols":1})"},
    {R"(["setFreeze",0,2,1,5])", R"({"type":"setFreeze","sheet":0,"rows":2,"cols":1,"topRow":5})"},
    {R"(["setSheetHidden",0,true])", R"({"type":"setSheetHidden","sheet":0,"hidden":true})"},
    {R"(["setSheetTabColor",0])",
     "error: invalid length 1, expected struct variant CalcCommand::SetSheetTabColor with 2 elements"},
    {R"(["setSheetTabColor",0,null])", R"({"type":"setSheetTabColor","sheet":0})"},
    {R"(["sortRange",0,0,0,9,3,[],true,false])",
     R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"keys":[],"hasHeader":true,"caseSensitive":false})"},
    {R"(["sortRange",0,0,0,9,3,[],true])",
     "error: invalid length 7, expected struct variant CalcCommand::SortRange with 9 elements"},
    {R"(["setAutoFilter",0])",
     "error: invalid length 1, expected struct variant CalcCommand::SetAutoFilter with 2 elements"},
    {R"(["setAutoFilter",0,null])", R"({"type":"setAutoFilter","sheet":0})"},
    {R"(["insertRows",0,4,2])", R"({"type":"insertRows","sheet":0,"at":4,"count":2})"},
    {R"(["insertRows",0,4])", "error: invalid length 2, expected struct variant CalcCommand::InsertRows with 3 elements"},
    {R"({"type":"insertRows","sheet":0,"at":3})", "error: missing field `count`"},
    {R"({"type":"deleteCols","sheet":0,"at":3,"at":4,"count":1})", "error: duplicate field `at`"},
};

const Case kEnumCases[] = {
    {R"({"type":"insertCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":2,"shift":"down"})",
     R"({"type":"insertCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":2,"shift":"down"})"},
    {R"({"type":"insertCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":2,"shift":"up"})",
     "error: unknown variant `up`, expected `right` or `down`"},
    {R"({"type":"deleteCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":2,"shift":"right"})",
     "error: unknown variant `right`, expected `left` or `up`"},
    {R"({"type":"deleteCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":2,"shift":{"up":null}})",
     R"({"type":"deleteCells","sheet":0,"r0":1,"c0":1,"r1":2,"c1":2,"shift":"up"})"},
    {R"({"type":"fillRange","sheet":0,"src":{"r0":0,"c0":0,"r1":0,"c1":0},"dst":[1,0,5,0],"mode":"series"})",
     R"({"type":"fillRange","sheet":0,"src":{"r0":0,"c0":0,"r1":0,"c1":0},"dst":{"r0":1,"c0":0,"r1":5,"c1":0},"mode":"series"})"},
    {R"({"type":"fillRange","sheet":0,"src":[0,0,0,0],"dst":[1,0,5,0],"mode":"Copy"})",
     "error: unknown variant `Copy`, expected one of `auto`, `alternate`, `copy`, `series`"},
};

// Paste specials: the operation enumeration's every form.
constexpr const char* kPaste =
    R"({"type":"pasteRange","sheet":0,"r0":5,"c0":5,"src":{"sheet":0,"r0":0,"c0":0,"r1":1,"c1":1},)"
    R"("cells":[{"dr":0,"dc":0,"input":"1"},[1,1,"=A1",3]],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1)";
const std::string kPasteShown =
    R"({"type":"pasteRange","sheet":0,"r0":5,"c0":5,"src":{"sheet":0,"r0":0,"c0":0,"r1":1,"c1":1},)"
    R"("cells":[{"dr":0,"dc":0,"input":"1"},{"dr":1,"dc":1,"input":"=A1","style":3}],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1)";

struct PasteCase {
  const char* tail;   // the members after kPaste's, with the closing brace
  const char* shown;  // the written members after kPasteShown's, or "error: ..."
};
const PasteCase kPasteCases[] = {
    {"}", "}"},
    {R"(,"special":null})", "}"},
    {R"(,"special":{}})", R"(,"special":{}})"},
    {R"(,"special":[]})", R"(,"special":{}})"},
    {R"(,"annotations":true,"special":{"parts":"values","operation":"add","skipBlanks":true}})",
     R"(,"annotations":true,"special":{"parts":"values","operation":"add","skipBlanks":true}})"},
    {R"(,"special":{"operation":"Add"}})",
     "error: unknown variant `Add`, expected one of `none`, `add`, `subtract`, `multiply`, `divide`"},
    {R"(,"special":{"operation":1}})", "error: invalid type: integer `1`, expected string or map"},
    {R"(,"special":{"operation":{"add":null}}})", R"(,"special":{"operation":"add"}})"},
    {R"(,"special":{"operation":{"add":{}}}})", R"(,"special":{"operation":"add"}})"},
    {R"(,"special":{"operation":{"add":[]}}})", "error: invalid type: sequence, expected unit"},
    {R"(,"special":{"operation":{"add":0}}})", "error: invalid type: integer `0`, expected unit"},
    {R"(,"special":{"operation":{}}})", "error: invalid value: map, expected map with a single key"},
    {R"(,"special":{"operation":{"add":null,"none":null}}})",
     "error: invalid value: map, expected map with a single key"},
    {R"(,"special":{"link":null}})", "error: invalid type: null, expected a boolean"},
    {R"(,"annotations":null})", "error: invalid type: null, expected a boolean"},
    {R"(,"special":{"parts":"columnWidths","transpose":true,"link":true}})",
     R"(,"special":{"parts":"columnWidths","transpose":true,"link":true}})"},
};

const Case kRecordCases[] = {
    // Clip cells: dr, dc, input required; style may be left off.
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0,0],"cells":[[0,0]],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
     "error: invalid length 2, expected struct ClipCell with 4 elements"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0,0],"cells":[{"dr":-1,"dc":0,"input":""}],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
     "error: invalid value: integer `-1`, expected u32"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0],"cells":[],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
     "error: invalid length 4, expected struct SheetRect with 5 elements"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0,0,0],"cells":[],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
     "error: invalid length 6, expected 5 elements in sequence"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0,0],"cells":[],"mode":"ValuesOnly","cut":false,"repeatRows":1,"repeatCols":1})",
     "error: unknown variant `ValuesOnly`, expected one of `all`, `valuesOnly`, `formatsOnly`"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0,0],"cells":[],"mode":"all","cut":"yes","repeatRows":1,"repeatCols":1})",
     R"(error: invalid type: string "yes", expected a boolean)"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":[0,0,0,0,0],"cells":[],"mode":"all","cut":false,"repeatCols":1})",
     "error: missing field `repeatRows`"},
    {R"({"type":"pasteRange","sheet":0,"r0":0,"c0":0,"src":null,"cells":[],"mode":"all","cut":false,"repeatRows":1,"repeatCols":1})",
     "error: invalid type: null, expected struct SheetRect"},
    // Rectangles.
    {R"({"type":"setAutoFilter","sheet":0,"range":{"r0":5,"c0":0,"r1":1,"c1":0,"sheet":9}})",
     R"({"type":"setAutoFilter","sheet":0,"range":{"r0":5,"c0":0,"r1":1,"c1":0}})"},
    {R"({"type":"setAutoFilter","sheet":0,"range":{"r0":0,"c0":0,"r1":0}})", "error: missing field `c1`"},
    {R"({"type":"setAutoFilter","sheet":0,"range":"A1"})", R"(error: invalid type: string "A1", expected struct Rect)"},
    {R"({"type":"setAutoFilter","sheet":0,"range":[1,2,3]})", "error: invalid length 3, expected struct Rect with 4 elements"},
    {R"({"type":"setAutoFilter","sheet":0,"range":[1,2,3,4,5]})", "error: invalid length 5, expected 4 elements in sequence"},
    // Borders and edge edits.
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{}})",
     R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{}})"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":null})",
     "error: invalid type: null, expected struct BorderEdits"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":"line","side":{"style":"thin","color":{"kind":"auto"}}},"left":null,"bottom":{"kind":"none","side":5}}})",
     R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":"line","side":{"style":"thin","color":{"kind":"auto"}}},"bottom":{"kind":"none"}}})"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":1,"side":{"style":"double","color":{"kind":"rgb","value":"FF0000"}}},"right":{"kind":0}}})",
     R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":"line","side":{"style":"double","color":{"kind":"rgb","value":"FF0000"}}},"right":{"kind":"none"}}})"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":"line"}}})",
     "error: missing field `side`"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"type":"line"}}})",
     "error: missing field `kind`"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":"dotted"}}})",
     "error: unknown variant `dotted`, expected `none` or `line`"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":2}}})",
     "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":{"kind":null}}})",
     "error: invalid type: null, expected variant identifier"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":"none"}})",
     R"(error: invalid type: string "none", expected internally tagged enum EdgeEdit)"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":["line"]}})",
     "error: invalid length 0, expected struct variant EdgeEdit::Line with 1 element"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"top":["none",1]}})",
     "error: invalid length 1, expected 0 elements in sequence"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":[null,{"kind":"none"}]})",
     R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":{"bottom":{"kind":"none"}}})"},
    {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edits":[null,null,null,null,null,null,null,null,null]})",
     "error: invalid length 9, expected 8 elements in sequence"},
    // Styles and views.
    {R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":2,"c1":2,"patch":{"alignment":{"wrapText":true}}})",
     R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":2,"c1":2,"patch":{"alignment":{"wrapText":true}}})"},
    {R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":2,"c1":2})", "error: missing field `patch`"},
    {R"({"type":"setSheetView","sheet":0,"patch":{"zoom":65535,"splitY":300}})",
     R"({"type":"setSheetView","sheet":0,"patch":{"zoom":65535,"splitY":300}})"},
    {R"({"type":"setSheetView","sheet":0,"patch":{"zoom":65536}})", "error: invalid value: integer `65536`, expected u16"},
    {R"({"type":"setSheetView","sheet":0,"patch":[]})", R"({"type":"setSheetView","sheet":0,"patch":{}})"},
    {R"({"type":"setSheetView","sheet":0,"patch":[null,2]})", R"({"type":"setSheetView","sheet":0,"patch":{"frozenCols":2}})"},
    // Sort and filter payloads.
    {R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"keys":[{"col":1,"ascending":false,"kind":"text"}],"hasHeader":true,"caseSensitive":false,"columns":true})",
     R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"keys":[{"col":1,"ascending":false,"kind":"text"}],"hasHeader":true,"caseSensitive":false,"columns":true})"},
    {R"({"type":"sortRange","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"keys":[{"col":1}],"hasHeader":true,"caseSensitive":false})",
     "error: missing field `ascending`"},
    {R"({"type":"setFilterColumn","sheet":0,"col":2,"filter":{"kind":"values","values":["a"]}})",
     R"({"type":"setFilterColumn","sheet":0,"col":2,"filter":{"kind":"values","values":["a"]}})"},
    {R"({"type":"setFilterColumn","sheet":0,"col":2,"filter":null})", R"({"type":"setFilterColumn","sheet":0,"col":2})"},
    {R"({"type":"setFilterColumn","sheet":0,"col":2,"filter":{"kind":"Values"}})",
     "error: unknown variant `Values`, expected one of `values`, `custom`, `top10`, `dynamic`, `dateGroups`, `color`, `icon`"},
    {R"({"type":"sortSheetByColumn","sheet":0,"row":3,"col":1,"ascending":false})",
     R"({"type":"sortSheetByColumn","sheet":0,"row":3,"col":1,"ascending":false})"},
    {R"({"type":"reapplyFilter","sheet":2})", R"({"type":"reapplyFilter","sheet":2})"},
    // Restore kinds.
    {R"({"type":"restoreCells","sheet":0,"cells":[[0,1,"=A1",0],[2,3,"",4]],"note":1})",
     R"({"type":"restoreCells","sheet":0,"cells":[[0,1,"=A1",0],[2,3,"",4]]})"},
    {R"({"type":"restoreCells","sheet":0})", "error: missing field `cells`"},
    {R"({"type":"restoreCells","sheet":0,"cells":[[0,1,"x"]]})", "error: invalid length 3, expected a tuple of size 4"},
    {R"({"type":"restoreStyles","sheet":0,"cells":[[0,16384,2]]})",
     R"({"type":"restoreStyles","sheet":0,"cells":[[0,16384,2]]})"},
    {R"({"type":"restoreCols","sheet":0,"cols":[{"col":3,"hidden":false},{"col":4,"width":12.5,"hidden":true,"style":2,"outlineLevel":2,"collapsed":true}]})",
     R"({"type":"restoreCols","sheet":0,"cols":[{"col":3,"width":null,"hidden":false,"style":null},{"col":4,"width":12.5,"hidden":true,"style":2,"outlineLevel":2,"collapsed":true}]})"},
    {R"({"type":"restoreCols","sheet":0,"cols":[[3,null,true,null]]})",
     R"({"type":"restoreCols","sheet":0,"cols":[{"col":3,"width":null,"hidden":true,"style":null}]})"},
    {R"({"type":"restoreCols","sheet":0,"cols":[[3,null,true]]})", "error: invalid length 3, expected struct ColView with 6 elements"},
    {R"({"type":"restoreRows","sheet":0,"rows":[{"row":2,"hidden":true,"extra":1,"filtered":true}]})",
     R"({"type":"restoreRows","sheet":0,"rows":[{"row":2,"height":null,"hidden":true,"style":null,"filtered":true}]})"},
    {R"({"type":"restoreRows","sheet":0,"rows":[{"row":2}]})", "error: missing field `hidden`"},
    {R"({"type":"restoreRows","sheet":0,"rows":[{"row":2,"hidden":false,"outlineLevel":256}]})",
     "error: invalid value: integer `256`, expected u8"},
    {R"({"type":"restoreSheet","sheet":3,"name":"Data","index":1,"format":{"defaultColWidth":8.43,"defaultRowHeight":15}})",
     R"({"type":"restoreSheet","sheet":3,"name":"Data","index":1,"format":{"defaultColWidth":8.43,"defaultRowHeight":15.0}})"},
    {R"({"type":"restoreSheet","sheet":3,"name":"Data","index":1,"tabColor":{"kind":"rgb","value":"00FF00"},"format":{"defaultColWidth":8.43,"defaultRowHeight":15}})",
     R"({"type":"restoreSheet","sheet":3,"name":"Data","index":1,"tabColor":{"kind":"rgb","value":"00FF00"},"format":{"defaultColWidth":8.43,"defaultRowHeight":15.0}})"},
    {R"({"type":"restoreSheet","sheet":3,"name":"Data","index":1})", "error: missing field `format`"},
    {R"({"type":"restoreMerges","sheet":0,"merges":[]})", R"({"type":"restoreMerges","sheet":0,"merges":[]})"},
    {R"({"type":"restoreMerges","sheet":0,"merges":[[0,0,1,1],{"r0":3,"c0":3,"r1":4,"c1":4}]})",
     R"({"type":"restoreMerges","sheet":0,"merges":[{"r0":0,"c0":0,"r1":1,"c1":1},{"r0":3,"c0":3,"r1":4,"c1":4}]})"},
    {R"({"type":"restoreFilterState","sheet":0,"autoFilter":{"r0":0,"c0":0,"r1":9,"c1":3},"sortState":null})",
     R"({"type":"restoreFilterState","sheet":0,"autoFilter":{"r0":0,"c0":0,"r1":9,"c1":3}})"},
    {R"(["restoreFilterState",0,null])",
     "error: invalid length 2, expected struct variant CalcCommand::RestoreFilterState with 3 elements"},
};

// The defined-name and calculation kinds, their records inside
// (definitions, edges, options, rectangles) and their positional forms.
// The note, comment, person and hyperlink kinds: exact member texts, the
// optional members' null policies and the positional forms' lengths.
const Case kAnnotationCases[] = {
    {R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[{"text":"a"}]})",
     R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[{"text":"a"}]})"},
    {R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[],"author":null,"visible":null,"bounds":null})",
     R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[]})"},
    {R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[],"author":"","visible":false,"bounds":{"x":1,"y":2,"w":3,"h":4}})",
     R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[],"author":"","visible":false,"bounds":{"x":1.0,"y":2.0,"w":3.0,"h":4.0}})"},
    {R"({"type":"setNote","sheet":0,"row":1,"col":2})", "error: missing field `text`"},
    {R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[{"text":"a","font":null}]})",
     "error: invalid type: null, expected struct RunProperties"},
    {R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[],"bounds":{"x":1,"y":2,"w":3}})", "error: missing field `h`"},
    {R"(["setNote",0,1,2,[]])", R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[]})"},
    {R"(["setNote",0,1,2,[],"A",true,null])", R"({"type":"setNote","sheet":0,"row":1,"col":2,"text":[],"author":"A","visible":true})"},
    {R"(["setNote",0,1,2])", "error: invalid length 3, expected struct variant CalcCommand::SetNote with 7 elements"},
    {R"(["setNote",0,1,2,[],null,null,null,1])", "error: invalid length 8, expected 7 elements in sequence"},
    {R"(["deleteNote",0,1,2,3,4])", R"({"type":"deleteNote","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4})"},
    {R"(["deleteNote",0,1,2,3])", "error: invalid length 4, expected struct variant CalcCommand::DeleteNote with 5 elements"},
    {R"(["showHideNote",0,1,2])", R"({"type":"showHideNote","sheet":0,"row":1,"col":2})"},
    {R"(["showHideNote",0,1,2,false])", R"({"type":"showHideNote","sheet":0,"row":1,"col":2,"visible":false})"},
    {R"(["showHideNote",0,1])", "error: invalid length 2, expected struct variant CalcCommand::ShowHideNote with 4 elements"},
    {R"({"type":"convertNotesToComments","sheet":0,"author":{"name":"Ann"},"date":"2026-01-02T03:04:05.00"})",
     R"({"type":"convertNotesToComments","sheet":0,"author":{"name":"Ann"},"date":"2026-01-02T03:04:05.00"})"},
    {R"({"type":"convertNotesToComments","sheet":0,"author":{"initials":"A"},"date":""})", "error: missing field `name`"},
    {R"(["addComment",0,1,2,"hi @Bob",{"name":"Ann","initials":"A"},"d"])",
     R"({"type":"addComment","sheet":0,"row":1,"col":2,"text":"hi @Bob","author":{"name":"Ann","initials":"A"},"date":"d"})"},
    {R"({"type":"addComment","sheet":0,"row":1,"col":2,"text":"x","author":{"name":"A"}})", "error: missing field `date`"},
    {R"(["replyComment",0,1,2,"x",["","A"],"d"])",
     R"({"type":"replyComment","sheet":0,"row":1,"col":2,"text":"x","author":{"name":"A"},"date":"d"})"},
    {R"({"type":"editComment","sheet":0,"row":1,"col":2,"id":"{X}","text":"y"})",
     R"({"type":"editComment","sheet":0,"row":1,"col":2,"id":"{X}","text":"y"})"},
    {R"({"type":"editComment","sheet":0,"row":1,"col":2,"text":"y"})", "error: missing field `id`"},
    {R"(["deleteReply",0,1,2,"{R}"])", R"({"type":"deleteReply","sheet":0,"row":1,"col":2,"id":"{R}"})"},
    {R"(["deleteThread",0,1,2,3,4])", R"({"type":"deleteThread","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4})"},
    {R"({"type":"resolveThread","sheet":0,"row":1,"col":2,"resolved":null})",
     "error: invalid type: null, expected a boolean"},
    {R"(["resolveThread",0,1,2,true])", R"({"type":"resolveThread","sheet":0,"row":1,"col":2,"resolved":true})"},
    {R"({"type":"setUser"})", "error: missing field `name`"},
    {R"(["setUser","Ann","A"])", R"({"type":"setUser","name":"Ann","initials":"A"})"},
    {R"(["setUser","Ann"])", "error: invalid length 1, expected struct variant CalcCommand::SetUser with 2 elements"},
    {R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"url":"https://x.test","kind":"url"},"tooltip":"","text":""})",
     R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"kind":"url","url":"https://x.test"}})"},
    {R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"kind":"url","url":"javascript:x"},"tooltip":"t","text":null})",
     R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"kind":"url","url":"javascript:x"},"tooltip":"t"})"},
    {R"(["setHyperlink",0,1,2,3,4,{"kind":"email","address":"a@b.c","subject":null},null,"Mail"])",
     R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"kind":"email","address":"a@b.c"},"text":"Mail"})"},
    {R"(["setHyperlink",0,1,2,3,4,{"kind":"location","location":"Sheet2!A1"}])",
     R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"kind":"location","location":"Sheet2!A1"}})"},
    {R"(["setHyperlink",0,1,2,3,4])", "error: invalid length 5, expected struct variant CalcCommand::SetHyperlink with 8 elements"},
    {R"({"type":"setHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"target":{"kind":"ftp"}})",
     "error: unknown variant `ftp`, expected one of `url`, `location`, `email`"},
    {R"(["removeHyperlink",0,1,2,3,4])", R"({"type":"removeHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4})"},
    {R"({"type":"removeHyperlink","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"c1":5})", "error: duplicate field `c1`"},
    {R"({"type":"deleteNote","sheet":0,"r0":-1,"c0":2,"r1":3,"c1":4})", "error: invalid value: integer `-1`, expected u32"},
};

const Case kTableCases[] = {
    {R"({"type":"createTable"})", "error: missing field `sheet`"},
    {R"({"type":"createTable","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"hasHeaders":true,"style":null,"has_headers":[1]})",
     R"({"type":"createTable","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"hasHeaders":true})"},
    {R"(["createTable",0,1,2,3,4,false,"TableStyleLight2"])",
     R"({"type":"createTable","sheet":0,"r0":1,"c0":2,"r1":3,"c1":4,"hasHeaders":false,"style":"TableStyleLight2"})"},
    {R"(["createTable",0,1,2,3,4])", "error: invalid length 5, expected struct variant CalcCommand::CreateTable with 7 elements"},
    {R"({"type":"renameTable","id":1,"id":2,"name":"x"})", "error: duplicate field `id`"},
    {R"({"type":"renameTable","id":-1,"name":"x"})", "error: invalid value: integer `-1`, expected u32"},
    {R"({"type":"renameTable","id":1.5,"name":"x"})", "error: invalid type: floating point `1.5`, expected u32"},
    {R"({"type":"renameTable","id":"7","name":"x"})", R"(error: invalid type: string "7", expected u32)"},
    {R"({"type":"renameTable","id":4294967296,"name":"x"})", "error: invalid value: integer `4294967296`, expected u32"},
    {R"(["setTableStyle",4])", R"({"type":"setTableStyle","id":4})"},
    {R"({"type":"setTableStyle","id":4,"style":"","look":{"bandedRows":false}})",
     R"({"type":"setTableStyle","id":4,"style":"","look":{"firstColumn":false,"lastColumn":false,"bandedRows":false,"bandedColumns":false}})"},
    {R"({"type":"setTableOptions","id":4})", R"({"type":"setTableOptions","id":4})"},
    {R"(["setTableOptions",4,null,true])", R"({"type":"setTableOptions","id":4,"totalsRow":true})"},
    {R"(["setTotalsFunction",4,2])",
     "error: invalid length 2, expected struct variant CalcCommand::SetTotalsFunction with 3 elements"},
    {R"(["setTotalsFunction",4,2,null])", R"({"type":"setTotalsFunction","id":4,"col":2})"},
    {R"({"type":"setTotalsFunction","id":4,"col":2})", R"({"type":"setTotalsFunction","id":4,"col":2})"},
    {R"({"type":"setTotalsFunction","id":4,"col":2,"totals":{"kind":"function","function":"countNums"}})",
     R"({"type":"setTotalsFunction","id":4,"col":2,"totals":{"kind":"function","function":"countNums"}})"},
    {R"({"type":"setTotalsFunction","id":4,"col":2,"totals":{"kind":"function","function":"median"}})",
     "error: unknown variant `median`, expected one of `average`, `count`, `countNums`, `max`, `min`, `stdDev`, `sum`, `var`"},
    {R"(["resizeTable",4,0,0,9])", "error: invalid length 4, expected struct variant CalcCommand::ResizeTable with 5 elements"},
    {R"({"type":"convertToRange","id":4})", R"({"type":"convertToRange","id":4})"},
    {R"({"type":"convertToRange","id":4,"formats":null})", "error: invalid type: null, expected a sequence"},
    {R"({"type":"convertToRange","id":4,"formats":[[1,2,3,4,{"font":{"bold":true}}]]})",
     R"({"type":"convertToRange","id":4,"formats":[{"r0":1,"c0":2,"r1":3,"c1":4,"patch":{"font":{"bold":true}}}]})"},
    {R"({"type":"convertToRange","id":4,"formats":[{"r0":1,"c0":2,"r1":3,"c1":4}]})", "error: missing field `patch`"},
    {R"(["insertTableRows",4,5,0])", R"({"type":"insertTableRows","id":4,"at":5,"count":0})"},
    {R"({"type":"deleteTableCols","id":4,"at":5})", "error: missing field `count`"},
    {R"(["deleteTableRows",4,5])", "error: invalid length 2, expected struct variant CalcCommand::DeleteTableRows with 3 elements"},
    {R"(["insertTableCols",4,5,1,2])", "error: invalid length 4, expected 3 elements in sequence"},
    {R"(["setTableFilter",4,2])", "error: invalid length 2, expected struct variant CalcCommand::SetTableFilter with 3 elements"},
    {R"(["setTableFilter",4,2,null])", R"({"type":"setTableFilter","id":4,"col":2})"},
    {R"({"type":"setTableStyles"})", "error: missing field `styles`"},
    {R"({"type":"setTableStyles","styles":{},"renamed":null})", "error: invalid type: null, expected a sequence"},
    {R"({"type":"setTableStyles","styles":{"defaultStyle":"TableStyleLight1"},"renamed":[["a","b"]]})",
     R"({"type":"setTableStyles","styles":{"defaultStyle":"TableStyleLight1"},"renamed":[{"from":"a","to":"b"}]})"},
    {R"({"type":"setTableStyles","styles":{},"renamed":[{"from":"a"}]})", "error: missing field `to`"},
    {R"({"type":"restoreTables","sheet":0})", "error: missing field `tables`"},
    {R"({"type":"restoreTables","sheet":0,"tables":[]})", R"({"type":"restoreTables","sheet":0,"tables":[]})"},
    {R"(["renameTableColumn",4,1,"Price"])", R"({"type":"renameTableColumn","id":4,"index":1,"name":"Price"})"},
    {R"(["renameTableColumn",4,1])",
     "error: invalid length 2, expected struct variant CalcCommand::RenameTableColumn with 3 elements"},
};

const Case kRuleCases[] = {
    {R"({"type":"addCfRule"})", "error: missing field `sheet`"},
    {R"({"type":"addCfRule","sheet":0})", "error: missing field `rule`"},
    {R"({"type":"addCfRule","rule":{"ranges":[],"kind":{"type":"duplicateValues"}}})", "error: missing field `sheet`"},
    {R"({"type":"addCfRule","sheet":0,"range":{"r0":0},"rule":{"ranges":[[0,0,9,0]],"kind":{"type":"duplicateValues"}}})",
     R"({"type":"addCfRule","sheet":0,"rule":{"id":0,"ranges":[{"r0":0,"c0":0,"r1":9,"c1":0}],"priority":0,"stopIfTrue":false,"kind":{"type":"duplicateValues"}}})"},
    {R"(["addCfRule",0])", "error: invalid length 1, expected struct variant CalcCommand::AddCfRule with 2 elements"},
    {R"(["updateCfRule",0,{"id":3,"ranges":[],"priority":2,"kind":{"type":"containsErrors"}}])",
     R"({"type":"updateCfRule","sheet":0,"rule":{"id":3,"ranges":[],"priority":2,"stopIfTrue":false,"kind":{"type":"containsErrors"}}})"},
    {R"(["updateCfRule",0])", "error: invalid length 1, expected struct variant CalcCommand::UpdateCfRule with 2 elements"},
    {R"({"type":"removeCfRule","sheet":0,"id":4})", R"({"type":"removeCfRule","sheet":0,"id":4})"},
    {R"({"type":"removeCfRule","sheet":0})", "error: missing field `id`"},
    {R"({"type":"removeCfRule","Sheet":0,"id":4})", "error: missing field `sheet`"},
    {R"({"type":"removeCfRule","sheet":0,"id":4,"id":5})", "error: duplicate field `id`"},
    {R"({"type":"removeCfRule","sheet":1.0,"id":4})", "error: invalid type: floating point `1.0`, expected u32"},
    {R"({"type":"removeCfRule","sheet":-1,"id":4})", "error: invalid value: integer `-1`, expected u32"},
    {R"({"type":"removeCfRule","sheet":"1","id":4})", R"(error: invalid type: string "1", expected u32)"},
    {R"({"type":"removeCfRule","sheet":4294967296,"id":4})", "error: invalid value: integer `4294967296`, expected u32"},
    {R"({"type":"removeCfRule","sheet":0,"id":null})", "error: invalid type: null, expected u32"},
    {R"(["removeCfRule",0,4,5])", "error: invalid length 3, expected 2 elements in sequence"},
    {R"(["reorderCfRule",0,4,0])", R"({"type":"reorderCfRule","sheet":0,"id":4,"priority":0})"},
    {R"(["reorderCfRule",0,4])", "error: invalid length 2, expected struct variant CalcCommand::ReorderCfRule with 3 elements"},
    {R"({"type":"reorderCfRule","sheet":0,"id":4})", "error: missing field `priority`"},
    {R"({"type":"clearCf","sheet":0})", R"({"type":"clearCf","sheet":0})"},
    {R"({"type":"clearCf","sheet":0,"range":null})", R"({"type":"clearCf","sheet":0})"},
    {R"({"type":"clearCf","sheet":0,"range":[1,2,3,4]})", R"({"type":"clearCf","sheet":0,"range":{"r0":1,"c0":2,"r1":3,"c1":4}})"},
    {R"({"type":"clearCf","sheet":0,"range":{"r0":1,"c0":2,"r1":3}})", "error: missing field `c1`"},
    {R"(["clearCf",0,null])", R"({"type":"clearCf","sheet":0})"},
    {R"(["clearCf",0])", "error: invalid length 1, expected struct variant CalcCommand::ClearCf with 2 elements"},
    {R"({"type":"setValidation","sheet":0})", "error: missing field `validation`"},
    {R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[0,0,0,0]],"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true,"inputMessage":"a\nb"}})",
     R"({"type":"setValidation","sheet":0,"validation":{"ranges":[{"r0":0,"c0":0,"r1":0,"c1":0}],"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true,"inputMessage":"a\nb","errorStyle":"stop"}})"},
    {R"(["setValidation",0])", "error: invalid length 1, expected struct variant CalcCommand::SetValidation with 2 elements"},
    {R"({"type":"removeValidation","sheet":0})", "error: missing field `range`"},
    {R"({"type":"removeValidation","sheet":0,"range":null})", "error: invalid type: null, expected struct Rect"},
    {R"(["removeValidation",0,[0,0,1,1]])", R"({"type":"removeValidation","sheet":0,"range":{"r0":0,"c0":0,"r1":1,"c1":1}})"},
    {R"(["removeValidation",0])", "error: invalid length 1, expected struct variant CalcCommand::RemoveValidation with 2 elements"},
    {R"({"type":"restoreCfRules","sheet":0})", "error: missing field `rules`"},
    {R"({"type":"restoreCfRules","sheet":0,"rules":[]})", R"({"type":"restoreCfRules","sheet":0,"rules":[]})"},
    {R"({"type":"restoreValidations","sheet":0})", "error: missing field `validations`"},
    {R"({"type":"restoreValidations","sheet":0,"validations":null})", "error: invalid type: null, expected a sequence"},
    {R"({"type":"restoreValidations","sheet":0,"validations":[]})", R"({"type":"restoreValidations","sheet":0,"validations":[]})"},
};

// The anchor and chart every chart case below places (A and C in the texts).
#define CHART_A R"({"type":"twoCell","from":{"col":1,"row":1},"to":{"col":5,"row":9}})"
#define CHART_C R"({"kind":{"type":"bar","direction":"column","grouping":"clustered"}})"

const Case kChartCases[] = {
    {R"({"type":"addChart","sheet":0,"chart":)" CHART_C "}", "error: missing field `anchor`"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A "}", "error: missing field `chart`"},
    {R"({"type":"addChart","anchor":)" CHART_A R"(,"chart":)" CHART_C "}", "error: missing field `sheet`"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"id":null,"name":null})", R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":5,"row":9,"colOffset":0,"rowOffset":0}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}}})"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"id":9,"name":"Sales"})", R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":5,"row":9,"colOffset":0,"rowOffset":0}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}},"id":9,"name":"Sales"})"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"id":-1})",
     "error: invalid value: integer `-1`, expected u32"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"id":"4"})",
     R"(error: invalid type: string "4", expected u32)"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"id":4.5})",
     "error: invalid type: floating point `4.5`, expected u32"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"id":4294967296})",
     "error: invalid value: integer `4294967296`, expected u32"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"name":7})",
     "error: invalid type: integer `7`, expected a string"},
    {R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1}},"chart":)" CHART_C "}",
     "error: missing field `to`"},
    {R"({"type":"addChart","sheet":0,"anchor":{"type":"corner"},"chart":)" CHART_C "}", "error: unknown variant `corner`, expected one of `twoCell`, `oneCell`, `absolute`"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":{"series":[]}})", "error: missing field `kind`"},
    {R"({"type":"addChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"chart":)" CHART_C "}",
     "error: duplicate field `chart`"},
    {R"(["addChart",0,)" CHART_A "," CHART_C "]", R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":5,"row":9,"colOffset":0,"rowOffset":0}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}}})"},
    {R"(["addChart",0,)" CHART_A "," CHART_C R"(,3])", R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":5,"row":9,"colOffset":0,"rowOffset":0}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}},"id":3})"},
    {R"(["addChart",0,)" CHART_A "]",
     "error: invalid length 2, expected struct variant CalcCommand::AddChart with 5 elements"},
    {R"(["addChart",0,)" CHART_A "," CHART_C R"(,3,"x",1])", "error: invalid length 6, expected 5 elements in sequence"},
    {R"({"type":"insertPivotChart","sheet":0,"anchor":)" CHART_A R"(,"chart":)" CHART_C "}",
     "error: missing field `pivot`"},
    {R"(["insertPivotChart",0,2,)" CHART_A "," CHART_C "]", R"({"type":"insertPivotChart","sheet":0,"pivot":2,"anchor":{"type":"twoCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":5,"row":9,"colOffset":0,"rowOffset":0}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}}})"},
    {R"(["insertPivotChart",0,2,)" CHART_A "]",
     "error: invalid length 3, expected struct variant CalcCommand::InsertPivotChart with 4 elements"},
    {R"({"type":"updateChart","sheet":0,"id":2})", "error: missing field `chart`"},
    {R"({"type":"updateChart","sheet":0,"id":null,"chart":)" CHART_C "}", "error: invalid type: null, expected u32"},
    {R"(["updateChart",0,2])", "error: invalid length 2, expected struct variant CalcCommand::UpdateChart with 3 elements"},
    {R"(["setChartAnchor",0,2,{"type":"absolute","x":0,"y":0,"width":10,"height":20}])",
     R"({"type":"setChartAnchor","sheet":0,"id":2,"anchor":{"type":"absolute","x":0,"y":0,"width":10,"height":20}})"},
    {R"({"type":"setChartAnchor","sheet":0,"id":2})", "error: missing field `anchor`"},
    {R"(["setChartAnchor",0,2])",
     "error: invalid length 2, expected struct variant CalcCommand::SetChartAnchor with 3 elements"},
    {R"({"type":"setChartSeries","sheet":0,"id":3})", "error: missing field `series`"},
    {R"({"type":"setChartSeries","sheet":0,"id":3,"series":[]})", R"({"type":"setChartSeries","sheet":0,"id":3,"series":[]})"},
    {R"({"type":"setChartSeries","sheet":0,"id":3,"series":[],"categories":null})",
     R"({"type":"setChartSeries","sheet":0,"id":3,"series":[]})"},
    {R"({"type":"setChartSeries","sheet":0,"id":3,"series":null})", "error: invalid type: null, expected a sequence"},
    {R"({"type":"setChartSeries","sheet":0,"id":3,"series":[{"name":null}]})", "error: missing field `values`"},
    {R"(["setChartSeries",0,3,[],{"type":"ref","formula":"Sheet1!A2:A4"}])", R"({"type":"setChartSeries","sheet":0,"id":3,"series":[],"categories":{"type":"ref","formula":"Sheet1!A2:A4"}})"},
    {R"(["setChartSeries",0,3,[],null])", R"({"type":"setChartSeries","sheet":0,"id":3,"series":[]})"},
    {R"(["setChartSeries",0,3,[]])",
     "error: invalid length 3, expected struct variant CalcCommand::SetChartSeries with 4 elements"},
    {R"({"type":"removeChart","sheet":0,"id":3})", R"({"type":"removeChart","sheet":0,"id":3})"},
    {R"({"type":"removeChart","sheet":0})", "error: missing field `id`"},
    {R"(["removeChart",0])", "error: invalid length 1, expected struct variant CalcCommand::RemoveChart with 2 elements"},
    {R"(["removeChart",0,3,4])", "error: invalid length 3, expected 2 elements in sequence"},
    {R"({"type":"setChartSheet","sheet":1,"chartSheet":true})", R"({"type":"setChartSheet","sheet":1,"chartSheet":true})"},
    {R"({"type":46,"sheet":1,"chartSheet":false,"extra":null})", R"({"type":"setChartSheet","sheet":1,"chartSheet":false})"},
    {R"({"type":"setChartSheet","sheet":1,"chartSheet":1})", "error: invalid type: integer `1`, expected a boolean"},
    {R"({"type":"setChartSheet","sheet":1,"chartSheet":"true"})", R"(error: invalid type: string "true", expected a boolean)"},
    {R"({"type":"setChartSheet","sheet":1})", "error: missing field `chartSheet`"},
    {R"(["setChartSheet",1])", "error: invalid length 1, expected struct variant CalcCommand::SetChartSheet with 2 elements"},
    {R"({"type":"restoreCharts","sheet":0})", "error: missing field `charts`"},
    {R"({"type":"restoreCharts","sheet":0,"charts":[]})", R"({"type":"restoreCharts","sheet":0,"charts":[]})"},
    {R"({"type":"restoreCharts","sheet":0,"charts":[{"id":2,"anchor":)" CHART_A R"(,"chart":)" CHART_C R"(,"pivot":null}]})",
     R"({"type":"restoreCharts","sheet":0,"charts":[{"id":2,"anchor":{"type":"twoCell","from":{"col":1,"row":1,"colOffset":0,"rowOffset":0},"to":{"col":5,"row":9,"colOffset":0,"rowOffset":0}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"},"series":[],"axes":{"cat":{},"val":{"majorGridlines":true}}}}]})"},
    {R"({"type":"restoreCharts","sheet":0,"charts":[{"anchor":)" CHART_A R"(,"chart":)" CHART_C "}]}",
     "error: missing field `id`"},
};
#undef CHART_A
#undef CHART_C

const Case kNameAndCalcCases[] = {
    {R"({"type":"defineName","def":{"name":"Rate","refersTo":"=0.5","extra":1}})",
     R"({"type":"defineName","def":{"name":"Rate","refersTo":"=0.5"}})"},
    {R"({"type":48,"def":{"name":"P","sheet":2,"refersTo":"A1","comment":"c","hidden":true,"builtin":"printArea"}})",
     R"({"type":"defineName","def":{"name":"P","sheet":2,"refersTo":"A1","comment":"c","hidden":true,)"
     R"("builtin":"printArea"}})"},
    {R"(["defineName",["Rate",null,"1",null,false,null]])", R"({"type":"defineName","def":{"name":"Rate","refersTo":"1"}})"},
    {R"({"type":"defineName"})", "error: missing field `def`"},
    {R"({"type":"defineName","def":{}})", "error: missing field `name`"},
    {R"({"type":"defineName","def":{"name":"a"}})", "error: missing field `refersTo`"},
    {R"({"type":"defineName","def":{"name":"a","refersTo":"1","hidden":"no"}})",
     R"(error: invalid type: string "no", expected a boolean)"},
    {R"({"type":"defineName","def":"Rate"})", R"(error: invalid type: string "Rate", expected struct NameDef)"},
    {R"({"type":"defineName","def":{"name":"a","refersTo":"1"},"def":{"name":"b","refersTo":"1"}})",
     "error: duplicate field `def`"},
    {R"({"type":"updateName"})", "error: missing field `name`"},
    {R"({"type":"updateName","name":"a"})", "error: missing field `def`"},
    {R"({"type":"updateName","name":"a","sheet":null,"def":{"name":"b","refersTo":"1"}})",
     R"({"type":"updateName","name":"a","def":{"name":"b","refersTo":"1"}})"},
    {R"(["updateName","a",2,{"name":"b","refersTo":"1"}])",
     R"({"type":"updateName","name":"a","sheet":2,"def":{"name":"b","refersTo":"1"}})"},
    {R"({"type":"deleteName","name":"a","sheet":null})", R"({"type":"deleteName","name":"a"})"},
    {R"({"type":"deleteName","name":"a"})", R"({"type":"deleteName","name":"a"})"},
    {R"(["deleteName","a",3])", R"({"type":"deleteName","name":"a","sheet":3})"},
    {R"({"type":"deleteName","name":"a","name":"b"})", "error: duplicate field `name`"},
    {R"({"type":"deleteName","name":"a","sheet":-1})", "error: invalid value: integer `-1`, expected u32"},
    {R"({"type":"deleteName","name":"a","sheet":4294967296})",
     "error: invalid value: integer `4294967296`, expected u32"},
    {R"({"type":"deleteName","name":7})", "error: invalid type: integer `7`, expected a string"},
    {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3})", "error: missing field `edges`"},
    {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"edges":{}})",
     R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,)"
     R"("edges":{"top":false,"left":false,"bottom":false,"right":false}})"},
    {R"(["createNamesFromSelection",0,0,0,9,3,{"top":true}])",
     R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,)"
     R"("edges":{"top":true,"left":false,"bottom":false,"right":false}})"},
    {R"({"type":"createNamesFromSelection","sheet":0,"r0":1.5,"c0":0,"r1":9,"c1":3,"edges":{}})",
     "error: invalid type: floating point `1.5`, expected u32"},
    {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"edges":{"top":1}})",
     "error: invalid type: integer `1`, expected a boolean"},
    {R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":false,"r1c1":true}})",
     R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":false,"r1c1":true}})"},
    {R"(["setCalcOptions",["automaticNoTables",true,false]])",
     R"({"type":"setCalcOptions","options":{"mode":"automaticNoTables","fullCalcOnLoad":true,"r1c1":false}})"},
    {R"({"type":"setCalcOptions"})", "error: missing field `options`"},
    {R"({"type":"setCalcOptions","options":{}})", "error: missing field `mode`"},
    {R"({"type":"setCalcOptions","options":{"mode":"manual","r1c1":true}})", "error: missing field `fullCalcOnLoad`"},
    {R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":true}})", "error: missing field `r1c1`"},
    {R"({"type":"setCalcOptions","options":{"mode":"Manual","fullCalcOnLoad":true,"r1c1":true}})",
     "error: unknown variant `Manual`, expected one of `automatic`, `automaticNoTables`, `manual`"},
    {R"({"type":"setCalcOptions","options":{"mode":{"manual":null},"fullCalcOnLoad":true,"r1c1":true}})",
     "error: invalid type: map, expected a string"},
    {R"({"type":"calculateSheet","sheet":2})", R"({"type":"calculateSheet","sheet":2})"},
    {R"(["calculateSheet",2])", R"({"type":"calculateSheet","sheet":2})"},
    {R"({"type":"calculateSheet"})", "error: missing field `sheet`"},
    {R"({"type":"calculateSheet","sheet":"1"})", R"(error: invalid type: string "1", expected u32)"},
    {R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"names":[]})",
     "error: missing field `ignoreRelative`"},
    {R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"names":[],"ignoreRelative":false})",
     R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"names":[],"ignoreRelative":false})"},
    {R"(["applyNames",0,0,0,0,0,["Rate"],true])",
     R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"names":["Rate"],"ignoreRelative":true})"},
    {R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"names":[],"ignoreRelative":1})",
     "error: invalid type: integer `1`, expected a boolean"},
    {R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":9,"c1":3,"names":"Rate","ignoreRelative":true})",
     R"(error: invalid type: string "Rate", expected a sequence)"},
    {R"({"type":"convertToNumber","sheet":0,"cells":[]})", R"({"type":"convertToNumber","sheet":0,"cells":[]})"},
    {R"(["convertToNumber",0,[[0,0,9,0],{"r0":5,"c0":1,"r1":5,"c1":1}]])",
     R"({"type":"convertToNumber","sheet":0,"cells":[{"r0":0,"c0":0,"r1":9,"c1":0},{"r0":5,"c0":1,"r1":5,"c1":1}]})"},
    {R"({"type":"convertToNumber","sheet":0})", "error: missing field `cells`"},
    {R"({"type":"convertToNumber","sheet":0,"cells":[{"r0":0}]})", "error: missing field `c0`"},
    {R"({"type":"pasteNameList","sheet":0,"row":3,"col":2})", R"({"type":"pasteNameList","sheet":0,"row":3,"col":2})"},
    {R"(["pasteNameList",0,3,2])", R"({"type":"pasteNameList","sheet":0,"row":3,"col":2})"},
    {R"({"type":"pasteNameList","sheet":0,"row":3})", "error: missing field `col`"},
    {R"({"type":"restoreNames","names":[{"name":" a ","refersTo":"=1","comment":""}]})",
     R"({"type":"restoreNames","names":[{"name":" a ","refersTo":"=1","comment":""}]})"},
};

void run(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(read_shown(c.text), c.shown) << c.text;
}

TEST(CommandRead, TagUnitKindAndCompound) { run(kTagCases); }
TEST(CommandRead, MemberMatchingPresenceAndTypes) { run(kMemberCases); }
TEST(CommandRead, Enumerations) { run(kEnumCases); }
TEST(CommandRead, RecordsAndPayloads) { run(kRecordCases); }
TEST(CommandRead, NameAndCalculationKinds) { run(kNameAndCalcCases); }
TEST(CommandRead, AnnotationKinds) { run(kAnnotationCases); }
TEST(CommandRead, TableKinds) { run(kTableCases); }
TEST(CommandRead, RuleKinds) { run(kRuleCases); }
TEST(CommandRead, ChartKinds) { run(kChartCases); }

TEST(CommandRead, PasteSpecialForms) {
  for (const PasteCase& c : kPasteCases) {
    const std::string text = std::string(kPaste) + c.tail;
    const std::string want =
        std::string(c.shown).starts_with("error: ") ? std::string(c.shown) : kPasteShown + c.shown;
    EXPECT_EQ(read_shown(text), want) << text;
  }
}

TEST(CommandRead, UnknownKindListsEveryName) {
  std::string want = "error: unknown variant `SetInput`, expected one of ";
  for (std::size_t i = 0; i < kCommandKindCount; ++i) {
    if (i) want += ", ";
    want += "`" + std::string(kCommandNames[i]) + "`";
  }
  EXPECT_EQ(read_shown(R"({"type":"SetInput"})"), want);
  EXPECT_EQ(read_shown(R"({"type":" setInput"})").substr(0, 40), "error: unknown variant ` setInput`, expe");
}

TEST(CommandRead, ACompoundFailsWithItsFailingStepsOwnMessage) {
  EXPECT_EQ(read_shown(R"({"type":"compound","commands":[{"type":"calculateNow"},{"type":"compound","commands":[)"
                       R"({"type":"addPicture"}]}]})"),
            "error: command `addPicture` is not available yet");
  EXPECT_EQ(read_shown(R"({"type":"compound","commands":[1]})"),
            "error: invalid type: integer `1`, expected internally tagged enum CalcCommand");
}

}  // namespace
}  // namespace calc_core
