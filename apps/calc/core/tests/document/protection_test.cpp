// Protection: the gate as one table over every kind (command, fixture →
// pass or the refusal's code), the protect and unprotect commands with their
// restores and readers, hashes against Python's hashlib, undo and redo
// without the password, and the repaired faults (re-protecting over a
// password, salts derived from the password).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app_common/undo/host.h"
#include "calc_core/command/all.h"
#include "calc_core/dispatch/error.h"
#include "calc_core/document/document.h"
#include "codec/base64.h"
#include "codec/json.h"
#include "document/handlers.h"
#include "handler_support.h"

namespace calc_core {
namespace {

using model_sheet::SheetProtection;
using model_sheet::WorkbookProtection;
using testing::command;

// ---- fixtures -------------------------------------------------------------------------
// A reply member as the program writes it, through the one writer the
// program compiles for it (a second instantiation of the workbook info or
// patch family here would make this unit too heavy to compile).
template <class T>
std::string written_as_reply(const T& v) {
  std::string out;
  codec::json::Writer w(out);
  codec::json::Apart<codec::json::Codec<T>>::write(w, v);
  return out;
}

// Two sheets; on the first, A6:D6 and the whole of row 8 are unlocked, every
// other cell is locked.
enum class Fx {
  Open,       // nothing protected
  Flags,      // sheet 0 on with every action flag set
  Cleared,    // sheet 0 on with every action flag clear: only locked cells count
  Structure,  // only the workbook's structure locked
  All,        // Flags and Structure
};

CalcDocument fixture(Fx fx) {
  CalcDocument doc;
  EXPECT_TRUE(doc.workbook.add_sheet("Two"));
  for (const char* unlock : {R"({"type":"applyStyle","sheet":0,"r0":5,"c0":0,"r1":5,"c1":3,"patch":{"protection":{"locked":false}}})",
                             R"({"type":"applyStyle","sheet":0,"r0":7,"c0":0,"r1":7,"c1":16383,"patch":{"protection":{"locked":false}}})"}) {
    auto r = doc.apply(command(unlock));
    EXPECT_TRUE(r) << r.error().to_string();
  }
  SheetProtection flags;
  SheetProtection cleared;
  for (bool SheetProtection::*f :
       {&SheetProtection::objects, &SheetProtection::format_cells, &SheetProtection::format_columns,
        &SheetProtection::format_rows, &SheetProtection::insert_columns, &SheetProtection::insert_rows,
        &SheetProtection::insert_hyperlinks, &SheetProtection::delete_columns, &SheetProtection::delete_rows,
        &SheetProtection::sort, &SheetProtection::auto_filter, &SheetProtection::pivot_tables})
    cleared.*f = false;
  if (fx == Fx::Flags || fx == Fx::All) {
    EXPECT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, flags));
  }
  if (fx == Fx::Cleared) {
    EXPECT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, cleared));
  }
  if (fx == Fx::Structure || fx == Fx::All) doc.workbook.set_workbook_protection(WorkbookProtection{true, false, {}});
  // Table 3 over A21:B23 of the first sheet, for the rules that find a
  // table's sheet by its id.
  EXPECT_TRUE(doc.workbook.set_tables(
      SheetId{0}, {model_sheet::tables::Table::make(3, "T", 20, 0, 22, 1, {"A", "B"})}));
  // Slicer 4 on the first sheet over the table's first column, for the
  // rules that find a slicer's sheet by its id or a cache's table.
  auto slicer = doc.workbook.insert_slicer(
      SheetId{0}, model_sheet::slicer::SlicerSource{model_sheet::slicer::SlicerSource::Table{3, 1}},
      model_sheet::chart::ChartAnchor{model_sheet::chart::ChartAnchor::Absolute{0, 0, 1, 1}});
  EXPECT_TRUE(slicer);
  model_sheet::slicer::SlicerState state = doc.workbook.slicer_state();
  state.sheets[0].second[0].id = 4;
  EXPECT_TRUE(doc.workbook.set_slicer_state(state));
  // Pivot table 5 at A41 of the first sheet, for the rules that find a
  // pivot table's sheet by its id.
  (**doc.workbook.sheet_data_mut(SheetId{0})).pivots.push_back(model_sheet::PivotTable(5, "P", 1, 40, 0));
  return doc;
}

const char* fx_name(Fx fx) {
  switch (fx) {
    case Fx::Open: return "open";
    case Fx::Flags: return "flags";
    case Fx::Cleared: return "cleared";
    case Fx::Structure: return "structure";
    case Fx::All: return "all";
  }
  return "?";
}

// A command of the kind with its payload's defaults.
CalcCommand default_command(CommandKind kind) {
  switch (kind) {
#define DEFAULT_CASE(wire, type) \
  case CommandKind::type: return CalcCommand{type{}};
    CALC_COMMAND_KINDS(DEFAULT_CASE)
#undef DEFAULT_CASE
  }
  return CalcCommand{Compound{}};
}

std::string gate(const CalcDocument& doc, const CalcCommand& c) {
  auto g = handlers::check_protection(doc, c);
  return g ? "pass" : std::string(dispatch::error_code(g.error()));
}

// A pasteRange; `extra` replaces members of the plain form (later keys win
// in this helper, not in the reader).
std::string paste(std::uint32_t sheet, std::uint32_t r0, std::uint32_t c0, std::string src, std::string extra = "") {
  std::string mode = R"("mode":"all")", cut = R"("cut":false)", rows = R"("repeatRows":1)", cols = R"("repeatCols":1)",
              special;
  auto take = [&](const char* key, std::string& slot) {
    const std::string k = std::string("\"") + key + "\":";
    if (auto at = extra.find(k); at != std::string::npos) {
      std::size_t end = at + k.size();
      int depth = 0;
      while (end < extra.size() && (depth > 0 || (extra[end] != ',' ))) {
        if (extra[end] == '{') ++depth;
        if (extra[end] == '}') --depth;
        ++end;
      }
      slot = extra.substr(at, end - at);
    }
  };
  take("mode", mode);
  take("cut", cut);
  take("repeatRows", rows);
  take("repeatCols", cols);
  take("special", special);
  return R"({"type":"pasteRange","sheet":)" + std::to_string(sheet) + R"(,"r0":)" + std::to_string(r0) +
         R"(,"c0":)" + std::to_string(c0) + R"(,"src":)" + src + R"(,"cells":[],)" + mode + "," + cut + "," + rows +
         "," + cols + (special.empty() ? "" : "," + special) + "}";
}

