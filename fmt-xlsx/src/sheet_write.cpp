// The worksheet part from the model: elements in the file format's fixed
// order. The cells come from one walk over the stored cells and own styles,
// merged on the fly with the stored row entries, so a sheet holding A1 and
// XFD1048576 costs two cells, not the area between them.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <deque>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "condfmt/condfmt.h"
#include "sparkline/sparkline.h"
#include "fmt_xlsx/slicer.h"
#include "engine_formula/value/error_kind.h"
#include "fmt_xlsx/rich_values.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/col_width.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/filter.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/write.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::write {

namespace ef = engine_formula;
using ef::CellContent;
using ef::CellCoord;
using ef::Value;
using fmt_ooxml::xml::Attr;
using fmt_ooxml::xml::XmlOut;
using model_sheet::ColInfo;
using model_sheet::RowInfo;
using model_sheet::SheetData;
using model_sheet::SheetView;

namespace {

// Attributes whose values are made on the spot: the texts live as long as
// the list.
class AttrList {
 public:
  void add(std::string_view name, std::string value) {
    owned_.push_back(std::move(value));
    list_.push_back({name, owned_.back()});
  }
  void lit(std::string_view name, std::string_view value) { list_.push_back({name, value}); }
  std::span<const Attr> span() const { return list_; }

