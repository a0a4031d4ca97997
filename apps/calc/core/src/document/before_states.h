// Before-states of sheet objects: deep copies of one kind of object of every
// relevant sheet, taken before a command and compared after it, so that the
// sheets whose objects the command changed as a side effect get a restore of
// their whole list. Captures never fail; comparisons change nothing.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "calc_core/command/pivots.h"
#include "calc_core/document/document.h"
#include "model_sheet/chart/chart_object.h"

namespace calc_core::before {

struct SheetCharts {
  SheetId sheet;
  std::vector<model_sheet::ChartObject> charts;
  friend bool operator==(const SheetCharts&, const SheetCharts&) = default;
};
struct SheetSparklines {
  SheetId sheet;
  std::vector<model_sheet::SparklineGroup> groups;
  friend bool operator==(const SheetSparklines&, const SheetSparklines&) = default;
};
struct SheetRules {
  SheetId sheet;
  std::vector<model_sheet::CfRule> rules;
  std::vector<model_sheet::DataValidation> validations;
  friend bool operator==(const SheetRules&, const SheetRules&) = default;
};
struct SheetTables {
  SheetId sheet;
  model_sheet::tables::TableList tables;  // shares the sheet's buffer
  friend bool operator==(const SheetTables&, const SheetTables&) = default;
};
// A pivot snapshot: copies of every cache (sharing their items and records
// with the workbook's, so a capture costs the field lists and an unchanged
// cache compares by pointer) and the sheets in tab order with pivot tables.
using SheetPivots = calc_core::SheetPivots;
struct PivotState {
  std::vector<model_sheet::PivotCache> caches;
  std::vector<SheetPivots> sheets;
  friend bool operator==(const PivotState&, const PivotState&) = default;
};
// One sheet's notes, comment threads and hyperlinks, sharing the sheet's
// buffers: a capture costs three pointers, and an unchanged list compares
// by its pointer.
struct SheetAnnotationLists {
  model_sheet::SharedList<model_sheet::annotations::Note> notes;
  model_sheet::SharedList<model_sheet::Thread> threads;
  model_sheet::SharedList<model_sheet::annotations::Hyperlink> hyperlinks;
  friend bool operator==(const SheetAnnotationLists&, const SheetAnnotationLists&) = default;
};
struct AnnotationsState {
  std::vector<model_sheet::Person> persons;
  std::map<std::uint32_t, SheetAnnotationLists> sheets;  // ascending sheet number
  friend bool operator==(const AnnotationsState&, const AnnotationsState&) = default;
};

// Sheets in tab order with at least one chart / sparkline group / table.
std::vector<SheetCharts> charts_state(const CalcDocument& doc);
std::vector<SheetSparklines> sparklines_state(const CalcDocument& doc);
std::vector<SheetTables> tables_state(const CalcDocument& doc);
// Every sheet in tab order, also those without rules.
std::vector<SheetRules> rules_state(const CalcDocument& doc);
// Every pivot cache, and the sheets in tab order with pivot tables.
PivotState pivot_state(const CalcDocument& doc);
// Every comment author, and the sheets with a note, thread or hyperlink.
AnnotationsState annotations_state(const CalcDocument& doc);
SheetAnnotationLists sheet_state(const CalcDocument& doc, SheetId sheet);

// What a cell shows of its annotations: (row, col, kind), kind 0 a note, 1 an
// open thread, 2 a resolved one, 3 a cell a hyperlink covers.
using CellMark = std::tuple<std::uint32_t, std::uint32_t, std::uint8_t>;
// A hyperlink over more cells than this marks none: the page learns it from
// the sheet's lists alone.
inline constexpr std::uint64_t kMaxMarkedLinkCells = 4096;
// The marks of one sheet's lists, ascending.
std::set<CellMark> mark_annotations(const SheetAnnotationLists& lists);
// The cells whose marks differ between two states of one sheet's lists,
// ascending and each once. Only the lists that changed are looked at: the
// kinds of mark never meet, so an unchanged list adds nothing.
std::vector<std::pair<std::uint32_t, std::uint32_t>> changed_marks(const SheetAnnotationLists& was,
                                                                   const SheetAnnotationLists& is);

// The entries of `before`, in its order, whose sheet now holds another list;
// the sheets of those entries.
std::vector<SheetCharts> charts_changed(const CalcDocument& doc, std::vector<SheetCharts> before,
                                        std::vector<SheetId>& sheets);
std::vector<SheetSparklines> sparklines_changed(const CalcDocument& doc, std::vector<SheetSparklines> before,
                                                std::vector<SheetId>& sheets);
// For each entry whose sheet still exists: the rules when they changed, the
// validations when they changed (the other list left empty and flagged);
// the sheet listed once when either changed.
struct RulesChange {
  SheetId sheet;
  std::optional<std::vector<model_sheet::CfRule>> rules;
  std::optional<std::vector<model_sheet::DataValidation>> validations;
};
std::vector<RulesChange> rules_changed(const CalcDocument& doc, std::vector<SheetRules> before,
                                       std::vector<SheetId>& sheets);
// Nothing when the states are equal entry by entry; otherwise every sheet
// found in either state, ascending, each with its tables before (empty when
// it had none).
std::vector<SheetTables> tables_changed(std::vector<SheetTables> before, const std::vector<SheetTables>& after);

}  // namespace calc_core::before