// The gate, one row per (kind, command, fixture). Kinds whose payloads are
// not built have no members for their rules to read and pass (below).
TEST(ProtectionGate, EveryKindByTable) {
  const std::string sp = "sheet_protected", wp = "workbook_protected", pass = "pass";
  const std::string a6d6 = R"({"sheet":0,"r0":5,"c0":0,"r1":5,"c1":3})";
  struct Case {
    std::string json;
    Fx fx;
    std::string expect;
  };
  const std::vector<Case> cases = {
      // Nothing protected: every command passes.
      {R"({"type":"deleteSheet","sheet":0})", Fx::Open, pass},
      {R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":9,"c1":9,"patch":{}})", Fx::Open, pass},
      {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"x"})", Fx::Open, pass},
      // Kinds that always pass, on a protected sheet in a locked workbook.
      {R"({"type":"setFreeze","sheet":0,"rows":1,"cols":1})", Fx::All, pass},
      {R"({"type":"setSheetView","sheet":0,"patch":{"zoom":120}})", Fx::All, pass},
      {R"({"type":"calculateNow"})", Fx::All, pass},
      {R"({"type":"protectSheet","sheet":0,"options":{}})", Fx::All, pass},
      {R"({"type":"unprotectSheet","sheet":0})", Fx::All, pass},
      {R"({"type":"protectWorkbook","structure":true})", Fx::All, pass},
      {R"({"type":"unprotectWorkbook"})", Fx::All, pass},
      {R"({"type":"restoreSheetProtection","sheet":0,"protection":null})", Fx::All, pass},
      {R"({"type":"restoreWorkbookProtection","protection":null})", Fx::All, pass},
      {R"({"type":"restoreNames","names":[]})", Fx::All, pass},
      {R"({"type":"restoreFilterState","sheet":0})", Fx::All, pass},
      {R"({"type":"restoreCells","sheet":0,"cells":[[0,0,"x",0]]})", Fx::All, pass},
      {R"({"type":"restoreStyles","sheet":0,"cells":[[0,0,0]]})", Fx::All, pass},
      {R"({"type":"restoreCols","sheet":0,"cols":[]})", Fx::All, pass},
      {R"({"type":"restoreRows","sheet":0,"rows":[]})", Fx::All, pass},
      {R"({"type":"restoreSheet","sheet":5,"name":"X","index":0,"format":{"defaultColWidth":9,"defaultRowHeight":15}})",
       Fx::All, pass},
      {R"({"type":"restoreMerges","sheet":0,"merges":[]})", Fx::All, pass},
      {R"({"type":"restoreAnnotations","sheet":0,"notes":[],"threads":[],"hyperlinks":[]})", Fx::All, pass},
      {R"({"type":"restorePersons","persons":[{"name":"Ann"}]})", Fx::All, pass},
      // The structure lock.
      {R"({"type":"addSheet","name":"N"})", Fx::Structure, wp},
      {R"({"type":"renameSheet","sheet":1,"name":"N"})", Fx::Structure, wp},
      {R"({"type":"deleteSheet","sheet":1})", Fx::Structure, wp},
      {R"({"type":"duplicateSheet","sheet":1,"name":"N"})", Fx::Structure, wp},
      {R"({"type":"moveSheet","sheet":1,"index":0})", Fx::Structure, wp},
      {R"({"type":"setSheetTabColor","sheet":1,"color":null})", Fx::Structure, wp},
      {R"({"type":"setSheetHidden","sheet":1,"hidden":true})", Fx::Structure, wp},
      {R"({"type":"addSheet","name":"N"})", Fx::Flags, pass},
      {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"x"})", Fx::Structure, pass},
      // Any protection of the sheet.
      {R"({"type":"insertCells","sheet":0,"r0":5,"c0":0,"r1":5,"c1":0,"shift":"down"})", Fx::Cleared, sp},
      {R"({"type":"deleteCells","sheet":0,"r0":5,"c0":0,"r1":5,"c1":0,"shift":"up"})", Fx::Cleared, sp},
      {R"({"type":"mergeCells","sheet":0,"r0":5,"c0":0,"r1":5,"c1":1})", Fx::Cleared, sp},
      {R"({"type":"unmergeCells","sheet":0,"r0":5,"c0":0,"r1":5,"c1":1})", Fx::Cleared, sp},
      {R"({"type":"setAutoFilter","sheet":0,"range":null})", Fx::Cleared, sp},
      // The rule kinds: any protection of their sheet refuses them.
      {R"({"type":"addCfRule","sheet":0,"rule":{"ranges":[[0,0,0,0]],"kind":{"type":"containsErrors"}}})", Fx::Flags, sp},
      {R"({"type":"updateCfRule","sheet":0,"rule":{"id":1,"ranges":[[0,0,0,0]],"kind":{"type":"containsErrors"}}})",
       Fx::Cleared, sp},
      {R"({"type":"removeCfRule","sheet":0,"id":1})", Fx::Cleared, sp},
      {R"({"type":"reorderCfRule","sheet":0,"id":1,"priority":1})", Fx::Cleared, sp},
      {R"({"type":"clearCf","sheet":0})", Fx::Flags, sp},
      {R"({"type":"clearCf","sheet":1})", Fx::Cleared, pass},
      {R"({"type":"setValidation","sheet":0,"validation":{"ranges":[[0,0,0,0]],"kind":{"type":"any"},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true}})",
       Fx::Cleared, sp},
      {R"({"type":"removeValidation","sheet":0,"range":[0,0,0,0]})", Fx::Flags, sp},
      {R"({"type":"restoreCfRules","sheet":0,"rules":[]})", Fx::All, pass},
      {R"({"type":"restoreValidations","sheet":0,"validations":[]})", Fx::All, pass},
      // The chart kinds: the objects flag of their sheet refuses them.
      {R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1},"to":{"col":5,"row":9}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})", Fx::Flags, sp},
      {R"({"type":"addChart","sheet":0,"anchor":{"type":"twoCell","from":{"col":1,"row":1},"to":{"col":5,"row":9}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})", Fx::Cleared, pass},
      {R"({"type":"addChart","sheet":1,"anchor":{"type":"twoCell","from":{"col":1,"row":1},"to":{"col":5,"row":9}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})", Fx::Flags, pass},
      {R"({"type":"insertPivotChart","sheet":0,"pivot":1,"anchor":{"type":"twoCell","from":{"col":1,"row":1},"to":{"col":5,"row":9}},"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})", Fx::Flags, sp},
      {R"({"type":"updateChart","sheet":0,"id":1,"chart":{"kind":{"type":"bar","direction":"column","grouping":"clustered"}}})", Fx::Flags, sp},
      {R"({"type":"setChartAnchor","sheet":0,"id":1,"anchor":{"type":"twoCell","from":{"col":1,"row":1},"to":{"col":5,"row":9}}})", Fx::Flags, sp},
      {R"({"type":"setChartSeries","sheet":0,"id":1,"series":[]})", Fx::Flags, sp},
      {R"({"type":"removeChart","sheet":0,"id":1})", Fx::Flags, sp},
      {R"({"type":"removeChart","sheet":0,"id":1})", Fx::Cleared, pass},
      {R"({"type":"setChartSheet","sheet":0,"chartSheet":true})", Fx::All, pass},
      {R"({"type":"restoreCharts","sheet":0,"charts":[]})", Fx::All, pass},
      {R"({"type":"mergeCells","sheet":1,"r0":5,"c0":0,"r1":5,"c1":1})", Fx::Cleared, pass},
      // One flag each: refused with the flag, allowed without it, even over locked cells.
      {R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":9,"c1":9,"patch":{}})", Fx::Flags, sp},
      {R"({"type":"applyStyle","sheet":0,"r0":0,"c0":0,"r1":9,"c1":9,"patch":{}})", Fx::Cleared, pass},
      {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"edits":{}})", Fx::Flags, sp},
      {R"({"type":"setBorders","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1,"edits":{}})", Fx::Cleared, pass},
      {R"({"type":"setColWidth","sheet":0,"col":1,"width":20})", Fx::Flags, sp},
      {R"({"type":"setColWidth","sheet":0,"col":1,"width":20})", Fx::Cleared, pass},
      {R"({"type":"setColHidden","sheet":0,"col":1,"hidden":true})", Fx::Flags, sp},
      {R"({"type":"setColHidden","sheet":0,"col":1,"hidden":true})", Fx::Cleared, pass},
      {R"({"type":"setRowHeight","sheet":0,"row":1,"height":20})", Fx::Flags, sp},
      {R"({"type":"setRowHeight","sheet":0,"row":1,"height":20})", Fx::Cleared, pass},
      {R"({"type":"setRowHidden","sheet":0,"row":1,"hidden":true})", Fx::Flags, sp},
      {R"({"type":"setRowHidden","sheet":0,"row":1,"hidden":true})", Fx::Cleared, pass},
      {R"({"type":"insertRows","sheet":0,"at":1,"count":1})", Fx::Flags, sp},
      {R"({"type":"insertRows","sheet":0,"at":1,"count":1})", Fx::Cleared, pass},
      {R"({"type":"insertCols","sheet":0,"at":1,"count":1})", Fx::Flags, sp},
      {R"({"type":"insertCols","sheet":0,"at":1,"count":1})", Fx::Cleared, pass},
      {R"({"type":"sortSheetByColumn","sheet":0,"row":5,"col":0,"ascending":true})", Fx::Flags, sp},
      {R"({"type":"sortSheetByColumn","sheet":0,"row":5,"col":0,"ascending":true})", Fx::Cleared, pass},
      {R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":null})", Fx::Flags, sp},
      {R"({"type":"setFilterColumn","sheet":0,"col":0,"filter":null})", Fx::Cleared, pass},
      {R"({"type":"clearFilters","sheet":0})", Fx::Flags, sp},
      {R"({"type":"clearFilters","sheet":0})", Fx::Cleared, pass},
      {R"({"type":"reapplyFilter","sheet":0})", Fx::Flags, sp},
      {R"({"type":"reapplyFilter","sheet":0})", Fx::Cleared, pass},
      {R"({"type":"applyStyle","sheet":1,"r0":0,"c0":0,"r1":9,"c1":9,"patch":{}})", Fx::Flags, pass},
      // Whole lines: the flag, then the locked cells of the lines.
      {R"({"type":"deleteRows","sheet":0,"at":7,"count":1})", Fx::Flags, sp},
      {R"({"type":"deleteRows","sheet":0,"at":7,"count":1})", Fx::Cleared, pass},
      {R"({"type":"deleteRows","sheet":0,"at":7,"count":0})", Fx::Cleared, pass},
      {R"({"type":"deleteRows","sheet":0,"at":6,"count":0})", Fx::Cleared, sp},
      {R"({"type":"deleteRows","sheet":0,"at":7,"count":2})", Fx::Cleared, sp},
      {R"({"type":"deleteRows","sheet":0,"at":1048575,"count":4294967295})", Fx::Cleared, sp},
      {R"({"type":"deleteRows","sheet":0,"at":4294967295,"count":4294967295})", Fx::Cleared, pass},
      {R"({"type":"deleteCols","sheet":0,"at":0,"count":1})", Fx::Flags, sp},
      {R"({"type":"deleteCols","sheet":0,"at":0,"count":0})", Fx::Cleared, sp},
      // Ranges and cells: locked cells only.
      {R"({"type":"sortRange","sheet":0,"r0":5,"c0":0,"r1":5,"c1":3,"keys":[],"hasHeader":false,"caseSensitive":false})",
       Fx::Flags, sp},
      {R"({"type":"sortRange","sheet":0,"r0":5,"c0":0,"r1":5,"c1":3,"keys":[],"hasHeader":false,"caseSensitive":false})",
       Fx::Cleared, pass},
      {R"({"type":"sortRange","sheet":0,"r0":4,"c0":0,"r1":5,"c1":3,"keys":[],"hasHeader":false,"caseSensitive":false})",
       Fx::Cleared, sp},
      {R"({"type":"setInput","sheet":0,"row":5,"col":3,"input":"x"})", Fx::Flags, pass},
      {R"({"type":"setInput","sheet":0,"row":5,"col":4,"input":"x"})", Fx::Flags, sp},
      {R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"x"})", Fx::Cleared, sp},
      {R"({"type":"setInput","sheet":1,"row":0,"col":0,"input":"x"})", Fx::Flags, pass},
      {R"({"type":"setInput","sheet":9,"row":0,"col":0,"input":"x"})", Fx::Flags, pass},
      {R"({"type":"clearRange","sheet":0,"r0":5,"c0":0,"r1":5,"c1":3})", Fx::Flags, pass},
      {R"({"type":"clearRange","sheet":0,"r0":5,"c0":3,"r1":5,"c1":0})", Fx::Flags, pass},
      {R"({"type":"clearRange","sheet":0,"r0":5,"c0":4,"r1":5,"c1":0})", Fx::Flags, sp},
      {R"({"type":"clearRange","sheet":0,"r0":4,"c0":0,"r1":5,"c1":3})", Fx::Flags, sp},
      {R"({"type":"fillRange","sheet":0,"src":{"r0":5,"c0":0,"r1":5,"c1":0},"dst":{"r0":5,"c0":1,"r1":5,"c1":3},"mode":"auto"})",
       Fx::Flags, pass},
      {R"({"type":"fillRange","sheet":0,"src":{"r0":5,"c0":0,"r1":5,"c1":0},"dst":{"r0":6,"c0":0,"r1":6,"c1":0},"mode":"auto"})",
       Fx::Flags, sp},
      // Paste: the destination block, repeats, transposition, formats only, a cut's source.
      {paste(0, 5, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":0,"c1":3})"), Fx::Flags, pass},
      {paste(0, 5, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":0,"c1":1})", R"(,"repeatCols":2)"), Fx::Flags, pass},
      {paste(0, 5, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":0,"c1":1})", R"(,"repeatCols":3)"), Fx::Flags, sp},
      {paste(0, 5, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":0,"c1":3})", R"(,"special":{"transpose":true})"), Fx::Flags, sp},
      {paste(0, 5, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":0,"c1":0})", R"(,"repeatRows":4294967295,"repeatCols":4294967295)"),
       Fx::Flags, sp},
      {paste(0, 0, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":3,"c1":3})", R"(,"mode":"formatsOnly")"), Fx::Cleared, pass},
      {paste(0, 0, 0, R"({"sheet":1,"r0":0,"c0":0,"r1":3,"c1":3})", R"(,"mode":"formatsOnly")"), Fx::Flags, sp},
      {paste(1, 0, 0, R"({"sheet":0,"r0":0,"c0":0,"r1":0,"c1":0})", R"(,"cut":true)"), Fx::Flags, sp},
      {paste(1, 0, 0, a6d6, R"(,"cut":true)"), Fx::Flags, pass},
      // Names and calculation: names and options touch no cell (names from a
      // selection need the sheet unprotected); the commands that write cells
      // meet the locked cells they write.
      {R"({"type":"defineName","def":{"name":"Rate","refersTo":"=0.5"}})", Fx::All, pass},
      {R"({"type":"updateName","name":"Rate","sheet":0,"def":{"name":"Rate2","refersTo":"=1"}})", Fx::All, pass},
      {R"({"type":"deleteName","name":"Rate","sheet":0})", Fx::All, pass},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":3,"c1":3,"edges":{"top":true}})", Fx::Cleared,
       sp},
      {R"({"type":"createNamesFromSelection","sheet":1,"r0":0,"c0":0,"r1":3,"c1":3,"edges":{"top":true}})", Fx::All,
       pass},
      {R"({"type":"setCalcOptions","options":{"mode":"manual","fullCalcOnLoad":false,"r1c1":false}})", Fx::All, pass},
      {R"({"type":"calculateSheet","sheet":0})", Fx::All, pass},
      {R"({"type":"applyNames","sheet":0,"r0":5,"c0":0,"r1":5,"c1":3,"names":["Rate"],"ignoreRelative":true})",
       Fx::Flags, pass},
      {R"({"type":"applyNames","sheet":0,"r0":0,"c0":0,"r1":5,"c1":3,"names":["Rate"],"ignoreRelative":true})",
       Fx::Flags, sp},
      {R"({"type":"convertToNumber","sheet":0,"cells":[{"r0":5,"c0":0,"r1":5,"c1":3}]})", Fx::Flags, pass},
      {R"({"type":"convertToNumber","sheet":0,"cells":[{"r0":5,"c0":0,"r1":5,"c1":3},{"r0":0,"c0":0,"r1":0,"c1":0}]})",
       Fx::Flags, sp},
      {R"({"type":"pasteNameList","sheet":0,"row":5,"col":0})", Fx::Flags, sp},
      {R"({"type":"pasteNameList","sheet":1,"row":5,"col":0})", Fx::Flags, pass},
      // Data tools, outlines and page breaks need the sheet unprotected;
      // Remove Duplicates meets the locked cells of its range (a one-cell
      // range's region is checked by its handler).
      {R"({"type":"removeDuplicates","sheet":0,"r0":5,"c0":0,"r1":5,"c1":3,"columns":[],"hasHeader":false})",
       Fx::Flags, pass},
      {R"({"type":"removeDuplicates","sheet":0,"r0":4,"c0":0,"r1":5,"c1":3,"columns":[],"hasHeader":false})",
       Fx::Cleared, sp},
      {R"({"type":"textToColumns","sheet":0,"r0":5,"c0":0,"r1":5,"options":{"split":{"kind":"delimited"}}})",
       Fx::Cleared, sp},
      {R"({"type":"textToColumns","sheet":1,"r0":5,"c0":0,"r1":5,"options":{"split":{"kind":"delimited"}}})",
       Fx::All, pass},
      {R"({"type":"consolidate","sheet":0,"row":0,"col":0,"function":"sum","sources":[],"topRow":false,"leftCol":false,"links":false})",
       Fx::Cleared, sp},
      {R"({"type":"consolidate","sheet":1,"row":0,"col":0,"function":"sum","sources":[],"topRow":false,"leftCol":false,"links":false})",
       Fx::All, pass},
      {R"({"type":"flashFill","sheet":0,"col":0,"cells":[{"row":5,"input":"x"}]})", Fx::Cleared, sp},
      {R"({"type":"subtotal","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1,"groupBy":0,"function":"sum","columns":[1],"replace":true,"summaryBelow":true})",
       Fx::Cleared, sp},
      {R"({"type":"removeSubtotals","sheet":0,"r0":0,"c0":0,"r1":3,"c1":1})", Fx::Cleared, sp},
      {R"({"type":"groupOutline","sheet":0,"axis":"rows","i0":1,"i1":2,"ungroup":false})", Fx::Cleared, sp},
      {R"({"type":"groupOutline","sheet":1,"axis":"rows","i0":1,"i1":2,"ungroup":false})", Fx::All, pass},
      {R"({"type":"setOutlineCollapsed","sheet":0,"axis":"cols","index":3,"collapsed":true})", Fx::Cleared, sp},
      {R"({"type":"showOutlineLevel","sheet":0,"axis":"rows","level":1})", Fx::Cleared, sp},
      {R"({"type":"clearOutline","sheet":0})", Fx::Cleared, sp},
      {R"({"type":"setOutlineProps","sheet":0,"props":{}})", Fx::Cleared, sp},
      {R"({"type":"autoOutline","sheet":0,"r0":0,"c0":0,"r1":3,"c1":3})", Fx::Cleared, sp},
      {R"({"type":"setPageBreaks","sheet":0,"axis":"rows","breaks":[3]})", Fx::Cleared, sp},
      {R"({"type":"setPageBreaks","sheet":1,"axis":"rows","breaks":[3]})", Fx::All, pass},
      // Pictures are objects; their restore always passes.
      {R"({"type":"addPicture","sheet":0,"picture":{"id":0,"anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1},"media":{"contentType":"image/png","data":"iVBO"}}})", Fx::Flags, sp},
      {R"({"type":"addPicture","sheet":0,"picture":{"id":0,"anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1},"media":{"contentType":"image/png","data":"iVBO"}}})", Fx::Cleared, pass},
      {R"({"type":"setPictureAnchor","sheet":0,"id":1,"anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1}})", Fx::Flags, sp},
      {R"({"type":"removePicture","sheet":0,"id":1})", Fx::Flags, sp},
      {R"({"type":"removePicture","sheet":1,"id":1})", Fx::Flags, pass},
      {R"({"type":"setPictureFormat","sheet":0,"id":1,"format":{}})", Fx::Flags, sp},
      {R"({"type":"reorderPicture","sheet":0,"id":1,"to":"back"})", Fx::Flags, sp},
      {R"({"type":"restorePictures","sheet":0,"pictures":[]})", Fx::All, pass},
      // Sparklines pass whatever the protection.
      {R"({"type":"setSparklineGroups","sheet":0,"groups":[]})", Fx::All, pass},
      // Notes and comments are objects: the editObjects flag; the user's own
      // name touches nothing; hyperlinks have their flag, then the locked
      // top-left cell.
      {R"({"type":"setNote","sheet":0,"row":0,"col":0,"text":[{"text":"a"}]})", Fx::Flags, sp},
      {R"({"type":"setNote","sheet":0,"row":0,"col":0,"text":[{"text":"a"}]})", Fx::Cleared, pass},
      {R"({"type":"deleteNote","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})", Fx::Flags, sp},
      {R"({"type":"showHideNote","sheet":0,"row":0,"col":0})", Fx::Flags, sp},
      {R"({"type":"convertNotesToComments","sheet":0,"author":{"name":"A"},"date":"d"})", Fx::Flags, sp},
      {R"({"type":"addComment","sheet":0,"row":0,"col":0,"text":"t","author":{"name":"A"},"date":"d"})", Fx::Flags, sp},
      {R"({"type":"addComment","sheet":1,"row":0,"col":0,"text":"t","author":{"name":"A"},"date":"d"})", Fx::Flags, pass},
      {R"({"type":"replyComment","sheet":0,"row":0,"col":0,"text":"t","author":{"name":"A"},"date":"d"})", Fx::Flags, sp},
      {R"({"type":"editComment","sheet":0,"row":0,"col":0,"id":"x","text":"t"})", Fx::Flags, sp},
      {R"({"type":"deleteReply","sheet":0,"row":0,"col":0,"id":"x"})", Fx::Flags, sp},
      {R"({"type":"deleteThread","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})", Fx::Flags, sp},
      {R"({"type":"resolveThread","sheet":0,"row":0,"col":0,"resolved":true})", Fx::Flags, sp},
      {R"({"type":"setUser","name":"A","initials":"A"})", Fx::All, pass},
      {R"({"type":"setHyperlink","sheet":0,"r0":5,"c0":0,"r1":5,"c1":0,"target":{"kind":"url","url":"https://x.test"}})",
       Fx::Flags, sp},
      {R"({"type":"setHyperlink","sheet":0,"r0":5,"c0":0,"r1":5,"c1":0,"target":{"kind":"url","url":"https://x.test"}})",
       Fx::Cleared, pass},
      {R"({"type":"setHyperlink","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"target":{"kind":"url","url":"https://x.test"}})",
       Fx::Cleared, sp},
      {R"({"type":"removeHyperlink","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})", Fx::Flags, sp},
      {R"({"type":"removeHyperlink","sheet":0,"r0":0,"c0":0,"r1":1,"c1":1})", Fx::Cleared, pass},
      // Tables: any protection of the table's sheet (found by its id; an
      // unknown id passes to its handler), the filter by its flag; the
      // table-style list and the inverse-only kinds always pass.
      {R"({"type":"createTable","sheet":0,"r0":30,"c0":0,"r1":32,"c1":1,"hasHeaders":true})", Fx::Cleared, sp},
      {R"({"type":"createTable","sheet":1,"r0":30,"c0":0,"r1":32,"c1":1,"hasHeaders":true})", Fx::Flags, pass},
      {R"({"type":"renameTable","id":3,"name":"U"})", Fx::Cleared, sp},
      {R"({"type":"renameTable","id":9,"name":"U"})", Fx::All, pass},
      {R"({"type":"setTableStyle","id":3,"style":""})", Fx::Cleared, sp},
      {R"({"type":"setTableOptions","id":3,"totalsRow":true})", Fx::Cleared, sp},
      {R"({"type":"setTotalsFunction","id":3,"col":1})", Fx::Cleared, sp},
      {R"({"type":"resizeTable","id":3,"r0":20,"c0":0,"r1":25,"c1":1})", Fx::Cleared, sp},
      {R"({"type":"convertToRange","id":3})", Fx::Cleared, sp},
      {R"({"type":"insertTableRows","id":3,"at":21,"count":1})", Fx::Cleared, sp},
      {R"({"type":"deleteTableRows","id":3,"at":21,"count":1})", Fx::Cleared, sp},
      {R"({"type":"insertTableCols","id":3,"at":1,"count":1})", Fx::Cleared, sp},
      {R"({"type":"deleteTableCols","id":3,"at":1,"count":1})", Fx::Cleared, sp},
      {R"({"type":"deleteTableCols","id":3,"at":1,"count":1})", Fx::Structure, pass},
      {R"({"type":"setTableFilter","id":3,"col":0})", Fx::Flags, sp},
      {R"({"type":"setTableFilter","id":3,"col":0})", Fx::Cleared, pass},
      {R"({"type":"setTableStyles","styles":{}})", Fx::All, pass},
      {R"({"type":"restoreTables","sheet":0,"tables":[]})", Fx::All, pass},
      {R"({"type":"shiftTableCells","sheet":0,"r0":30,"c0":5,"r1":30,"c1":5,"insert":true,"rows":true})", Fx::All, pass},
      {R"({"type":"renameTableColumn","id":3,"index":0,"name":"Z"})", Fx::All, pass},
      // Slicers: the objects flag of the sheet receiving them or holding the
      // slicer (an unknown id passes to its handler); a selection the
      // filter flag of its table's sheet; connections and the restore pass.
      {R"({"type":"insertSlicers","sheet":0,"sources":[],"anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1}})",
       Fx::Flags, sp},
      {R"({"type":"insertSlicers","sheet":0,"sources":[],"anchor":{"type":"absolute","x":0,"y":0,"width":1,"height":1}})",
       Fx::Cleared, pass},
      {R"({"type":"updateSlicer","id":4,"patch":{}})", Fx::Flags, sp},
      {R"({"type":"updateSlicer","id":4,"patch":{}})", Fx::Cleared, pass},
      {R"({"type":"updateSlicer","id":9,"patch":{}})", Fx::All, pass},
      {R"({"type":"deleteSlicer","id":4})", Fx::Flags, sp},
      {R"({"type":"setSlicerSelection","cache":"slicer_a"})", Fx::Flags, sp},
      {R"({"type":"setSlicerSelection","cache":"slicer_a"})", Fx::Cleared, pass},
      {R"({"type":"setSlicerSelection","cache":"nope"})", Fx::All, pass},
      {R"({"type":"setSlicerConnections","cache":"slicer_a","pivots":[]})", Fx::All, pass},
      {R"({"type":"restoreSlicers","caches":[],"sheets":[]})", Fx::All, pass},
      // Pivot tables: the pivotTables flag of the table's sheet for its
      // layout, refresh and filters, any protection for deleting, moving and
      // changing the source (an unknown id passes to its handler), the
      // target of a new table; grouping, calculated fields and the restore
      // pass.
      {R"({"type":"createPivot","source":{"kind":"name","name":"T"},"target":{"kind":"cell","sheet":0,"row":40,"col":5},"fields":{}})",
       Fx::Cleared, sp},
      {R"({"type":"createPivot","source":{"kind":"name","name":"T"},"target":{"kind":"cell","sheet":1,"row":0,"col":0},"fields":{}})",
       Fx::Flags, pass},
      {R"({"type":"createPivot","source":{"kind":"name","name":"T"},"target":{"kind":"newSheet"},"fields":{}})",
       Fx::Structure, wp},
      {R"({"type":"updatePivot","id":5,"patch":{}})", Fx::Flags, sp},
      {R"({"type":"updatePivot","id":5,"patch":{}})", Fx::Cleared, pass},
      {R"({"type":"expandCollapse","id":5,"field":0,"collapsed":true})", Fx::Flags, sp},
      {R"({"type":"setPageFilter","id":5,"field":0})", Fx::Flags, sp},
      {R"({"type":"refreshPivot","id":5})", Fx::Flags, sp},
      {R"({"type":"refreshPivot","id":5})", Fx::Cleared, pass},
      {R"({"type":"refreshPivot"})", Fx::Flags, sp},
      {R"({"type":"deletePivot","id":5})", Fx::Cleared, sp},
      {R"({"type":"deletePivot","id":9})", Fx::All, pass},
      {R"({"type":"changePivotSource","id":5,"source":{"kind":"name","name":"T"}})", Fx::Cleared, sp},
      {R"({"type":"movePivot","id":5,"target":{"kind":"cell","sheet":1,"row":0,"col":0}})", Fx::Cleared, sp},
      {R"({"type":"showPivotDetails","id":5,"row":40,"col":0})", Fx::Structure, wp},
      {R"({"type":"showReportFilterPages","id":5,"field":0})", Fx::Structure, wp},
      {R"({"type":"groupPivotField","id":5,"field":0,"group":{"kind":"items","items":[0]}})", Fx::All, pass},
      {R"({"type":"ungroupPivotField","id":5,"field":0})", Fx::All, pass},
      {R"({"type":"setCalculatedField","id":5,"name":"X","formula":"=1"})", Fx::All, pass},
      {R"({"type":"setCalculatedItem","id":5,"field":0,"name":"X","formula":"=1"})", Fx::All, pass},
      {R"({"type":"restorePivots","caches":[],"sheets":[]})", Fx::All, pass},
      // Compounds: each member, to any depth.
      {R"({"type":"compound","commands":[{"type":"setInput","sheet":0,"row":5,"col":0,"input":"x"},)"
       R"({"type":"deleteRows","sheet":0,"at":5,"count":1}]})",
       Fx::Flags, sp},
      {R"({"type":"compound","commands":[{"type":"setInput","sheet":0,"row":5,"col":0,"input":"x"},)"
       R"({"type":"compound","commands":[{"type":"addSheet","name":"N"}]}]})",
       Fx::All, wp},
      {R"({"type":"compound","commands":[{"type":"setInput","sheet":0,"row":5,"col":0,"input":"x"},)"
       R"({"type":"compound","commands":[{"type":"setInput","sheet":1,"row":0,"col":0,"input":"y"}]}]})",
       Fx::All, pass},
  };
  std::set<std::string> kinds;
  for (const Case& c : cases) {
    const CalcCommand cmd = command(c.json);
    kinds.insert(std::string(cmd.name()));
    const CalcDocument doc = fixture(c.fx);
    EXPECT_EQ(gate(doc, cmd), c.expect) << fx_name(c.fx) << ": " << c.json;
  }
  // Every kind that reads is in the table. A kind not built yet has no
  // members for its rule to read: on the most protected fixture it passes,
  // unless its rule needs none (showPivotDetails checks the structure lock
  // before its pivot table).
  const CalcDocument all = fixture(Fx::All);
  for (std::size_t k = 0; k < kCommandKindCount; ++k) {
    const std::string name(kCommandNames[k]);
    auto read = read_command_text(R"({"type":)" + std::to_string(k) + "}");
    const bool pending = !read && read.error().message.ends_with("is not available yet");
    if (!pending) {
      EXPECT_TRUE(kinds.count(name)) << "no gate case for " << name;
      continue;
    }
    EXPECT_EQ(gate(all, default_command(static_cast<CommandKind>(k))), name == "showPivotDetails" ? wp : pass)
        << name;
  }
}