 private:
  std::deque<std::string> owned_;
  std::vector<Attr> list_;
};

std::string cell_at(std::uint32_t row, std::uint32_t col) {
  return a1::cell_name(std::min(row, ef::LAST_ROW), std::min(col, ef::LAST_COL));
}

void sheet_pr(XmlOut& out, const SheetData& d) {
  const bool filter_mode = d.auto_filter && !d.auto_filter->columns.empty();
  const bool outline = !d.outline.summary_below || !d.outline.summary_right;
  AttrList attrs;
  if (filter_mode) attrs.lit("filterMode", "1");
  if (!d.tab_color && !outline) {
    if (filter_mode) out.empty("sheetPr", attrs.span());
    return;
  }
  out.start("sheetPr", attrs.span());
  if (d.tab_color) styles::color_el(out, "tabColor", *d.tab_color);
  if (outline) {
    out.empty("outlinePr", {{"summaryBelow", d.outline.summary_below ? "1" : "0"},
                            {"summaryRight", d.outline.summary_right ? "1" : "0"}});
  }
  out.end("sheetPr");
}

void sheet_views(XmlOut& out, const SheetView& v, bool active) {
  AttrList attrs;
  if (!v.show_gridlines) attrs.lit("showGridLines", "0");
  if (!v.show_headings) attrs.lit("showRowColHeaders", "0");
  if (active) attrs.lit("tabSelected", "1");
  if (v.top_row != 0 || v.left_col != 0) attrs.add("topLeftCell", cell_at(v.top_row, v.left_col));
  if (v.zoom != 100) attrs.add("zoomScale", std::to_string(v.zoom));
  attrs.lit("workbookViewId", "0");

  const bool frozen = v.frozen_rows != 0 || v.frozen_cols != 0;
  const bool split = !frozen && (v.split_x != 0 || v.split_y != 0);
  out.start("sheetViews");
  if (!frozen && !split) {
    out.empty("sheetView", attrs.span());
  } else {
    out.start("sheetView", attrs.span());
    const std::uint32_t h = frozen ? v.frozen_cols : v.split_x;
    const std::uint32_t w = frozen ? v.frozen_rows : v.split_y;
    const std::string_view pane = h != 0 && w != 0 ? "bottomRight" : w != 0 ? "bottomLeft" : "topRight";
    AttrList p;
    if (h != 0) p.add("xSplit", std::to_string(h));
    if (w != 0) p.add("ySplit", std::to_string(w));
    p.add("topLeftCell", cell_at(v.scroll_row(), v.scroll_col()));
    p.lit("activePane", pane);
    if (frozen) p.lit("state", "frozen");
    out.empty("pane", p.span());
    out.empty("selection", {{"pane", pane}});
    out.end("sheetView");
  }
  out.end("sheetViews");
}

void sheet_format_pr(XmlOut& out, const Workbook& wb, SheetId sheet, const SheetData& d, std::uint32_t digit_width) {
  AttrList attrs;
  // A default that is a whole number of digits of the default font is also
  // written as that number, the form that readers of the digits count in.
  if (const auto base = col_width::base_of(d.format.default_col_width, digit_width))
    attrs.add("baseColWidth", std::to_string(*base));
  attrs.add("defaultColWidth", xml::fmt_num(d.format.default_col_width));
  attrs.add("defaultRowHeight", xml::fmt_num(d.format.default_row_height));
  if (d.format.default_row_height != 15.0) attrs.lit("customHeight", "1");
  if (const auto l = wb.max_outline_level(sheet, model_sheet::outline::Axis::Rows); l != 0)
    attrs.add("outlineLevelRow", std::to_string(l));
  if (const auto l = wb.max_outline_level(sheet, model_sheet::outline::Axis::Cols); l != 0)
    attrs.add("outlineLevelCol", std::to_string(l));
  out.empty("sheetFormatPr", attrs.span());
}

void col_el(XmlOut& out, std::uint32_t first, std::uint32_t last, const ColInfo& c, double default_width) {
  AttrList attrs;
  attrs.add("min", std::to_string(std::uint64_t{first} + 1));
  attrs.add("max", std::to_string(std::uint64_t{last} + 1));
  attrs.add("width", xml::fmt_num(c.width.value_or(default_width)));
  if (c.style) attrs.add("style", std::to_string(*c.style));
  if (c.hidden) attrs.lit("hidden", "1");
  if (c.width) attrs.lit("customWidth", "1");
  if (c.outline_level != 0) attrs.add("outlineLevel", std::to_string(c.outline_level));
  if (c.collapsed) attrs.lit("collapsed", "1");
  out.empty("col", attrs.span());
}

// Adjacent columns with equal settings become one run.
void cols(XmlOut& out, const SheetData& d) {
  if (d.cols.empty()) return;
  out.start("cols");
  auto it = d.cols.begin();
  std::uint32_t first = it->first, last = it->first;
  const ColInfo* run = &it->second;
  for (++it; it != d.cols.end(); ++it) {
    if (it->first == last + 1 && it->second == *run) {
      last = it->first;
      continue;
    }
    col_el(out, first, last, *run, d.format.default_col_width);
    first = last = it->first;
    run = &it->second;
  }
  col_el(out, first, last, *run, d.format.default_col_width);
  out.end("cols");
}

void append_uint(std::string& s, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// The rows and cells, written into one buffer that goes to the part a row
// at a time.
class SheetDataWriter {
 public:
  SheetDataWriter(XmlOut& out, const Workbook& wb, SheetId sheet, const SheetData& d, SheetSaveState& state)
      : out_(out), wb_(wb), sheet_(sheet), d_(d), state_(state), table_index_(d.tables.get()) {}

  void write() {
    out_.start("sheetData");
    auto rows = d_.rows.begin();
    auto walk = wb_.cells_in(ef::RangeRef(sheet_, 0, 0, ef::LAST_ROW, ef::LAST_COL));
    while (auto item = walk.next()) {
      const std::uint32_t row = item->coord.row;
      if (!open_ || *open_ != row) {
        close_row();
        for (; rows != d_.rows.end() && rows->first < row; ++rows) {
          open_row(rows->first, &rows->second);
          close_row();
        }
        const RowInfo* info = nullptr;
        if (rows != d_.rows.end() && rows->first == row) info = &(rows++)->second;
        open_row(row, info);
      }
      cell(*item);
    }
    close_row();
    for (; rows != d_.rows.end(); ++rows) {
      open_row(rows->first, &rows->second);
      close_row();
    }
    out_.end("sheetData");
  }

 private:
  void open_row(std::uint32_t row, const RowInfo* info) {
    open_ = row;
    row_info_ = info;
    has_cells_ = false;
    buf_ += "<row r=\"";
    append_uint(buf_, std::uint64_t{row} + 1);
    buf_ += '"';
    if (info) {
      if (info->style) {
        buf_ += " s=\"";
        append_uint(buf_, *info->style);
        buf_ += "\" customFormat=\"1\"";
      }
      if (info->height) {
        buf_ += " ht=\"";
        buf_ += xml::fmt_num(*info->height);
        buf_ += "\" customHeight=\"1\"";
      }
      if (info->hidden) buf_ += " hidden=\"1\"";
      if (info->outline_level != 0) {
        buf_ += " outlineLevel=\"";
        append_uint(buf_, info->outline_level);
        buf_ += '"';
      }
      if (info->collapsed) buf_ += " collapsed=\"1\"";
    }
    // The tag is closed by the first cell or by close_row.
  }

  void close_row() {
    if (!open_) return;
    buf_ += has_cells_ ? "</row>" : "/>";
    open_.reset();
    out_.raw(buf_);
    buf_.clear();
  }

  // The walk hands out the cell's own style and the open row's record is at
  // hand: the model's rule without looking either up again.
  model_sheet::StyleId effective_style(const model_sheet::CellItem& item) const {
    return model_sheet::pick_style(
        item.style, [&] { return row_info_ ? row_info_->style : std::nullopt; },
        [&]() -> std::optional<model_sheet::StyleId> {
          if (d_.cols.empty()) return std::nullopt;
          const auto it = d_.cols.find(item.coord.col);
          return it != d_.cols.end() ? it->second.style : std::nullopt;
        });
  }

  void cell(const model_sheet::CellItem& item) {
    if (!has_cells_) {
      buf_ += '>';
      has_cells_ = true;
    }
    const CellCoord& at = item.coord;
    const CellContent& content = *item.content;
    buf_ += "<c r=\"";
    ef::ast::append_col_letters(buf_, at.col);
    append_uint(buf_, std::uint64_t{at.row} + 1);
    buf_ += '"';
    if (const auto s = effective_style(item); s != 0) {
      buf_ += " s=\"";
      append_uint(buf_, s);
      buf_ += '"';
    }

    // Constant numbers and texts, nearly every cell of a large sheet, go
    // straight into the row: no text of their own, nothing to escape.
    const Value* constant = content.if_value();
    // A formula into another workbook goes back over the result it left.
    const KeptFormula* outside = constant ? kept_formula(at, *constant) : nullptr;
    if (constant && !outside) {
      if (const double* x = constant->if_number()) {
        buf_ += "><v>";
        xml::append_num(buf_, *x);
        buf_ += "</v></c>";
        return;
      }
      if (const std::string* t = constant->if_text()) {
        buf_ += " t=\"s\"><v>";
        append_uint(buf_, state_.strings.intern(*t));
        buf_ += "</v></c>";
        return;
      }
    }

    std::optional<std::string_view> type;
    std::string value;
    bool has_value = false;
    bool calc_error = false;
    if (constant) {
      has_value = scalar_value(*constant, type, value, calc_error);
    }

    // The tree read without keeping it: a formula stored as text and steps
    // stays so after a save.
    const CellContent::StoredFormula* f = content.stored_formula();
    if (!constant && (content.is_formula() || content.is_spilled())) {
      const Value* kept = f ? kept_result(at, *f) : nullptr;
      has_value = scalar_value(kept ? *kept : wb_.engine.value(at).scalar(), type, value, calc_error);
    }
    // "#CALC!" is stored as "#VALUE!" with a rich error value behind "vm",
    // which is how other programs know it.
    if (calc_error && state_.calc_errors) {
      value = std::string(ef::error_text(ef::ErrorKind::Value));
      *state_.calc_errors = true;
    } else {
      calc_error = false;
    }
    std::optional<CellContent::StoredFormula::Tree> tree;
    if (f) tree.emplace(f->tree());
    std::optional<std::string> array_ref;
    // A legacy array formula keeps its whole range and no cell metadata.
    bool dynamic = false;
    if (const auto extent = f ? f->legacy_array() : std::nullopt) {
      const auto r1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{at.row} + extent->first - 1, ef::LAST_ROW));
      const auto c1 = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{at.col} + extent->second - 1, ef::LAST_COL));
      array_ref = r1 == at.row && c1 == at.col ? a1::cell_name(at.row, at.col) : a1::range_name(at.row, at.col, r1, c1);
    } else if (f) {
      const auto spill = wb_.engine.spill(at);
      if (spill || !(dynarray::legacy_intersection(**tree) == **tree)) {
        dynamic = true;
        const auto range = wb_.engine.spill_range(at);
        array_ref = range ? a1::range_name(range->r0, range->c0, range->r1, range->c1) : a1::cell_name(at.row, at.col);
        state_.dynamic_arrays = true;
      }
    }
    if (type) {
      buf_ += " t=\"";
      buf_ += *type;
      buf_ += '"';
    }
    if (dynamic) buf_ += " cm=\"1\"";
    if (calc_error) {
      buf_ += " vm=\"";
      append_uint(buf_, state_.calc_value_index);
      buf_ += '"';
    } else if (constant && constant->if_error() && !state_.cell_values.empty()) {
      if (const CellValueIndex* v = cell_value(at)) {
        buf_ += " vm=\"";
        append_uint(buf_, v->vm);
        buf_ += '"';
      }
    }
    if (!f && !has_value && !outside) {
      buf_ += "/>";
      return;
    }
    buf_ += '>';
    if (outside) {
      buf_ += "<f>";
      fmt_ooxml::xml::append_char_data(buf_, outside->text);
      buf_ += "</f>";
    }
    if (f) {
      if (array_ref) {
        buf_ += "<f t=\"array\" ref=\"";
        buf_ += *array_ref;
        buf_ += "\">";
      } else {
        buf_ += "<f>";
      }
      // A formula read from a file without dynamic arrays goes back in that
      // form: the "@" the load made explicit are left implicit again, as
      // readers that know no SINGLE need them. An "@" typed stays one.
      const auto implied =
          array_ref || !f->legacy() ? std::nullopt : dynarray::without_implied_intersection(**tree);
      const std::string text = implied ? "=" + implied->to_string() : std::string();
      fmt_ooxml::xml::append_char_data(buf_, implied ? formula_text(text, *implied, state_.renames, at)
                                                     : formula_text(f->text(), **tree, state_.renames, at));
      buf_ += "</f>";
    }
    if (has_value) {
      buf_ += "<v>";
      fmt_ooxml::xml::append_char_data(buf_, value);
      buf_ += "</v>";
    }
    buf_ += "</c>";
  }

  // The entry of a sheet's kept list (sorted by row and column) at the
  // cell; null for none.
  template <class T>
  static const T* kept_at(std::span<const T> kept, const CellCoord& at) {
    if (kept.empty()) return nullptr;
    const auto it = std::lower_bound(kept.begin(), kept.end(), at, [](const T& k, const CellCoord& c) {
      return std::tie(k.row, k.col) < std::tie(c.row, c.col);
    });
    return it == kept.end() || it->row != at.row || it->col != at.col ? nullptr : &*it;
  }

  // The picture in this cell kept from the file; null for none.
  const CellValueIndex* cell_value(const CellCoord& at) const { return kept_at(state_.cell_values, at); }

  // The result the file stored for this formula, while the cell still
  // holds the formula it was stored with.
  const Value* kept_result(const CellCoord& at, const CellContent::StoredFormula& f) const {
    const KeptResult* k = kept_at(state_.kept_results, at);
    return k && f.text() == k->formula ? &k->value : nullptr;
  }

  // The formula into another workbook kept for this cell, while the cell
  // holds the result it was read with.
  const KeptFormula* kept_formula(const CellCoord& at, const Value& constant) const {
    const KeptFormula* k = kept_at(state_.kept_formulas, at);
    return k && k->value == constant ? k : nullptr;
  }

  // The value's type and text; false when it has none.
  static bool scalar_value(const Value& v, std::optional<std::string_view>& type, std::string& text,
                           bool& calc_error) {
    calc_error = v.if_error() && *v.if_error() == ef::ErrorKind::Calc;
    ValueRepr r = value_repr(v);
    type = r.type;
    if (!r.text) return false;
    text = std::move(*r.text);
    return true;
  }

  // The formula as the file stores it: the sheets of other workbooks,
  // which the program names quoted, bare where their names allow.
  std::string formula_text(std::string_view text, const ef::Expr& expr, std::span<const SheetRename> renames,
                           const CellCoord& at) const {
    std::string out = own_formula_text(text, expr, renames, at);
    return out.find("'[") == std::string::npos ? out : xlfn::unquote_other_workbook_sheets(out);
  }

  std::string own_formula_text(std::string_view text, const ef::Expr& expr, std::span<const SheetRename> renames,
                               const CellCoord& at) const {
    // A sheet saved under another name is referred to by that name.
    std::optional<ef::Expr> renamed = renames.empty() ? std::nullopt : with_file_sheet_names(expr, renames);
    // Structured references in file form: each names its table, the one
    // holding the cell when it named none (a bracket first: most formulas
    // need no walk).
    if (text.find('[') != std::string_view::npos && tables::has_structured(renamed ? *renamed : expr)) {
      const auto* table = table_index_.at(at.row, at.col);
      renamed = tables::map_structured(renamed ? *renamed : expr,
                                       table ? std::optional<std::string_view>(table->name) : std::nullopt,
                                       &tables::to_file_refs);
    }
    if (renamed) {
      auto tree = dynarray::to_file_ast(*renamed);
      return xlfn::add_xlfn_prefixes((tree ? *tree : *renamed).to_string());
    }
    if (auto tree = dynarray::to_file_ast(expr)) return xlfn::add_xlfn_prefixes(tree->to_string());
    if (text.starts_with('=')) text.remove_prefix(1);
    return xlfn::add_xlfn_prefixes(text);
  }

  XmlOut& out_;
  const Workbook& wb_;
  SheetId sheet_;
  const SheetData& d_;
  SheetSaveState& state_;
  std::string buf_;
  std::optional<std::uint32_t> open_;
  tables::TableIndex table_index_;
  const RowInfo* row_info_ = nullptr;
  bool has_cells_ = false;
};

