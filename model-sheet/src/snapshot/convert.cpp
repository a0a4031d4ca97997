// The workbook turned into snapshot records and a new workbook built from
// them, step by step in a fixed order, every cell entered in one engine batch.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "codec/json/writer.h"
#include "engine_formula/numfmt/entry.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/sheet_objects.h"
#include "model_sheet/workbook/workbook.h"
#include "snapshot/input_cells.h"

namespace model_sheet {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;
using snapshot::CellSnapshot;
using snapshot::SheetSnapshot;
using snapshot::WorkbookSnapshot;

namespace {

bool is_dimension(double v) { return std::isfinite(v) && v >= 0; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The number of an input in the plain form a snapshot writes numbers in:
// an optional minus, digits without a leading zero, and an optional point
// with digits after it. Typing such a text reads exactly its nearest
// double, which from_chars gives too, so the number and date readers are
// not needed. Anything else (a sign of zero, which typing drops, "+1",
// "1e5", "1,000", "5%", "007", ".5", "1.") is left to them.
std::optional<double> plain_number(std::string_view s) {
  if (s.empty() || s.size() > 40) return std::nullopt;
  std::size_t i = s.front() == '-' ? 1 : 0;
  const std::size_t first = i;
  while (i < s.size() && is_digit(s[i])) ++i;
  const std::size_t int_digits = i - first;
  if (int_digits == 0 || (int_digits > 1 && s[first] == '0')) return std::nullopt;
  if (i < s.size()) {
    if (s[i] != '.') return std::nullopt;
    const std::size_t point = ++i;
    while (i < s.size() && is_digit(s[i])) ++i;
    if (i == point || i != s.size()) return std::nullopt;
  }
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data() + first, s.data() + s.size(), x);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(x) || x == 0) {
    // Zero is read by the readers: "-0" is 0, and "0" costs little there.
    return std::nullopt;
  }
  return first == 1 ? -x : x;
}

// Style positions of the snapshot to the ids the workbook gave them.
class StyleMap {
 public:
  explicit StyleMap(std::vector<StyleId> ids) : ids_(std::move(ids)) {}
  std::expected<StyleId, Error> operator()(StyleId position) const {
    if (position >= ids_.size()) return std::unexpected(Error::unknown_style(position));
    return ids_[position];
  }
  std::expected<std::optional<StyleId>, Error> operator()(std::optional<StyleId> position) const {
    if (!position) return std::nullopt;
    auto id = (*this)(*position);
    if (!id) return std::unexpected(id.error());
    return *id;
  }