// The gate walks a deep compound with a list of its own.
TEST(ProtectionGate, DeepCompoundTakesNoStack) {
  CalcCommand c{SetInput{0, 0, 0, "x"}};
  for (int i = 0; i < 1000; ++i) {
    Compound outer;
    outer.commands.push_back(CalcCommand{SetInput{0, 5, 0, "y"}});
    outer.commands.push_back(std::move(c));
    c = CalcCommand{std::move(outer)};
  }
  const CalcDocument doc = fixture(Fx::Flags);
  EXPECT_EQ(gate(doc, c), "sheet_protected");
  EXPECT_EQ(gate(fixture(Fx::Open), c), "pass");
}

// deny_writes: every rectangle a handler will write, beyond what the gate reads.
TEST(ProtectionGate, DenyWritesChecksEveryRectangle) {
  const CalcDocument doc = fixture(Fx::Cleared);
  const std::vector<Rect> unlocked = {Rect{5, 0, 5, 3}, Rect{7, 0, 7, 16383}};
  EXPECT_TRUE(handlers::deny_writes(doc, SheetId{0}, unlocked));
  const std::vector<Rect> beyond = {Rect{5, 0, 5, 3}, Rect{300, 0, 300, 1}};
  auto g = handlers::deny_writes(doc, SheetId{0}, beyond);
  ASSERT_FALSE(g);
  EXPECT_EQ(std::string(dispatch::error_code(g.error())), "sheet_protected");
  EXPECT_TRUE(handlers::deny_writes(doc, SheetId{1}, beyond)) << "an unprotected sheet";
  EXPECT_TRUE(handlers::deny_writes(doc, SheetId{7}, beyond)) << "a missing sheet is the handler's";
}