void merge_cells(XmlOut& out, const SheetData& d) {
  if (d.merges.empty()) return;
  out.start("mergeCells", {{"count", std::to_string(d.merges.size())}});
  for (const auto& m : d.merges) {
    const std::string ref = a1::range_name(m.r0, m.c0, m.r1, m.c1);
    out.empty("mergeCell", {{"ref", ref}});
  }
  out.end("mergeCells");
}

}  // namespace

ValueRepr value_repr(const Value& value) {
  switch (value.kind()) {
    case ef::ValueKind::Number: return {std::nullopt, xml::fmt_num(*value.if_number())};
    case ef::ValueKind::Text: return {"str", xml::encode_x_escapes(*value.if_text())};
    case ef::ValueKind::Bool: return {"b", std::string(*value.if_bool() ? "1" : "0")};
    case ef::ValueKind::Error: return {"e", std::string(ef::error_text(*value.if_error()))};
    case ef::ValueKind::Empty:
    case ef::ValueKind::Array: break;
  }
  return {};
}

void page_breaks_xml(XmlOut& out, std::string_view element, std::span<const std::uint32_t> breaks,
                     std::uint32_t max) {
  if (breaks.empty()) return;
  const std::string count = std::to_string(breaks.size());
  out.start(element, {{"count", count}, {"manualBreakCount", count}});
  const std::string max_text = std::to_string(max);
  for (const std::uint32_t b : breaks) {
    const std::string id = std::to_string(b);
    out.empty("brk", {{"id", id}, {"max", max_text}, {"man", "1"}});
  }
  out.end(element);
}

