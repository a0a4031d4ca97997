// Capturing and comparing the before-states of sheet objects.
#include "before_states.h"

#include <set>

namespace calc_core::before {
namespace {

// The live sheets in tab order.
std::span<const SheetId> tab_order(const CalcDocument& doc) { return doc.workbook.engine.sheet_order(); }

// Walks the sheets in tab order and copies a list only where it holds something, so a sheet absent
// from the result had an empty list at capture time. Entry is built from the sheet id and the
// list, in that order.
template <class Entry, class List>
std::vector<Entry> capture_non_empty(const CalcDocument& doc, List model_sheet::SheetData::*member) {
  std::vector<Entry> out;
  for (SheetId id : tab_order(doc)) {
    const List& list = doc.workbook.sheet_data(id).*member;
    if (!list.empty()) out.push_back(Entry{id, list});
  }
  return out;
}

// Compares each captured list with the live one and keeps the old copy where they differ. Only
// sheets present in before are visited. The vector is taken by value so that differing entries can
// be moved out instead of copied.
template <class Entry, class List>
std::vector<Entry> changed(const CalcDocument& doc, std::vector<Entry> before, List Entry::*copy,
                           List model_sheet::SheetData::*member, std::vector<SheetId>& sheets) {
  std::vector<Entry> out;
  for (Entry& e : before) {
    if (doc.workbook.sheet_data(e.sheet).*member == e.*copy) continue;
    // Appended, not reset: the caller can gather the sheets of several comparisons in one list,
    // and a sheet may then occur more than once.
    sheets.push_back(e.sheet);
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::vector<SheetCharts> charts_state(const CalcDocument& doc) {
  return capture_non_empty<SheetCharts>(doc, &model_sheet::SheetData::charts);
}
std::vector<SheetSparklines> sparklines_state(const CalcDocument& doc) {
  return capture_non_empty<SheetSparklines>(doc, &model_sheet::SheetData::sparklines);
}
std::vector<SheetTables> tables_state(const CalcDocument& doc) {
  return capture_non_empty<SheetTables>(doc, &model_sheet::SheetData::tables);
}

// Unlike the other captures, sheets without rules get an entry too. rules_changed visits only
// captured entries, so without this it would miss the first rule added to a sheet.
std::vector<SheetRules> rules_state(const CalcDocument& doc) {
  std::vector<SheetRules> out;
  for (SheetId id : tab_order(doc)) {
    const model_sheet::SheetData& data = doc.workbook.sheet_data(id);
    out.push_back(SheetRules{id, data.cf_rules, data.validations});
  }
  return out;
}

// The caches belong to the workbook, not to a sheet, so they are copied whole next to the
// per-sheet lists.
PivotState pivot_state(const CalcDocument& doc) {
  return PivotState{doc.workbook.pivot_caches, capture_non_empty<SheetPivots>(doc, &model_sheet::SheetData::pivots)};
}

SheetAnnotationLists sheet_state(const CalcDocument& doc, SheetId sheet) {
  const model_sheet::SheetData& data = doc.workbook.sheet_data(sheet);
  return SheetAnnotationLists{data.notes, data.threads, data.hyperlinks};
}

AnnotationsState annotations_state(const CalcDocument& doc) {
  AnnotationsState out;
  out.persons = doc.workbook.persons;
  for (SheetId id : tab_order(doc)) {
    const model_sheet::SheetData& data = doc.workbook.sheet_data(id);
    // A sheet is left out only when all three lists are empty; one note is enough to capture its
    // threads and links as well.
    if (data.notes.empty() && data.threads.empty() && data.hyperlinks.empty()) continue;
    out.sheets.emplace(id.id, sheet_state(doc, id));
  }
  return out;
}

namespace {

// Notes and threads are stored in cell order, one per cell: their marks come
// out ascending.
std::vector<CellMark> note_marks(std::span<const model_sheet::annotations::Note> notes) {
  std::vector<CellMark> out;
  out.reserve(notes.size());
  for (const model_sheet::annotations::Note& n : notes) out.emplace_back(n.row, n.col, 0);
  return out;
}
std::vector<CellMark> thread_marks(std::span<const model_sheet::Thread> threads) {
  std::vector<CellMark> out;
  out.reserve(threads.size());
  // The kind depends on the resolved flag, so resolving or reopening a thread changes its mark
  // although the cell stays the same.
  for (const model_sheet::Thread& t : threads) out.emplace_back(t.row, t.col, t.resolved ? 2 : 1);
  return out;
}
std::vector<CellMark> link_marks(std::span<const model_sheet::annotations::Hyperlink> links) {
  std::vector<CellMark> out;
  for (const model_sheet::annotations::Hyperlink& h : links) {
    // An inverted rectangle would wrap around in the unsigned subtractions below.
    if (h.r1 < h.r0 || h.c1 < h.c0) continue;
    // Counted in 64 bits because the product can exceed 32. Rows 2 to 4 and columns 1 to 2 give 3
    // * 2 = 6 cells.
    const std::uint64_t cells = (std::uint64_t{h.r1} - h.r0 + 1) * (std::uint64_t{h.c1} - h.c0 + 1);
    // A link over the limit adds no marks at all, not a truncated set.
    if (cells > kMaxMarkedLinkCells) continue;
    for (std::uint32_t r = h.r0; r <= h.r1; ++r)
      for (std::uint32_t c = h.c0; c <= h.c1; ++c) out.emplace_back(r, c, 3);
  }
  // Overlapping links mark a cell repeatedly and out of order; sorting makes duplicates adjacent
  // for unique and gives add_difference the order it needs.
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Both inputs must be ascending. A thread resolved at row 4, column 2 has (4, 2, 1) in one list
// and (4, 2, 2) in the other, so the cell is added twice; changed_marks removes the repeat.
void add_difference(const std::vector<CellMark>& a, const std::vector<CellMark>& b,
                    std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) {
  std::vector<CellMark> diff;
  std::ranges::set_symmetric_difference(a, b, std::back_inserter(diff));
  for (const auto& [row, col, kind] : diff) out.emplace_back(row, col);
}

}  // namespace

// One cell can hold several marks: a note and a link on it give kinds 0 and 3.
std::set<CellMark> mark_annotations(const SheetAnnotationLists& lists) {
  std::set<CellMark> out;
  for (const auto& marks : {note_marks(lists.notes.span()), thread_marks(lists.threads.span()),
                            link_marks(lists.hyperlinks.span())})
    out.insert(marks.begin(), marks.end());
  return out;
}

// Reports cells whose marks differ, not every edit: a note whose text alone changed passes the
// inequality test but yields equal marks, hence no cell.
std::vector<std::pair<std::uint32_t, std::uint32_t>> changed_marks(const SheetAnnotationLists& was,
                                                                   const SheetAnnotationLists& is) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  if (!(was.notes == is.notes)) add_difference(note_marks(was.notes.span()), note_marks(is.notes.span()), out);
  if (!(was.threads == is.threads))
    add_difference(thread_marks(was.threads.span()), thread_marks(is.threads.span()), out);
  if (!(was.hyperlinks == is.hyperlinks))
    add_difference(link_marks(was.hyperlinks.span()), link_marks(is.hyperlinks.span()), out);
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<SheetCharts> charts_changed(const CalcDocument& doc, std::vector<SheetCharts> before,
                                        std::vector<SheetId>& sheets) {
  return changed(doc, std::move(before), &SheetCharts::charts, &model_sheet::SheetData::charts, sheets);
}

std::vector<SheetSparklines> sparklines_changed(const CalcDocument& doc, std::vector<SheetSparklines> before,
                                                std::vector<SheetId>& sheets) {
  return changed(doc, std::move(before), &SheetSparklines::groups, &model_sheet::SheetData::sparklines, sheets);
}

std::vector<RulesChange> rules_changed(const CalcDocument& doc, std::vector<SheetRules> before,
                                       std::vector<SheetId>& sheets) {
  std::vector<RulesChange> out;
  for (SheetRules& e : before) {
    // A sheet removed since the capture has no name and is skipped.
    if (!doc.workbook.engine.sheet_name(e.sheet)) continue;
    const model_sheet::SheetData& now = doc.workbook.sheet_data(e.sheet);
    // The two parts are filled independently: none means unchanged, while a present but empty list
    // means the sheet had no such rules before.
    RulesChange change{e.sheet, std::nullopt, std::nullopt};
    if (now.cf_rules != e.rules) change.rules = std::move(e.rules);
    if (now.validations != e.validations) change.validations = std::move(e.validations);
    if (!change.rules && !change.validations) continue;
    sheets.push_back(e.sheet);
    out.push_back(std::move(change));
  }
  return out;
}

// Works on two captures, not the live document. Once they differ anywhere, every sheet found in
// either one is returned, including sheets whose own tables are unchanged.
std::vector<SheetTables> tables_changed(std::vector<SheetTables> before, const std::vector<SheetTables>& after) {
  if (before == after) return {};
  std::set<SheetId> sheets;
  for (const SheetTables& e : before) sheets.insert(e.sheet);
  for (const SheetTables& e : after) sheets.insert(e.sheet);
  std::vector<SheetTables> out;
  for (SheetId s : sheets) {
    // A sheet found only in after keeps this empty list, which says it had no tables before. With
    // tables on sheet 1 before and on sheets 1 and 3 after, the result is the old list for 1 and
    // an empty one for 3.
    SheetTables entry{s, {}};
    for (SheetTables& e : before)
      if (e.sheet == s) entry.tables = std::move(e.tables);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace calc_core::before