// ---- commands -------------------------------------------------------------------------

std::optional<SheetProtection> record(const CalcDocument& doc, std::uint32_t sheet = 0) {
  return doc.workbook.sheet_protection(SheetId{sheet});
}

std::string apply_code(CalcDocument& doc, std::string_view json) {
  auto r = doc.apply(command(json));
  return r ? "ok" : std::string(dispatch::error_code(r.error()));
}

const std::string kSalt = "AAECAwQFBgcICQoLDA0ODw==";  // bytes 0..15

// Python: sha512(salt + pw.encode('utf-16-le')), then 100000 rounds of
// sha512(h + i.to_bytes(4, 'little')), base64.
TEST(ProtectionCommands, HashesMatchHashlib) {
  struct Case {
    const char* password;
    const char* hash;
  } cases[] = {
      {"secret", "M5SOVnbQG4SHyBnRVAYzAx8mPtxyyzMuWxcMv7tkyFO3MBXX9OJjklwPglNHdoHVkKPm4MPfUblqHmAsXfF5HA=="},
      {"p\xc3\xa4ssw\xc3\xb6rd\xf0\x9f\x98\x80",
       "Lvs/iti0v6om0MxbplRaP3BuUvSJlesd83oAOaX7umWZQcBzaA//UrwlCjyw1qkyzX/QI3L52cj73JZrpV5HKw=="},
  };
  for (const Case& c : cases) {
    CalcDocument doc;
    ProtectSheet p{0, SheetProtection{}, c.password, kSalt};
    ASSERT_TRUE(doc.apply(CalcCommand{p}));
    const std::optional<SheetProtection> stored = record(doc);
    const auto& hashed = stored->password.hashed;
    ASSERT_TRUE(hashed);
    EXPECT_EQ(hashed->algorithm_name, "SHA-512");
    EXPECT_EQ(hashed->spin_count, 100000u);
    EXPECT_EQ(hashed->salt_value, kSalt);
    EXPECT_EQ(hashed->hash_value, c.hash) << c.password;
    EXPECT_FALSE(record(doc)->password.legacy);
  }
}