std::string sheet_xml(const Workbook& wb, SheetId sheet, bool active, SheetSaveState state,
                      const SheetRelIds& rel_ids) {
  const SheetData& d = wb.sheet_data(sheet);
  XmlOut out;
  // About 40 bytes a cell: the part is built without being copied as it grows.
  if (const ef::Sheet* s = wb.engine.sheet(sheet)) out.reserve(4096 + s->stored_count() * 40);
  out.start("worksheet", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                          {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
  sheet_pr(out, d);
  const auto used = wb.used_range(sheet);
  const std::string dimension = used ? a1::range_name(0, 0, used->last_row, used->last_col) : std::string("A1");
  out.empty("dimension", {{"ref", dimension}});
  sheet_views(out, d.view, active);
  sheet_format_pr(out, wb, sheet, d, state.digit_width);
  cols(out, d);
  SheetDataWriter(out, wb, sheet, d, state).write();
  if (d.protection) protection::sheet_protection_xml(out, *d.protection);
  // A sort state read inside the AutoFilter goes back there while the
  // filter is.
  const bool sort_inside = d.sort_state && d.sort_state->in_filter && d.auto_filter;
  if (d.auto_filter) auto_filter_xml(out, *d.auto_filter, state.dxfs, sort_inside ? &*d.sort_state : nullptr);
  if (d.sort_state && !sort_inside) sort_state_xml(out, *d.sort_state, state.dxfs);
  merge_cells(out, d);
  fmt_xlsx::condfmt::write_sheet_rules(out, wb, sheet, state.dxfs);
  hyperlinks_xml(out, d.hyperlinks, rel_ids.hyperlinks);
  out.empty("pageMargins", {{"left", "0.7"},
                            {"right", "0.7"},
                            {"top", "0.75"},
                            {"bottom", "0.75"},
                            {"header", "0.3"},
                            {"footer", "0.3"}});
  for (const auto& [element, text] : rel_ids.kept)
    if (element == "headerFooter") out.raw(text);
  page_breaks_xml(out, "rowBreaks", d.row_breaks, ef::LAST_COL);
  page_breaks_xml(out, "colBreaks", d.col_breaks, ef::LAST_ROW);
  if (rel_ids.drawing) out.empty("drawing", {{"r:id", *rel_ids.drawing}});
  if (rel_ids.legacy_drawing) out.empty("legacyDrawing", {{"r:id", *rel_ids.legacy_drawing}});
  // The kept elements in the order the format gives them; a legacy drawing
  // kept for its form controls gives way to the notes' once the sheet has
  // notes.
  for (const std::string_view name :
       {"legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls"}) {
    if (name == "legacyDrawing" && rel_ids.legacy_drawing) continue;
    for (const auto& [element, text] : rel_ids.kept)
      if (element == name) out.raw(text);
  }
  tables::table_parts_xml(out, rel_ids.tables);
  // The extension list is opened only when one of its entries has content.
  if (fmt_xlsx::condfmt::has_ext(wb, sheet) || fmt_xlsx::sparkline::has_ext(wb, sheet) || rel_ids.slicer_list ||
      rel_ids.table_slicer_list || state.kept_extensions) {
    out.start("extLst");
    fmt_xlsx::condfmt::sheet_ext_xml(out, wb, sheet, state.kept_extensions);
    fmt_xlsx::sparkline::sheet_ext_xml(out, wb, sheet);
    fmt_xlsx::slicer::sheet_ext_xml(out, rel_ids.slicer_list, rel_ids.table_slicer_list);
    out.end("extLst");
  }
  out.end("worksheet");
  return std::move(out).finish();
}

}  // namespace fmt_xlsx::write
