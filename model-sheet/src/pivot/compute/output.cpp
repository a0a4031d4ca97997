// Computing a pivot table: the context, the plans and lines of both axes,
// the limits, then every cell of the output grid in the order that decides
// which cell a position shows.
#include "model_sheet/pivot/compute/output.h"

#include <algorithm>
#include <numeric>

#include "model_sheet/pivot/compute/context.h"

namespace model_sheet::pivot {

namespace {

using engine_formula::Value;

// The row fills the high 32 bits and the column the low 32, so comparing two keys compares rows
// first and columns second. Row 2, column 3 packs to 2 * 2^32 + 3. Grid::put, finish() and cell()
// must all use this same key.
std::uint64_t pos(std::uint32_t row, std::uint32_t col) { return (std::uint64_t{row} << 32) | col; }

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidPivot, std::move(detail)); }

// Decides only the fallback number format in compute(): a data field in one of these modes with no
// format of its own is shown as "0.00%". Ranks, differences, plain running totals and the index
// mode are left out because their results are not fractions of a base.
bool percent_mode(const ShowAs& s) {
  namespace m = show_as;
  return std::holds_alternative<m::PercentOfTotal>(s) || std::holds_alternative<m::PercentOfRow>(s) ||
         std::holds_alternative<m::PercentOfColumn>(s) || std::holds_alternative<m::PercentOfParent>(s) ||
         std::holds_alternative<m::PercentOfParentColumn>(s) || std::holds_alternative<m::PercentOfParentTotal>(s) ||
         std::holds_alternative<m::PercentOf>(s) || std::holds_alternative<m::PercentDifferenceFrom>(s) ||
         std::holds_alternative<m::PercentRunningTotal>(s);
}

PivotCell blank_at(std::uint32_t row, std::uint32_t col) {
  PivotCell c;
  c.row = row;
  c.col = col;
  return c;
}

PivotCell text_at(std::uint32_t row, std::uint32_t col, std::string text, CellRole role,
                  std::optional<std::uint32_t> field = std::nullopt) {
  PivotCell c;
  c.value = Value::from_text(std::move(text));
  c.row = row;
  c.col = col;
  c.role = role;
  c.field = field;
  return c;
}

// Row labels pass with_indent as true; column labels pass false, so their indent is forced to 0
// whatever the label holds.
PivotCell label_at(std::uint32_t row, std::uint32_t col, const Label& l, bool with_indent) {
  PivotCell c;
  c.number_format = l.number_format;
  c.value = l.value;
  c.field = l.field;
  c.item = l.item;
  c.row = row;
  c.col = col;
  c.collapsed = l.collapsed;
  c.role = l.role;
  c.level = l.level;
  c.indent = with_indent ? l.indent : 0;
  return c;
}

// Only a selection of exactly one item shows that item's label. An empty selection also reads
// "(Multiple Items)", since the test is on a size other than 1. A field or item index outside the
// cache gives an empty text instead of an out-of-range read.
std::string page_text(const PageField& page, const PivotCache& cache) {
  if (std::holds_alternative<PageSelection::All>(page.selected)) return "(All)";
  const ItemSet& items = std::get<PageSelection::Items>(page.selected).items;
  if (items.size() != 1) return "(Multiple Items)";
  if (page.field >= cache.fields.size()) return {};
  const CacheField& f = cache.fields[page.field];
  const std::uint32_t it = *items.begin();
  if (it >= f.shared_items->size()) return {};
  return (*f.shared_items)[it].label(f.number_format ? std::optional<std::string_view>(*f.number_format)
                                                     : std::nullopt);
}

}  // namespace

// The first cell put at a position wins and later ones are dropped, so the order of the put calls
// in compute() decides what is shown. The index taken beforehand is the slot push_back will fill,
// which holds only while both happen together.
void Grid::put(PivotCell cell) {
  const auto at = static_cast<std::uint32_t>(cells.size());
  if (index.try_emplace(pos(cell.row, cell.col), at).second) cells.push_back(std::move(cell));
}

// Sorting moves cells to new slots, which makes every stored index stale, so the index is rebuilt
// from the sorted order. It consumes the object, hence the call on an rvalue.
PivotOutput PivotOutput::finish() && {
  std::ranges::stable_sort(cells, [](const PivotCell& a, const PivotCell& b) {
    return pos(a.row, a.col) < pos(b.row, b.col);
  });
  index.clear();
  index.reserve(cells.size());
  for (std::uint32_t i = 0; i < cells.size(); ++i) index.emplace(pos(cells[i].row, cells[i].col), i);
  return std::move(*this);
}