// Without a usable salt every protect draws 16 fresh bytes: two protects of
// the same sheet name with the same password differ, and both verify.
TEST(ProtectionCommands, FreshSaltsDifferAndVerify) {
  std::set<std::string> salts;
  for (const char* salt : {"", R"(,"salt":null)", R"(,"salt":"AAECAwQFBgcICQoLDA0ODw")", R"(,"salt":"!!")",
                           R"(,"salt":"")"}) {
    CalcDocument doc;
    ASSERT_EQ(apply_code(doc, std::string(R"({"type":"protectSheet","sheet":0,"options":{},"password":"pw")") + salt + "}"),
              "ok")
        << salt;
    const std::optional<SheetProtection> stored = record(doc);
    const auto& hashed = stored->password.hashed;
    ASSERT_TRUE(hashed);
    auto bytes = codec::base64::decode(hashed->salt_value);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 16u) << salt;
    EXPECT_NE(hashed->salt_value, kSalt) << "an unpadded salt counts as none";
    EXPECT_TRUE(salts.insert(hashed->salt_value).second) << "salt repeated: " << salt;
    EXPECT_TRUE(record(doc)->password.verify("pw"));
    EXPECT_FALSE(record(doc)->password.verify("Pw"));
    // The password text never reaches the record's JSON.
    EXPECT_EQ(codec::json::write(*record(doc)).value_or("").find("\"pw\""), std::string::npos);
  }
}

