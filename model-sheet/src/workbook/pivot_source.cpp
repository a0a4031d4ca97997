// Pivot sources: what a range, table or defined-name source stands for,
// reading it into cache fields and records, and marking the caches whose
// source cells changed.
#include <algorithm>

#include "engine_formula/value/text.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/pivots_internal.h"

namespace model_sheet {

namespace pivot {

// Returns the text itself on first use and appends a number to repeats. Comparison ignores case
// but the given casing is kept: "Sales", "Sales", "sales" become "Sales", "Sales2", "sales3". A
// number whose name is already taken by a real header is skipped.
std::string unique_name(std::string_view text, TakenNames& taken) {
  std::string lower = engine_formula::value::to_lower_full(text);
  if (taken.lower.insert(lower).second) return std::string(text);
  // Numbers below the one kept for this base were taken when they were
  // tried, and names only ever join the set, so trying on from there gives
  // the same name as starting again at 2.
  std::uint64_t& next = taken.next.try_emplace(std::move(lower), 2).first->second;
  for (std::uint64_t n = next;; ++n) {
    std::string name(text);
    name += std::to_string(n);
    std::string name_lower = engine_formula::value::to_lower_full(name);
    if (taken.lower.insert(std::move(name_lower)).second) {
      next = n + 1;
      return name;
    }
  }
}

}  // namespace pivot

namespace {

// The limit is inclusive and counts the header row: 40 columns by 100,000 rows passes, one row
// more is refused.
constexpr std::uint64_t kMaxSourceCells = 4'000'000;

// Tables are tried before defined names, so a table wins when both carry the name.
std::optional<RangeRef> named_range(const Workbook& wb, const std::string& name) {
  if (auto hit = wb.table_by_name(name); hit && hit->table) {
    const auto& t = *hit->table;
    std::uint32_t last = t.r1;
    // The totals row is not source data: a table on rows 0 to 10 with totals yields rows 0 to 9.
    // The comparison keeps a one-row table from ending before it starts.
    if (t.totals_row && last > t.r0) --last;
    return RangeRef::make(hit->sheet, t.r0, t.c0, last, t.c1);
  }
  if (auto def = wb.name(name, engine_formula::NameScope::workbook())) {
    auto ranges = wb.name_ranges(*def);
    // Of a name covering several ranges, only the first is used.
    if (!ranges.empty()) return ranges.front();
  }
  return std::nullopt;
}

std::optional<std::string_view> format_of(const Workbook& wb, const CellCoord& cell) {
  const auto& code = wb.style(cell).number_format;
  if (!code) return std::nullopt;
  return std::string_view(*code);
}

// An empty string counts as blank too. Only ASCII whitespace is recognised, so a no-break space is
// treated as text.
bool blank_text(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

}  // namespace

// Resolved afresh on each call, so a renamed or missing sheet, table or name shows up as no range
// rather than as old coordinates.
std::optional<RangeRef> Workbook::pivot_source_range(const pivot::PivotSource& source) const {
  if (const auto* r = std::get_if<pivot::PivotSource::Range>(&source)) {
    auto sheet = engine.sheet_id(r->sheet);
    if (!sheet) return std::nullopt;
    return RangeRef::make(*sheet, r->r0, r->c0, r->r1, r->c1);
  }
  if (const auto* t = std::get_if<pivot::PivotSource::Table>(&source)) return named_range(*this, t->name);
  return named_range(*this, std::get<pivot::PivotSource::Name>(source).name);
}

std::expected<std::pair<std::vector<pivot::CacheField>, std::vector<pivot::Record>>, Error>
Workbook::read_pivot_source(const pivot::PivotSource& source) const {
  auto range = pivot_source_range(source);
  if (!range) return std::unexpected(pivots::invalid("the source range does not exist"));
  const SheetId sheet = range->sheet;
  const std::uint32_t r0 = range->r0, c0 = range->c0;
  // The range is cut to the used cells, so a source of whole columns costs only the rows in use:
  // rows 0 to 1048575 with a last used row of 99 are read as 0 to 99. Taking the maximum with r0
  // and c0 keeps the end from falling before the start when the data stops short of the range,
  // which would wrap the unsigned subtractions below.
  std::uint32_t r1 = r0, c1 = c0;
  if (auto used = used_range(sheet)) {
    r1 = std::min(range->r1, std::max(used->last_row, r0));
    c1 = std::min(range->c1, std::max(used->last_col, c0));
  }
  // Widened to 64 bits before multiplying, as the product of two 32-bit extents may not fit in 32.
  const std::uint64_t cells = (std::uint64_t{r1} - r0 + 1) * (std::uint64_t{c1} - c0 + 1);
  if (cells > kMaxSourceCells) return std::unexpected(pivots::invalid("the source range is too large"));

  std::vector<pivot::CacheField> fields;
  fields.reserve(c1 - c0 + 1);
  pivot::TakenNames taken;
  // Leaving on c == c1, instead of testing c <= c1, ends the loop even when c1 is the largest
  // 32-bit value.
  for (std::uint32_t c = c0;; ++c) {
    const CellCoord head{sheet, r0, c};
    // The field name is the header as displayed, so a number or date in the header row is named by
    // its formatted text.
    std::string text = numfmt::display_value(value(head), format_of(*this, head));
    if (blank_text(text)) return std::unexpected(pivots::invalid("the source needs a name in every header cell"));
    pivot::CacheField field(pivot::unique_name(text, taken));
    // The first non-empty cell below the header settles the field's number format. If that cell
    // has no format code the field gets none, and later cells are not consulted.
    for (std::uint32_t r = r0 + 1; r0 < r1 && r <= r1; ++r) {
      const CellCoord cell{sheet, r, c};
      const auto v = value(cell);
      if (v.is_empty()) continue;
      if (auto code = format_of(*this, cell)) field.number_format = std::string(*code);
      break;
    }
    fields.push_back(std::move(field));
    if (c == c1) break;
  }

  std::vector<pivot::Record> records;
  if (r1 > r0) records.reserve(r1 - r0);
  // A source with only a header row yields fields and no records. Each record gets one item per
  // column, blanks included, so an item's position is its field's index.
  for (std::uint32_t r = r0 + 1; r0 < r1 && r <= r1; ++r) {
    pivot::Record record;
    record.reserve(fields.size());
    for (std::uint32_t c = c0;; ++c) {
      record.push_back(pivot::Item::from_value(value(CellCoord{sheet, r, c})));
      if (c == c1) break;
    }
    records.push_back(std::move(record));
    if (r == r1) break;
  }
  return std::pair{std::move(fields), std::move(records)};
}

// Returns true only if some cache newly became stale; a second call with the same cells gives
// false. Since table sources resolve without their totals row, an edit there marks nothing.
bool Workbook::mark_pivot_sources_stale(std::span<const CellCoord> cells) {
  if (cells.empty() || pivot_caches.empty()) return false;
  bool marked = false;
  for (auto& cache : pivot_caches) {
    if (cache.stale || cache.raw) continue;
    auto range = pivot_source_range(cache.source);
    if (!range) continue;
    if (std::any_of(cells.begin(), cells.end(), [&](const CellCoord& c) { return range->contains(c); })) {
      cache.stale = true;
      marked = true;
    }
  }
  return marked;
}

namespace {

// Whether the shift adds or removes lines inside the rectangle: rows or
// columns inserted strictly after its first line and up to its last, or
// deleted lines overlapping it, within the band when there is one.
bool changes_inside(const engine_formula::CellShift& shift, const CellRect& r) {
  const auto& op = shift.op;
  const bool rows = op.is_row_kind();
  const std::uint32_t first = rows ? r.r0 : r.c0, last = rows ? r.r1 : r.c1;
  bool inside = false;
  if (op.is_insert()) {
    // For rows 2 to 6, inserting at 3 to 6 lands inside; inserting at 2 pushes the whole rectangle
    // down, and at 7 it misses.
    inside = op.count > 0 && first < op.at && op.at <= last;
  } else if (op.is_delete()) {
    // For rows 2 to 6, deleting 3 rows at 5 overlaps, while deleting 2 rows at 0 does not, as 2 <
    // 0 + 2 fails. The 64-bit sum cannot wrap.
    inside = op.count > 0 && last >= op.at && std::uint64_t{first} < std::uint64_t{op.at} + op.count;
  }
  if (!inside || !shift.band) return inside;
  const std::uint32_t cross0 = rows ? r.c0 : r.r0, cross1 = rows ? r.c1 : r.r1;
  // An inclusive overlap test across the other axis: for a row shift, a band of columns 4 to 9
  // meets a rectangle on columns 2 to 5. Partial overlap is enough.
  return shift.band->second >= cross0 && cross1 >= shift.band->first;
}

}  // namespace

// Only sources given as a range hold coordinates to move; tables and defined names are looked up
// by name when needed.
void Workbook::shift_pivot_sources(SheetId sheet, const engine_formula::CellShift& shift) {
  const auto name = engine.sheet_name(sheet);
  if (!name) return;
  for (auto& cache : pivot_caches) {
    auto* r = std::get_if<pivot::PivotSource::Range>(&cache.source);
    if (!r || engine_formula::value::ascii_lower(r->sheet) != engine_formula::value::ascii_lower(*name)) continue;
    // The stored corners may come in either order, so they are sorted before the first and last
    // lines are compared.
    const CellRect rect{std::min(r->r0, r->r1), std::min(r->c0, r->c1), std::max(r->r0, r->r1),
                        std::max(r->c0, r->c1)};
    const bool changed = changes_inside(shift, rect);
    // When the rectangle maps to nothing, the old coordinates stay.
    if (auto to = shift.map_rect(rect)) {
      r->r0 = to->r0;
      r->c0 = to->c0;
      r->r1 = to->r1;
      r->c1 = to->c1;
    }
    // A source that merely moves keeps its cells, so its cache is not marked; only lines added or
    // removed inside it make it stale.
    if (changed) cache.stale = true;
  }
}

}  // namespace model_sheet