 private:
  std::vector<StyleId> ids_;
};

std::expected<void, Error> from_engine(std::expected<Recalc, engine_formula::EngineError> r) {
  if (!r) return std::unexpected(Error(std::move(r.error())));
  return {};
}

// The per-sheet records, lines and cells of one snapshot sheet, in their
// fixed order; runs inside the load's engine batch.
std::expected<void, Error> load_sheet(Workbook& wb, SheetId id, const SheetSnapshot& s,
                                      const StyleMap& style_of) {
  auto data = [&]() -> SheetData& { return wb.sheets_[id.id]; };

  if (!is_dimension(s.format.default_col_width))
    return std::unexpected(Error::invalid_dimension(s.format.default_col_width));
  if (!is_dimension(s.format.default_row_height))
    return std::unexpected(Error::invalid_dimension(s.format.default_row_height));
  data().format = s.format;
  data().tab_color = s.tab_color;

  if (auto r = wb.set_sheet_view(id, s.view); !r) return r;
  if (auto r = wb.set_merges(id, s.merges); !r) return r;
  if (auto r = wb.set_auto_filter(id, s.auto_filter); !r) return r;
  if (auto r = wb.set_sort_state(id, s.sort_state); !r) return r;
  data().outline = s.outline;
  if (auto r = wb.set_page_breaks(id, BreakAxis::Rows, s.row_breaks); !r) return r;
  if (auto r = wb.set_page_breaks(id, BreakAxis::Cols, s.col_breaks); !r) return r;
  if (auto r = wb.set_sheet_protection(id, s.protection); !r) return r;

  for (const snapshot::ColSnapshot& c : s.cols) {
    ColInfo info = c.info;
    auto style = style_of(info.style);
    if (!style) return std::unexpected(style.error());
    info.style = *style;
    if (c.col > LAST_COL) return std::unexpected(Error::out_of_range());
    if (info.width && !is_dimension(*info.width))
      return std::unexpected(Error::invalid_dimension(*info.width));
    data().set_col(c.col, info);
  }
  for (const snapshot::RowSnapshot& r : s.rows) {
    RowInfo info = r.info;
    auto style = style_of(info.style);
    if (!style) return std::unexpected(style.error());
    info.style = *style;
    if (auto set = wb.set_row_info(id, r.row, info); !set) return std::unexpected(set.error());
  }
  for (const CellSnapshot& c : s.cells) {
    const CellCoord at{id, c.row, c.col};
    if (!c.input.empty()) {
      // Most texts of a large sheet are plainly text: stored as what typing
      // them gives, without running the number and date readers over them.
      // Numbers in the form they are written in skip them too.
      const std::optional<double> number = plain_number(c.input);
      const bool plain_text = !number && snapshot::typed_as_text(c.input).value_or(false);
      auto stored = number ? wb.engine.set_content(at, CellContent::constant(engine_formula::Value::number(*number)))
                    : plain_text
                        ? wb.engine.set_content(
                              at, CellContent::constant(engine_formula::Value::from_text(c.input)))
                        : wb.engine.set_input(at, c.input);
      if (auto r = from_engine(std::move(stored)); !r) return r;
      // The input made a formula: stored again in its legacy form. The flag
      // on anything else is ignored.
      const auto* f = c.legacy ? wb.engine.content(at).if_formula() : nullptr;
      if (f && !f->legacy) {
        const bool array = c.array_rows != 0 && c.array_cols != 0;
        CellContent legacy =
            array ? CellContent::legacy_array_formula(f->text, engine_formula::Expr(f->expr), c.array_rows, c.array_cols)
                  : CellContent::legacy_formula(f->text, engine_formula::Expr(f->expr));
        if (auto r = from_engine(wb.engine.set_content(at, std::move(legacy))); !r) return r;
      }
    }
    auto style = style_of(c.style);
    if (!style) return std::unexpected(style.error());
    if (c.row > LAST_ROW || c.col > LAST_COL) return std::unexpected(Error::out_of_range());
    data().set_cell_style(c.row, c.col, *style);
  }
  return {};
}

}  // namespace

snapshot::SheetSnapshot Workbook::sheet_snapshot(SheetId sheet, std::string_view name) const {
  const SheetData& d = sheet_data(sheet);
  SheetSnapshot s;
  s.name = std::string(name);
  // Each cell has an own content, an own style or both: enough room, so
  // that a large sheet's list is never moved while it grows.
  std::size_t most = d.cell_styles.size();
  if (const engine_formula::Sheet* es = engine.sheet(sheet)) most += es->content_count();
  s.cells.reserve(most);
  // Built from the stored inputs only: a spilled cell carries no input, and
  // listing a huge spill's cells would cost its area.
  const std::int32_t year = engine_formula::entry::current_year();
  snapshot::for_each_input_cell(*this, sheet, [&](const CellItem& item) {
    std::string input = snapshot::content_to_input_in_year(*item.content, year);
    if (input.empty() && item.style == 0) return;
    const auto* f = item.content->stored_formula();
    const auto array = f ? f->legacy_array() : std::nullopt;
    s.cells.push_back(CellSnapshot{item.coord.row, item.coord.col, std::move(input), item.style,
                                   f && f->legacy(), array ? array->first : 0, array ? array->second : 0});
  });
  s.cols.reserve(d.cols.size());
  for (const auto& [col, info] : d.cols) s.cols.push_back({col, info});
  s.rows.reserve(d.rows.size());
  for (const auto& [row, info] : d.rows) s.rows.push_back({row, info});
  s.format = d.format;
  s.tab_color = d.tab_color;
  s.view = d.view;
  s.hidden = d.hidden;
  s.very_hidden = d.very_hidden;
  s.merges = d.merges;
  s.auto_filter = d.auto_filter;
  s.sort_state = d.sort_state;
  s.outline = d.outline;
  s.row_breaks = d.row_breaks;
  s.col_breaks = d.col_breaks;
  s.protection = d.protection;
  // The feature areas' records: each kind writes its own.
  sheet_objects::save_sheet(*this, sheet, s);
  return s;
}