TEST(ProtectionCommands, ProtectAndUnprotectSheet) {
  CalcDocument doc;
  // Defaults, no password; "sheet" and "password" of the options are not used.
  auto r = doc.apply(command(
      R"({"type":"protectSheet","sheet":0,"options":{"sheet":false,"sort":false,"password":{"legacy":1234}},"comment":1})"));
  ASSERT_TRUE(r) << r.error().to_string();
  SheetProtection expect;
  expect.sort = false;
  EXPECT_EQ(record(doc), expect);
  EXPECT_EQ(command_text(*r->inverse), R"({"type":"restoreSheetProtection","sheet":0,"protection":null})");
  ASSERT_TRUE(r->patch.sheets && r->patch.sheets->size() == 1u);
  EXPECT_TRUE((*r->patch.sheets)[0].protection);
  // A salt without a password gives no password; re-protecting without a
  // password replaces the record.
  EXPECT_EQ(apply_code(doc, R"({"type":"protectSheet","sheet":0,"options":{},"salt":")" + kSalt + "\"}"), "ok");
  EXPECT_TRUE(record(doc)->password.is_empty());
  // With no password any text unprotects.
  EXPECT_EQ(apply_code(doc, R"({"type":"unprotectSheet","sheet":0,"password":"anything"})"), "ok");
  EXPECT_FALSE(record(doc));
  // Unprotecting an unprotected sheet succeeds and restores nothing.
  r = doc.apply(command(R"(["unprotectSheet",0])"));
  ASSERT_TRUE(r);
  EXPECT_EQ(command_text(*r->inverse), R"({"type":"restoreSheetProtection","sheet":0,"protection":null})");

  // A password: refused without it or with another, accepted with it.
  EXPECT_EQ(apply_code(doc, R"({"type":"protectSheet","sheet":0,"options":{},"password":"Secret","salt":")" + kSalt + "\"}"),
            "ok");
  EXPECT_EQ(apply_code(doc, R"({"type":"unprotectSheet","sheet":0})"), "wrong_password");
  EXPECT_EQ(apply_code(doc, R"({"type":"unprotectSheet","sheet":0,"password":"secret"})"), "wrong_password");
  EXPECT_TRUE(record(doc)->password.hashed) << "a failed unprotect changes nothing";
  // Re-protecting over a password is refused: it would lift the password.
  EXPECT_EQ(apply_code(doc, R"({"type":"protectSheet","sheet":0,"options":{}})"), "sheet_protected");
  r = doc.apply(command(R"({"type":"unprotectSheet","sheet":0,"password":"Secret"})"));
  ASSERT_TRUE(r);
  EXPECT_FALSE(record(doc));
  // Its inverse carries the whole record back, hash and salt included.
  ASSERT_TRUE(r->inverse);
  const auto& back = r->inverse->get<RestoreSheetProtection>();
  ASSERT_TRUE(back.protection);
  EXPECT_EQ(back.protection->password.hashed->salt_value, kSalt);

  // A record that is off is removed without a password.
  SheetProtection off;
  off.sheet = false;
  off.password = model_sheet::Password::make("x", "salt");
  ASSERT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, off));
  r = doc.apply(command(R"({"type":"unprotectSheet","sheet":0})"));
  ASSERT_TRUE(r);
  EXPECT_FALSE(record(doc));
  EXPECT_EQ(r->inverse->get<RestoreSheetProtection>().protection, off);
  // An off record with a password may be protected over: it guards nothing.
  ASSERT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, off));
  EXPECT_EQ(apply_code(doc, R"({"type":"protectSheet","sheet":0,"options":{}})"), "ok");

  // Unknown sheets.
  for (const char* json : {R"({"type":"protectSheet","sheet":4,"options":{}})", R"({"type":"unprotectSheet","sheet":4})",
                           R"({"type":"restoreSheetProtection","sheet":4,"protection":null})"})
    EXPECT_EQ(apply_code(doc, json), "unknown_sheet") << json;
}

