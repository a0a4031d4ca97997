// The pivot commands' sources and sheets: resolving the source a command
// names, the names of the sheets they add, adding and removing them, the
// pivot refusals and the pivot-chart marks.
#include <algorithm>
#include <ranges>
#include <unordered_set>

#include "calc_core/command/sheets.h"
#include "document/handlers/pivot_family.h"
#include "engine_formula/value/text.h"
#include "model_sheet/chart/chart_object.h"

namespace calc_core::handlers::pivots {
namespace {

using model_sheet::Error;
using model_sheet::pivot::PivotSource;

// Counted in characters, not bytes, so cuts go through prefix_bytes.
inline constexpr std::size_t kMaxSheetNameChars = 31;
// Zero-based, like kLastCol: a sheet has 1,048,576 rows and 16,384 columns.
inline constexpr std::uint32_t kLastRow = 1'048'575;
inline constexpr std::uint32_t kLastCol = 16'383;

// The byte length of the first `n` characters of UTF-8 text (a stray
// continuation byte counts as a character of its own).
std::size_t prefix_bytes(std::string_view s, std::size_t n) {
  // For the bytes C3 A9 61 and n = 1 the result is 2: the lead byte is taken, then its
  // continuation byte. A text with fewer than n characters gives its full length, so the result
  // can be used for substr as it is.
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size() && chars < n; ++chars) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Counts the bytes that are not UTF-8 continuation bytes, so C3 A9 61 gives 2.
std::size_t char_count(std::string_view s) {
  return static_cast<std::size_t>(
      std::ranges::count_if(s, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The names are stored in lower case, so a candidate must be lowered the same way before it is
// looked up, or a name differing only in case would seem free.
std::unordered_set<std::string> taken_names(const CalcDocument& doc) {
  std::unordered_set<std::string> out;
  for (SheetId id : doc.workbook.engine.sheet_order())
    if (auto name = doc.workbook.engine.sheet_name(id)) out.insert(engine_formula::value::to_lower_full(*name));
  return out;
}

// The result is a view into the caller's text and lives no longer than that text does. A text made
// only of c gives an empty view.
std::string_view trim_char(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

std::expected<NewSheet, CalcError> add_named(CalcDocument& doc, std::string name, std::optional<SheetId> before) {
  // The name is copied rather than moved, as it is needed again to look up the new sheet's id.
  AddSheet add{name, std::nullopt};
  // The index stays empty when no sheet is given or the given one has no position; the sheet then
  // goes to the end.
  if (before)
    if (auto at = doc.workbook.sheet_position(*before)) add.index = static_cast<std::uint32_t>(*at);
  auto done = apply_cmd(doc, CalcCommand{add});
  if (!done) return std::unexpected(std::move(done.error()));
  const std::optional<SheetId> id = doc.workbook.sheet_id(name);
  if (!id) {
    // Not reached: the sheet was just added under this name.
    if (done->inverse) (void)apply_cmd(doc, *done->inverse);
    return std::unexpected(CalcError::invalid_range());
  }
  // The undo that came with AddSheet is preferred; a plain deletion by id stands in when there is
  // none.
  CalcCommand undo = done->inverse ? std::move(*done->inverse) : CalcCommand{DeleteSheet{id->id}};
  return NewSheet{std::move(undo), *id, std::move(done->patch)};
}

}  // namespace

CalcError bad(std::string text) { return CalcError(Error::with_detail(Error::Kind::InvalidPivot, std::move(text))); }
CalcError unknown(std::uint32_t id) { return CalcError(Error::with_id(Error::Kind::UnknownPivot, id)); }

std::expected<PivotSource, CalcError> source_of(const CalcDocument& doc, const PivotSourceSpec& spec) {
  if (const auto* n = std::get_if<PivotSourceSpec::Name>(&spec)) {
    // A table takes precedence over a defined name. A name that matches no table is passed on as a
    // defined name without checking that it exists.
    if (doc.workbook.table_by_name(n->name)) return PivotSource{PivotSource::Table{n->name}};
    return PivotSource{PivotSource::Name{n->name}};
  }
  const auto& r = std::get<PivotSourceSpec::Range>(spec);
  const SheetId sheet{r.sheet};
  const std::optional<std::string_view> name = doc.workbook.engine.sheet_name(sheet);
  if (!name) return std::unexpected(CalcError::unknown_sheet(sheet));
  // The order of the corners is settled here, before the size is computed, because the
  // subtractions below would wrap for reversed corners.
  if (r.c1 > kLastCol || r.r1 > kLastRow || r.r0 > r.r1 || r.c0 > r.c1) return std::unexpected(CalcError::invalid_range());
  // The product needs 64 bits: a whole sheet is 1,048,576 x 16,384 = 17,179,869,184 cells.
  if ((std::uint64_t{r.r1} - r.r0 + 1) * (std::uint64_t{r.c1} - r.c0 + 1) > kMaxRangeCells)
    return std::unexpected(CalcError::too_large());
  // A single cell is a shorthand. The table covering it wins, and is then referred to by name;
  // otherwise the current region around the cell becomes the range.
  if (r.r0 == r.r1 && r.c0 == r.c1) {
    if (const auto* table = doc.workbook.table_at(CellCoord{sheet, r.r0, r.c0}))
      return PivotSource{PivotSource::Table{table->name}};
    const RangeRef region = doc.workbook.current_region(sheet, r.r0, r.c0);
    return PivotSource::range(std::string(*name), region.r0, region.c0, region.r1, region.c1);
  }
  return PivotSource::range(std::string(*name), r.r0, r.c0, r.r1, r.c1);
}

std::string free_sheet_name(const CalcDocument& doc, std::string_view label) {
  // With the label Q1/Q2 the name is "Q1_Q2", or "Q1_Q2 (2)" when that is taken.
  std::string base(label);
  std::ranges::replace_if(
      base, [](char c) { return c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\'; },
      '_');
  // Apostrophes and white space are trimmed until neither is left at an
  // end: a sheet name may not begin or end with an apostrophe, and a label
  // of only both gives "(blank)".
  std::string_view trimmed = base;
  // One pass can uncover more to trim, so it repeats until the length stays the same. A text of
  // apostrophe, space, apostrophe, x goes from 4 characters to 2, then to 1, and a last pass finds
  // no change. Starting from size + 1 makes the first pass run.
  for (std::size_t was = trimmed.size() + 1; trimmed.size() != was;) {
    was = trimmed.size();
    trimmed = engine_formula::value::trim_unicode(trim_char(trimmed, '\''));
  }
  trimmed = trimmed.substr(0, prefix_bytes(trimmed, kMaxSheetNameChars));
  // trimmed looks into base, so a separate string is built before base is overwritten; trimmed
  // must not be used after this line.
  base = trimmed.empty() ? std::string("(blank)") : std::string(trimmed);
  const std::unordered_set<std::string> taken = taken_names(doc);
  if (!taken.contains(engine_formula::value::to_lower_full(base))) return base;
  for (std::uint64_t n = 2;; ++n) {
    const std::string suffix = " (" + std::to_string(n) + ")";
    // The base is shortened to make room for the number: " (2)" leaves 27 characters and " (10)"
    // leaves 26. The min keeps the subtraction from going below zero.
    const std::size_t room = kMaxSheetNameChars - std::min(kMaxSheetNameChars, char_count(suffix));
    std::string candidate = base.substr(0, prefix_bytes(base, room)) + suffix;
    if (!taken.contains(engine_formula::value::to_lower_full(candidate))) return candidate;
  }
}

std::expected<NewSheet, CalcError> new_pivot_sheet(CalcDocument& doc, std::optional<SheetId> before) {
  // Collected once, since no sheet is added until a free name is found. Gaps are filled: with
  // Sheet1 and Sheet3 present the result is Sheet2.
  const std::unordered_set<std::string> taken = taken_names(doc);
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = "Sheet" + std::to_string(n);
    if (!taken.contains(engine_formula::value::to_lower_full(candidate)))
      return add_named(doc, std::move(candidate), before);
  }
}

std::expected<NewSheet, CalcError> named_pivot_sheet(CalcDocument& doc, std::string_view label,
                                                     std::optional<SheetId> before) {
  return add_named(doc, free_sheet_name(doc, label), before);
}

void undo_all(CalcDocument& doc, std::vector<CalcCommand>& undos) {
  // Later steps may rest on earlier ones, so they are taken back newest first. Clearing the list
  // afterwards keeps the same undos from being applied twice.
  for (const CalcCommand& undo : undos | std::views::reverse) (void)apply_cmd(doc, undo);
  undos.clear();
}

void mark_pivot_charts(const CalcDocument& doc, CalcPatch& patch) {
  // Looks at the sheets' charts as they are now and adds to what the patch already lists, without
  // repeating a sheet. Sheets with a pivot chart are marked whichever pivot table changed.
  for (SheetId id : doc.workbook.engine.sheet_order()) {
    const auto& charts = doc.workbook.charts(id);
    const bool bound = std::ranges::any_of(charts, [](const model_sheet::ChartObject& c) { return c.pivot.has_value(); });
    if (bound && std::ranges::find(patch.chart_sheets, id) == patch.chart_sheets.end()) patch.chart_sheets.push_back(id);
  }
}

}  // namespace calc_core::handlers::pivots
