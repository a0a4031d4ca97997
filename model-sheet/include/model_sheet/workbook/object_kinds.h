// The records of the sheet objects and workbook-wide records that feature
// areas own (rules, validations, tables, filter and sort state, notes and
// threads, hyperlinks, pivots, charts, pictures, slicers, sparklines, comment
// authors, caches). Each is an empty stand-in until its area is built; an
// area replaces its stand-ins here by an include of its own header, and
// nothing else in the workbook changes.
#pragma once

#include <cstdint>

namespace model_sheet {

// Sheet objects, one list (or optional record) per kind in SheetData.
struct CfRule {
  friend bool operator==(const CfRule&, const CfRule&) = default;
};
struct DataValidation {
  friend bool operator==(const DataValidation&, const DataValidation&) = default;
};
struct AutoFilter {
  friend bool operator==(const AutoFilter&, const AutoFilter&) = default;
};
struct SortState {
  friend bool operator==(const SortState&, const SortState&) = default;
};
struct ChartObject {
  friend bool operator==(const ChartObject&, const ChartObject&) = default;
};
struct SparklineGroup {
  friend bool operator==(const SparklineGroup&, const SparklineGroup&) = default;
};
struct Thread {
  friend bool operator==(const Thread&, const Thread&) = default;
};
struct PivotTable {
  friend bool operator==(const PivotTable&, const PivotTable&) = default;
};
struct PivotOutput {
  friend bool operator==(const PivotOutput&, const PivotOutput&) = default;
};
struct Slicer {
  friend bool operator==(const Slicer&, const Slicer&) = default;
};
struct Picture {
  friend bool operator==(const Picture&, const Picture&) = default;
};
namespace annotations {
struct Note {
  friend bool operator==(const Note&, const Note&) = default;
};
struct Hyperlink {
  friend bool operator==(const Hyperlink&, const Hyperlink&) = default;
};
}  // namespace annotations
namespace tables {
struct Table {
  friend bool operator==(const Table&, const Table&) = default;
};
}  // namespace tables

// Workbook-wide records.
struct Person {
  friend bool operator==(const Person&, const Person&) = default;
};
struct PivotCache {
  friend bool operator==(const PivotCache&, const PivotCache&) = default;
};
struct PivotJournal {
  friend bool operator==(const PivotJournal&, const PivotJournal&) = default;
};
struct TableStyles {
  bool is_default() const noexcept { return true; }
  friend bool operator==(const TableStyles&, const TableStyles&) = default;
};
struct SlicerCache {
  friend bool operator==(const SlicerCache&, const SlicerCache&) = default;
};
}  // namespace model_sheet