TEST(ProtectionCommands, ProtectAndUnprotectWorkbook) {
  CalcDocument doc;
  // Both locks off: stored with its password, reported unlocked without one.
  auto r = doc.apply(command(R"({"type":"protectWorkbook","structure":false,"password":"pw"})"));
  ASSERT_TRUE(r) << r.error().to_string();
  ASSERT_TRUE(doc.workbook.protection);
  EXPECT_FALSE(doc.workbook.protection->lock_structure);
  EXPECT_TRUE(doc.workbook.protection->password.hashed);
  ASSERT_TRUE(r->patch.workbook_protection);
  EXPECT_EQ(*r->patch.workbook_protection, WorkbookProtection{});
  EXPECT_EQ(command_text(*r->inverse), R"({"type":"restoreWorkbookProtection","protection":null})");
  // The password is asked for although both locks are off.
  EXPECT_EQ(apply_code(doc, R"({"type":"unprotectWorkbook","password":"nope"})"), "wrong_password");
  EXPECT_EQ(apply_code(doc, R"(["unprotectWorkbook"])"), "wrong_password");
  // Re-protecting over the password is refused.
  EXPECT_EQ(apply_code(doc, R"({"type":"protectWorkbook","structure":true})"), "workbook_protected");
  EXPECT_EQ(apply_code(doc, R"({"type":"unprotectWorkbook","password":"pw"})"), "ok");
  EXPECT_FALSE(doc.workbook.protection);
  EXPECT_EQ(apply_code(doc, R"({"type":"unprotectWorkbook"})"), "ok") << "nothing to lift";

  // Locked structure without a password: the patch reports the record.
  r = doc.apply(command(R"({"type":"protectWorkbook","structure":true,"windows":true})"));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->patch.workbook_protection);
  EXPECT_EQ(*r->patch.workbook_protection, (WorkbookProtection{true, true, {}}));
  EXPECT_EQ(apply_code(doc, R"({"type":"addSheet","name":"N"})"), "workbook_protected");
  EXPECT_EQ(apply_code(doc, R"({"type":"protectWorkbook","structure":false})"), "ok") << "no password to keep";
  EXPECT_EQ(apply_code(doc, R"({"type":"addSheet","name":"N"})"), "ok");
}