snapshot::WorkbookSnapshot Workbook::to_snapshot() const {
  WorkbookSnapshot w;
  const std::vector<std::pair<SheetId, std::string>> tabs = sheets();
  w.sheets.reserve(tabs.size());
  for (const auto& [id, name] : tabs) w.sheets.push_back(sheet_snapshot(id, name));
  const std::span<const CellStyle> list = styles.iter();
  w.styles.assign(list.begin(), list.end());
  for (const DefinedName& n : names()) {
    snapshot::NameSnapshot s{n.name, std::nullopt, n.refers_to, n.comment, n.hidden, n.builtin};
    // A name of a sheet outside the tab order is written workbook-wide.
    if (const std::optional<SheetId> scope = n.scope.sheet()) {
      if (const std::optional<std::size_t> pos = sheet_position(*scope))
        s.local_sheet = static_cast<std::uint32_t>(*pos);
    }
    w.names.push_back(std::move(s));
  }
  w.protection = protection;
  sheet_objects::save_workbook(*this, w);
  w.calc = calc;
  return w;
}

std::expected<Workbook, Error> Workbook::from_snapshot(const snapshot::WorkbookSnapshot& snap) {
  if (snap.sheets.empty())
    return std::unexpected(
        Error::with_detail(Error::Kind::InvalidSnapshot, "a workbook needs at least one sheet"));
  Workbook wb;

  StyleTable::FromList interned = StyleTable::from_list(snap.styles);
  wb.styles = std::move(interned.table);
  const StyleMap style_of(std::move(interned.ids));

  std::vector<SheetId> ids;
  ids.reserve(snap.sheets.size());
  ids.push_back(SheetId{0});
  if (auto r = wb.rename_sheet(SheetId{0}, snap.sheets[0].name); !r)
    return std::unexpected(std::move(r.error()));
  for (std::size_t i = 1; i < snap.sheets.size(); ++i) {
    auto added = wb.engine.add_sheet(snap.sheets[i].name);
    if (!added) return std::unexpected(Error(std::move(added.error())));
    ids.push_back(added->sheet);
    if (added->sheet.id >= wb.sheets_.size()) wb.sheets_.resize(std::size_t{added->sheet.id} + 1);
  }

  for (const snapshot::NameSnapshot& n : snap.names) {
    NameScope scope = NameScope::workbook();
    if (n.local_sheet) {
      if (*n.local_sheet >= ids.size()) {
        std::string quoted;
        codec::json::append_quoted(quoted, n.name);
        return std::unexpected(Error::with_detail(
            Error::Kind::InvalidSnapshot, fmt::format("name {}: no sheet {}", quoted, *n.local_sheet)));
      }
      scope = NameScope::sheet_scope(ids[*n.local_sheet]);
    }
    if (auto r = from_engine(wb.engine.insert_name(std::numeric_limits<std::size_t>::max(), n.name,
                                                   scope, n.refers_to));
        !r)
      return std::unexpected(std::move(r.error()));
    DefinedName meta = DefinedName::make(n.name, scope, n.refers_to);
    meta.comment = n.comment;
    meta.hidden = n.hidden;
    meta.builtin = n.builtin;
    wb.put_meta(meta);
  }

  wb.protection = snap.protection;
  // The feature areas' records that formulas may name (tables) stand before
  // any cell; each kind takes and checks its own.
  if (auto r = sheet_objects::load(wb, snap, ids, LoadStage::BeforeCells); !r)
    return std::unexpected(std::move(r.error()));

  wb.begin_batch();
  std::expected<void, Error> loaded;
  for (std::size_t i = 0; i < snap.sheets.size() && loaded; ++i)
    loaded = load_sheet(wb, ids[i], snap.sheets[i], style_of);
  // Closed on failure too; the recalculation of a failed load is dropped
  // with the workbook.
  (void)wb.end_batch();
  if (!loaded) return std::unexpected(std::move(loaded.error()));

  if (auto r = sheet_objects::load(wb, snap, ids, LoadStage::AfterCells); !r)
    return std::unexpected(std::move(r.error()));
  for (std::size_t i = 0; i < snap.sheets.size(); ++i) {
    // The last visible sheet stays visible: that refusal is not a failure.
    if (snap.sheets[i].hidden)
      (void)wb.set_sheet_visibility(ids[i], true, snap.sheets[i].very_hidden);
  }
  // Manual mode applies only after the one full calculation of the batch.
  (void)wb.set_calc_settings(snap.calc);
  return wb;
}

}  // namespace model_sheet