// Stored cells come first. A position inside blank_block gets a blank cell made on the spot, so a
// large blank rectangle costs no storage; elsewhere the result is nullopt.
std::optional<PivotCell> PivotOutput::cell(std::uint32_t row, std::uint32_t col) const {
  if (const auto found = index.find(pos(row, col)); found != index.end()) return cells[found->second];
  if (blank_block && blank_block->contains(row, col)) return blank_at(row, col);
  return std::nullopt;
}

// A failed validation gives an empty list, which the caller cannot tell from a table whose filters
// let no record through.
std::vector<std::uint32_t> PivotTable::passing_records(const PivotCache& cache) const {
  if (!validate(cache)) return {};
  Ctx ctx(*this, cache);
  return std::move(ctx.passing);
}

std::expected<PivotOutput, Error> PivotTable::compute(const PivotCache& cache) const {
  return compute(cache, nullptr);
}

std::expected<PivotOutput, Error> PivotTable::compute(const PivotCache& cache, CtxShare* share) const {
  // A table kept as file XML is not computed: its stored location is held
  // blank, as a rectangle clipped to the sheet.
  if (raw) {
    PivotOutput out;
    PivotRect r = location;
    r.r1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(r.r1, kLastSheetRow));
    r.c1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(r.c1, kLastSheetCol));
    out.table_rect = location;
    out.body_rect = location;
    // Clipping can turn the rectangle inside out when the location starts beyond the sheet's last
    // row or column. The unclipped location is then kept and no blank block is set, so cell()
    // finds nothing.
    if (r.r0 <= r.r1 && r.c0 <= r.c1) {
      out.table_rect = r;
      out.body_rect = r;
      out.blank_block = r;
    }
    return std::move(out).finish();
  }
  if (auto ok = validate(cache); !ok) return std::unexpected(ok.error());

  const Ctx ctx(*this, cache, share);
  const bool has_cols = !cols.empty();
  // Every column field has its own header cell above the column labels,
  // the values pseudo-field too when it stands there alone (in the compact
  // form that cell holds the values caption, "Values").
  const bool compact_headers = rows.empty() || rows.front().layout == PivotLayout::Compact;
  // This must agree with the condition plan() uses to insert its values entry, since header_rows
  // below relies on both.
  const bool values_on_cols = values.size() >= 2 && options.values_in == ValuesAxis::Columns;
  const bool caption_row = has_cols || values_on_cols;
  const Plan row_plan = plan(*this, true, caption_row);
  const Plan col_plan = plan(*this, false, caption_row);

  // Positions are summed in 64 bits so that large sizes cannot wrap before they are compared with
  // the sheet limits. Narrowing with u32 comes only after a clamp or that check.
  const std::uint64_t r0 = location.r0;
  const std::uint64_t c0 = location.c0;
  const std::uint64_t p = filters.size();
  // Each report filter takes one row, and one empty row separates them from the body. With r0 = 2
  // and three filters, the filters fill rows 2 to 4 and the body starts at row 6.
  const std::uint64_t top = p == 0 ? r0 : r0 + p + 1;

  Grid grid;
  auto put = [&](PivotCell c) { grid.put(std::move(c)); };
  auto u32 = [](std::uint64_t x) { return static_cast<std::uint32_t>(x); };

  // A table with no fields at all is held as a blank placeholder of 18 rows by 3 columns, cut off
  // at the sheet's edge.
  if (rows.empty() && cols.empty() && filters.empty() && values.empty()) {
    const std::uint64_t r1 = std::min<std::uint64_t>(top + 17, kLastSheetRow);
    const std::uint64_t c1 = std::min<std::uint64_t>(c0 + 2, kLastSheetCol);
    for (std::uint64_t r = top; r <= r1; ++r)
      for (std::uint64_t c = c0; c <= c1; ++c) put(blank_at(u32(r), u32(c)));
    PivotOutput out;
    out.cells = std::move(grid.cells);
    out.table_rect = {u32(r0), u32(c0), u32(r1), u32(c1)};
    out.body_rect = out.table_rect;
    out.header_rows = 1;
    out.label_cols = 1;
    out.caption_row = true;
    return std::move(out).finish();
  }

  // The caption row comes on top of one row per column entry, so two column fields give three
  // header rows.
  const std::uint64_t header_rows = caption_row ? col_plan.entries.size() + 1 : 1;
  // Slots never decrease along the row plan, so the last one gives the number of label columns.
  // Three compact fields share slot 0 and need one column; three tabular fields use slots 0 to 2
  // and need three.
  const std::uint64_t label_cols =
      !row_plan.entries.empty() ? std::uint64_t{row_plan.slots.back()} + 1 : (has_cols ? 1 : 0);
  const Error too_large = invalid("the pivot table is too large");

  // The column lines first, then the row lines, each stopped as soon as the
  // body could no longer stay within the cell limit.
  std::vector<Line> col_lines;
  if (!(col_plan.entries.empty() && values.empty())) {
    // The two grand total options cross over: grand_total_rows goes to the column lines and
    // grand_total_cols to the row lines, because a total at the end of each row is an extra
    // column.
    col_lines = ctx.lines(col_plan, options.grand_total_rows, kMaxPivotCells);
    if (col_lines.size() > kMaxPivotCells) return std::unexpected(too_large);
  }
  // With fewer column lines than column header cells (items collapsed or
  // hidden) the table widens to hold them.
  const std::uint64_t col_headers =
      caption_row && options.show_field_headers && !compact_headers ? col_plan.entries.size() : 0;
  // The floor of 1 also keeps the division for row_limit from dividing by zero.
  const std::uint64_t width = std::max<std::uint64_t>({label_cols + col_lines.size(), label_cols + col_headers, 1});
  const std::uint64_t row_limit = kMaxPivotCells / width;
  std::vector<Line> row_lines = ctx.lines(row_plan, options.grand_total_cols, row_limit);
  const std::uint64_t height = header_rows + row_lines.size();
  // row_limit does not count the header rows, so the whole rectangle is checked once more.
  if (height * width > kMaxPivotCells) return std::unexpected(too_large);
  // A filter needs two columns, its name and its selection, so the table's right edge may lie
  // beyond a body that is one column wide.
  const std::uint64_t right = std::max(c0 + width - 1, p > 0 ? c0 + 1 : c0);
  if (top + height - 1 > kLastSheetRow || right > kLastSheetCol)
    return std::unexpected(invalid("the pivot table does not fit on the sheet"));

  // Report-filter rows.
  for (std::uint64_t n = 0; n < p; ++n) {
    const PageField& page = filters[n];
    const std::string name = page.field < cache.fields.size() ? cache.fields[page.field].name : std::string();
    put(text_at(u32(r0 + n), u32(c0), name, CellRole::Header, page.field));
    put(text_at(u32(r0 + n), u32(c0 + 1), page_text(page, cache), CellRole::Page, page.field));
  }

  const std::string single_caption = values.size() == 1 ? values[0].caption(cache) : std::string();
  // A field entry yields its cache name and cache index; the values entry yields the data caption
  // and no field.
  auto entry_name = [&](const Entry& e, std::span<const AxisField> fields) -> std::pair<std::string, std::optional<std::uint32_t>> {
    if (const auto* f = std::get_if<Entry::Field>(&e); f && f->index < fields.size()) {
      const std::uint32_t cf = fields[f->index].field;
      return {cf < cache.fields.size() ? cache.fields[cf].name : std::string(), cf};
    }
    return {options.data_caption, std::nullopt};
  };
  const std::uint32_t t = u32(top);
  const std::uint32_t lc = u32(c0 + label_cols);
  // Captions above the column labels.
  if (caption_row) {
    // This corner cell cannot collide with the row header caption, because a caption row means at
    // least two header rows and the row caption goes on the last one.
    if (values.size() == 1) put(text_at(t, u32(c0), single_caption, CellRole::Header));
    if (options.show_field_headers) {
      if (compact_headers) {
        put(text_at(t, lc, has_cols ? options.col_header_caption : options.data_caption, CellRole::Header));
      } else {
        // Header cells run to the right, one per column entry, although the labels of those
        // entries stack downwards. This is what col_headers reserves width for.
        for (std::size_t j = 0; j < col_plan.entries.size(); ++j) {
          auto [name, field] = entry_name(col_plan.entries[j], cols);
          put(text_at(t, u32(lc + j), std::move(name), CellRole::Header, field));
        }
      }
    }
  } else if (col_plan.entries.empty() && !col_lines.empty()) {
    // With the data fields on the row axis the single value column holds several of them, so its
    // header stays blank instead of naming one.
    const bool values_on_rows = std::ranges::any_of(
        row_plan.entries, [](const Entry& e) { return std::holds_alternative<Entry::Values>(e); });
    if (values_on_rows) {
      PivotCell c = blank_at(t, lc);
      c.role = CellRole::Header;
      put(std::move(c));
    } else {
      put(text_at(t, lc, single_caption, CellRole::Header));
    }
  }
  // Captions above the row labels.
  const std::uint32_t last_header = u32(top + header_rows - 1);
  if (!row_plan.entries.empty() && options.show_field_headers) {
    if (compact_headers) {
      put(text_at(last_header, u32(c0), options.row_header_caption, CellRole::Header));
    } else {
      for (std::size_t i = 0; i < row_plan.entries.size(); ++i) {
        auto [name, field] = entry_name(row_plan.entries[i], rows);
        put(text_at(last_header, u32(c0 + row_plan.slots[i]), std::move(name), CellRole::Header, field));
      }
    }
  }
  // For a column label the slot counts rows down from the top, and plan() has already added the
  // caption row to it.
  for (std::size_t j = 0; j < col_lines.size(); ++j)
    for (const Label& l : col_lines[j].labels) put(label_at(u32(top + l.slot), u32(lc + j), l, false));
  // For a row label the slot counts columns to the right, and the line's index gives the row.
  for (std::size_t i = 0; i < row_lines.size(); ++i)
    for (const Label& l : row_lines[i].labels) put(label_at(u32(top + header_rows + i), u32(c0 + l.slot), l, true));

  // Values.
  ctx.prepare_body(row_lines, col_lines);
  std::vector<DataEntry> entries;
  for (std::size_t i = 0; i < row_lines.size(); ++i) {
    const Line& row = row_lines[i];
    const std::uint8_t level = row.labels.empty() ? 0 : row.labels.back().level;
    const std::uint32_t r = u32(top + header_rows + i);
    for (std::size_t j = 0; j < col_lines.size(); ++j) {
      const Line& col = col_lines[j];
      PivotCell c = blank_at(r, u32(lc + j));
      c.level = level;
      std::optional<ValueResult> result = ctx.value(row, col);
      // Header and blank lines give no result, yet their cell is still put, carrying the row's
      // level.
      if (result) {
        const DataField& df = values[result->data];
        // Only non-empty results computed with the data field's own function become data entries;
        // a line that sets its own function is left out. This stands before the value is moved
        // into the cell below. Row keys come before column keys.
        if (!result->value.is_empty() && result->func == kNoFunc) {
          DataEntry e;
          if (col.keys.empty()) {
            e.keys = row.keys;
          } else if (row.keys.empty()) {
            e.keys = col.keys;
          } else {
            std::vector<FieldItem> both(row.keys.begin(), row.keys.end());
            both.insert(both.end(), col.keys.begin(), col.keys.end());
            e.keys = std::move(both);
          }
          e.data = result->data;
          e.row = c.row;
          e.col = c.col;
          entries.push_back(std::move(e));
        }
        // An empty replacement text for empty cells counts as unset, while error_as applies
        // whenever it is present, even as an empty text.
        if (result->value.is_empty() && !options.empty_as.empty()) {
          c.value = Value::from_text(options.empty_as);
        } else if (result->value.is_error() && options.error_as) {
          c.value = Value::from_text(*options.error_as);
        } else {
          c.value = std::move(result->value);
        }
        if (df.number_format) {
          c.number_format = df.number_format;
        } else if (percent_mode(df.show_as)) {
          c.number_format = "0.00%";
        }
        c.role = result->role;
      }
      put(std::move(c));
    }
  }
  // Filler.
  for (std::uint64_t r = top; r < top + height; ++r)
    for (std::uint64_t c = c0; c < c0 + width; ++c) {
      // This pass runs last so that it fills only the gaps left by captions, labels and values.
      // Cells to the right of the last column line, present when headers widened the table, take
      // their row's level like the value cells.
      PivotCell cell = blank_at(u32(r), u32(c));
      if (r >= top + header_rows && c >= c0 + label_cols) {
        const Line& row = row_lines[r - top - header_rows];
        cell.level = row.labels.empty() ? 0 : row.labels.back().level;
      }
      put(std::move(cell));
    }

  PivotOutput out;
  out.cells = std::move(grid.cells);
  out.row_fields = compute::axis_fields(row_plan.entries, rows);
  out.col_fields = compute::axis_fields(col_plan.entries, cols);
  out.row_lines = compute::axis_items(row_lines);
  out.col_lines = compute::axis_items(col_lines);
  out.data_entries = std::move(entries);
  // table_rect starts at the filter rows and may include the filter's second column; body_rect
  // starts below the filters and keeps the body's own width.
  out.table_rect = {u32(r0), u32(c0), u32(top + height - 1), u32(right)};
  out.body_rect = {t, u32(c0), u32(top + height - 1), u32(c0 + width - 1)};
  out.header_rows = u32(header_rows);
  out.label_cols = u32(label_cols);
  out.caption_row = caption_row || col_plan.entries.empty();
  return std::move(out).finish();
}

}  // namespace model_sheet::pivot