// Undo and redo move whole records: no password is asked, and repeating
// them neither grows the stored commands nor changes the hash.
TEST(ProtectionCommands, TwentyUndoRedoCyclesWithoutThePassword) {
  app_common::Host<CalcDocument> host(CalcDocument{}, 100);
  auto r = host.apply(command(R"({"type":"protectSheet","sheet":0,"options":{"sort":false},"password":"pw"})"));
  ASSERT_TRUE(r) << r.error().to_string();
  const std::optional<SheetProtection> protected_record = record(host.document());
  ASSERT_TRUE(protected_record && protected_record->password.hashed);
  ASSERT_TRUE(host.apply(command(R"({"type":"unprotectSheet","sheet":0,"password":"pw"})")));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(host.undo());
    EXPECT_EQ(record(host.document()), protected_record) << i;
    ASSERT_TRUE(host.undo());
    EXPECT_FALSE(record(host.document())) << i;
    ASSERT_TRUE(host.redo());
    EXPECT_EQ(record(host.document()), protected_record) << i;
    ASSERT_TRUE(host.redo());
    EXPECT_FALSE(record(host.document())) << i;
  }
  EXPECT_EQ(host.undo_depth(), 2u);
}

// Deleting a protected sheet and undoing it brings its record back.
TEST(ProtectionCommands, DeletedSheetKeepsItsProtection) {
  app_common::Host<CalcDocument> host(CalcDocument{}, 100);
  ASSERT_TRUE(host.apply(command(R"({"type":"addSheet","name":"Two"})")));
  ASSERT_TRUE(host.apply(command(R"({"type":"protectSheet","sheet":1,"options":{"objects":false},"password":"pw"})")));
  const std::optional<SheetProtection> before = record(host.document(), 1);
  ASSERT_TRUE(host.apply(command(R"({"type":"deleteSheet","sheet":1})")));
  ASSERT_TRUE(host.undo());
  EXPECT_EQ(record(host.document(), 1), before);
  ASSERT_TRUE(host.redo());
  ASSERT_TRUE(host.undo());
  EXPECT_EQ(record(host.document(), 1), before);
}

// The readers: members, types, positions, and the bound on spin counts.
TEST(ProtectionCommands, Readers) {
  struct Case {
    const char* json;
    const char* expect;  // the written form, or "error: ..."
  } cases[] = {
      {R"(["unprotectWorkbook"])", R"({"type":"unprotectWorkbook"})"},
      {R"(["unprotectWorkbook",null])", R"({"type":"unprotectWorkbook"})"},
      {R"(["restoreWorkbookProtection"])", "error: invalid length 0"},
      {R"(["restoreWorkbookProtection",null])", R"({"type":"restoreWorkbookProtection","protection":null})"},
      {R"(["protectWorkbook",true])", R"({"type":"protectWorkbook","structure":true})"},
      {R"(["protectSheet",0,{"sort":false}])", R"({"type":"protectSheet","sheet":0,"options":{"sheet":true,)"},
      {R"(["protectSheet",0,{},"pw","c2FsdA==",1])", "error: invalid length 5, expected 4 elements"},
      {R"({"type":"protectWorkbook"})", "error: missing field `structure`"},
      {R"({"type":"protectWorkbook","structure":null})", "error: invalid type: null"},
      {R"({"type":"protectWorkbook","structure":true,"windows":null})", "error: invalid type: null"},
      {R"({"type":"protectSheet","sheet":-1,"options":{}})", "error: invalid value: integer `-1`"},
      {R"({"type":"protectSheet","sheet":1.5,"options":{}})", "error: invalid type: floating point `1.5`"},
      {R"({"type":"protectSheet","sheet":"0","options":{}})", "error: invalid type: string \"0\""},
      {R"({"type":"protectSheet","sheet":0})", "error: missing field `options`"},
      {R"({"type":"unprotectSheet","sheet":0,"password":"a","password":"b"})", "error: duplicate field `password`"},
      {R"({"type":"unprotectSheet","sheet":0,"password":5})", "error: invalid type: integer `5`"},
      {R"({"type":"restoreSheetProtection","sheet":0,"protection":{"password":{"hashed":{"algorithmName":"SHA-512","hashValue":"","saltValue":"","spinCount":4294967295}}}})",
       "error: spin count 4294967295 is above the limit of 10000000"},
      {R"({"type":"restoreWorkbookProtection","protection":{"password":{"hashed":{"algorithmName":"SHA-512","hashValue":"","saltValue":"","spinCount":10000001}}}})",
       "error: spin count 10000001 is above the limit of 10000000"},
      {R"({"type":"restoreWorkbookProtection","protection":{"password":{"hashed":{"algorithmName":"SHA-512","hashValue":"","saltValue":"","spinCount":10000000}}}})",
       R"({"type":"restoreWorkbookProtection","protection":{"lockStructure":false,"lockWindows":false,"password":{"hashed":)"},
  };
  for (const Case& c : cases) {
    auto got = read_command_text(c.json);
    const std::string shown = got ? command_text(*got) : "error: " + got.error().message;
    EXPECT_TRUE(shown.starts_with(c.expect)) << c.json << " → " << shown;
  }
}

// A hash whose algorithm is unknown never verifies, whatever the text; the
// handler then refuses rather than lifting the protection.
TEST(ProtectionCommands, UnknownAlgorithmNeverUnprotects) {
  CalcDocument doc;
  SheetProtection p;
  p.password.hashed = model_sheet::HashedPassword{"MD5", "AAAA", "AAAA", 1};
  ASSERT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, p));
  for (const char* json : {R"({"type":"unprotectSheet","sheet":0})", R"({"type":"unprotectSheet","sheet":0,"password":""})"})
    EXPECT_EQ(apply_code(doc, json), "wrong_password") << json;
}

}  // namespace
}  // namespace calc_core

namespace calc_core {
namespace {

// Views carry the flags and whether there is a password; hashes, salts and
// legacy verifiers stay in the document (and its snapshots).
TEST(ProtectionViews, FlagsAndHasPasswordOnly) {
  CalcDocument doc;
  SheetProtection p;
  p.sort = false;
  p.password = model_sheet::Password{0x1234, model_sheet::HashedPassword::sha512("pw", "salt", 1)};
  ASSERT_TRUE(doc.workbook.set_sheet_protection(SheetId{0}, p));
  doc.workbook.set_workbook_protection(WorkbookProtection{true, false, p.password});
  const std::string info = written_as_reply(doc.info());
  for (const char* secret : {"hashed", "legacy", "hashValue", "saltValue", "spinCount"})
    EXPECT_EQ(info.find(secret), std::string::npos) << secret << " in " << info;
  EXPECT_NE(info.find(R"("sort":false,"autoFilter":true,"pivotTables":true,"hasPassword":true})"), std::string::npos) << info;
  EXPECT_NE(info.find(R"("workbookProtection":{"lockStructure":true,"lockWindows":false,"hasPassword":true})"),
            std::string::npos)
      << info;
  // The patch of a workbook protect, and a snapshot that keeps the record whole.
  doc.workbook.set_workbook_protection(std::nullopt);
  auto r = doc.apply(command(R"({"type":"protectWorkbook","structure":true,"password":"pw"})"));
  ASSERT_TRUE(r);
  const std::string written = written_as_reply(app_common::Envelope<CalcPatch>{0, std::move(r->patch)});
  EXPECT_NE(written.find(R"("workbookProtection":{"lockStructure":true,"lockWindows":false,"hasPassword":true})"),
            std::string::npos)
      << written;
  EXPECT_EQ(written.find("hashValue"), std::string::npos) << written;
  EXPECT_NE(model_sheet::snapshot::write(doc.workbook.to_snapshot()).find("hashValue"), std::string::npos);
}

}  // namespace
}  // namespace calc_core
