// The view records the document hands the front end: one cell (CellView), a
// find hit, one column or row, the per-sheet groups of a patch, a structural
// edit, a sheet tab (SheetInfo) and a sheet's annotations. Each is written as
// compact JSON with its members in declaration order; members that are empty,
// absent or false are left out where the record says so. ColView and RowView
// (command/line_views.h) are shared with the column and row restore commands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "calc_core/command/line_views.h"
#include "calc_core/document/feature_views.h"
#include "calc_core/document/sheet_id_json.h"
#include "codec/json/record.h"
#include "core_model/color.h"
#include "engine_formula/value/cell_rect_json.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/outline/outline.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/style/style_table.h"
#include "model_sheet/workbook/merge.h"
#include "model_sheet/workbook/object_kinds.h"
#include "model_sheet/workbook/sheet_data.h"
#include "model_sheet/workbook/view.h"

namespace calc_core {

using engine_formula::CellCoord;
using engine_formula::CellRect;
using engine_formula::SheetId;
using model_sheet::StyleId;

// The kind of a cell's computed value.
enum class CellKind : std::uint8_t { Empty, Number, Text, Bool, Error };
// The state of the comment thread on a cell.
enum class CommentState : std::uint8_t { Open, Resolved };
// Rows inserted, rows deleted, columns inserted, columns deleted, or cells
// shifted with their neighbours.
enum class StructuralKind : std::uint8_t { InsertRows, DeleteRows, InsertCols, DeleteCols, ShiftCells };

constexpr auto json_description(codec::json::type_t<CellKind>) {
  return codec::json::enumeration<CellKind>("CellKind", "empty", "number", "text", "bool", "error");
}
constexpr auto json_description(codec::json::type_t<CommentState>) {
  return codec::json::enumeration<CommentState>("CommentState", "open", "resolved");
}
constexpr auto json_description(codec::json::type_t<StructuralKind>) {
  return codec::json::enumeration<StructuralKind>("StructuralKind", "insertRows", "deleteRows", "insertCols",
                                                  "deleteCols", "shiftCells");
}

// One cell as the grid shows it (built only by CalcDocument::cell_view).
struct CellView {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string input;    // what the cell editor shows: "=..." for a formula, "" when empty
  std::string display;  // the formatted value
  CellKind kind = CellKind::Empty;
  StyleId style = 0;  // the effective style
  // For an element of another cell's spilled array: that anchor (row, col).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> spilled;
  // For the anchor of a spilled array: the area it covers.
  std::optional<CellRect> spill;
  std::optional<std::string> color;        // "#RRGGBB" chosen by the number format
  std::optional<std::uint32_t> fill_at;    // characters of display before the fill point
  std::optional<std::string> fill_char;    // the repeated character
  bool narrow = false;  // the number does not fit its column
  bool note = false;
  std::optional<CommentState> comment;
  bool link = false;
  std::optional<PivotCellView> pivot;

  friend bool operator==(const CellView&, const CellView&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using V = CellView;
    return members("CellView", required("row", &V::row), required("col", &V::col), required("input", &V::input),
                   required("display", &V::display), required("kind", &V::kind), required("style", &V::style),
                   optional("spilled", &V::spilled).skip_if_empty(), optional("spill", &V::spill).skip_if_empty(),
                   optional("color", &V::color).skip_if_empty(), optional("fillAt", &V::fill_at).skip_if_empty(),
                   optional("fillChar", &V::fill_char).skip_if_empty(),
                   defaulted("narrow", &V::narrow).skip_if_default(), defaulted("note", &V::note).skip_if_default(),
                   optional("comment", &V::comment).skip_if_empty(), defaulted("link", &V::link).skip_if_default(),
                   optional("pivot", &V::pivot).skip_if_empty());
  }();
};

// One hit of a find query.
struct FoundCell {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string input;
  std::string display;

  friend bool operator==(const FoundCell&, const FoundCell&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("FoundCell", required("sheet", &FoundCell::sheet), required("row", &FoundCell::row),
                   required("col", &FoundCell::col), required("input", &FoundCell::input),
                   required("display", &FoundCell::display));
  }();
};

// The views of one sheet's group in a patch. They are held either as
// CellView records (the vector itself) or, for a patch that is only going
// to be written (the document's text_patches), as the very bytes each
// view's description writes, one item per view with its cell: a long patch
// then neither builds nor frees a record per cell, and its reply copies the
// bytes. A list holds one form at a time: while `texts` has items, the
// vector is empty. Either form writes the same JSON.
struct CellViewTexts {
  // Sixteen bytes: a long patch holds millions. A view longer than kMostSize
  // bytes is not held so; its list keeps the records.
  struct Item {
    static constexpr std::size_t kMostSize = (std::size_t{1} << 24) - 1;
    std::uint32_t row = 0;
    std::uint32_t col = 0;
    std::uint64_t begin : 40 = 0;  // the view's bytes in `bytes`
    std::uint64_t size : 24 = 0;
    friend bool operator==(const Item&, const Item&) = default;
  };
  std::vector<Item> items;
  // The items' bytes after `head` bytes that belong to no item; while
  // `joined`, exactly the items in order with a comma between each two (so
  // the whole list is one copy). A long list keeps room at the head for
  // what a reply writes before it, so that the reply can take the bytes as
  // its own buffer rather than copy them (dispatch::write_reply).
  std::string bytes;
  std::size_t head = 0;
  bool joined = true;
  // Set while a reply holds `bytes` as its own buffer: writing the list
  // then puts none of its views and leaves at `taken_at` where in the
  // reply they belong.
  bool taken = false;
  mutable std::size_t taken_at = 0;

  bool empty() const noexcept { return items.empty(); }
  std::size_t size() const noexcept { return items.size(); }
  std::string_view text(const Item& item) const noexcept { return {bytes.data() + item.begin, item.size}; }
  friend bool operator==(const CellViewTexts&, const CellViewTexts&) = default;
};

struct CellViewList : std::vector<CellView> {
  using std::vector<CellView>::vector;
  CellViewList() = default;
  CellViewList(const std::vector<CellView>& views) : std::vector<CellView>(views) {}
  CellViewList(std::vector<CellView>&& views) noexcept : std::vector<CellView>(std::move(views)) {}

  // The views as written bytes (see above); empty for a list of records.
  CellViewTexts texts;

  // How many views the list holds in either form.
  std::size_t count() const noexcept { return texts.empty() ? size() : texts.size(); }
  // Calls fn(row, col) for each view in order, in either form.
  template <class Fn>
  void for_each_cell(Fn&& fn) const {
    if (texts.empty()) {
      for (const CellView& v : *this) fn(v.row, v.col);
    } else {
      for (const CellViewTexts::Item& item : texts.items) fn(item.row, item.col);
    }
  }
  friend bool operator==(const CellViewList&, const CellViewList&) = default;
};

// Writes a list of cell views with the same bytes as their description: a
// view with nothing but its row, column, texts, kind, style and narrow mark
// (nearly every cell of a long patch) in one step, the rest through the
// description; a list of written views as its bytes. The buffer grows once
// for the whole list.
void write_cell_views(codec::json::Writer& w, const CellViewList& views);
// One view as write_cell_views writes it.
void write_cell_view(codec::json::Writer& w, const CellView& view);

struct CellViewsMember {
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, CellViewList& out) {
    return codec::json::Codec<std::vector<CellView>>::read(r, v, out);
  }
  static void write(codec::json::Writer& w, const CellViewList& views) { write_cell_views(w, views); }
  static std::string expecting() { return "a sequence"; }
};

// Per-sheet groups of a patch: at most one per sheet, one view per item.
struct SheetCells {
  SheetId sheet;
  CellViewList cells;
  friend bool operator==(const SheetCells&, const SheetCells&) = default;
  static constexpr auto json =
      codec::json::members("SheetCells", codec::json::required("sheet", &SheetCells::sheet),
                           codec::json::required("cells", &SheetCells::cells).with<CellViewsMember>());
};
struct SheetCols {
  SheetId sheet;
  std::vector<ColView> cols;
  friend bool operator==(const SheetCols&, const SheetCols&) = default;
  static constexpr auto json = codec::json::members("SheetCols", codec::json::required("sheet", &SheetCols::sheet),
                                                    codec::json::required("cols", &SheetCols::cols));
};
struct SheetRows {
  SheetId sheet;
  std::vector<RowView> rows;
  friend bool operator==(const SheetRows&, const SheetRows&) = default;
  static constexpr auto json = codec::json::members("SheetRows", codec::json::required("sheet", &SheetRows::sheet),
                                                    codec::json::required("rows", &SheetRows::rows));
};
// The complete list of a sheet's merged areas.
struct SheetMerges {
  SheetId sheet;
  std::vector<model_sheet::MergeRect> merges;
  friend bool operator==(const SheetMerges&, const SheetMerges&) = default;
  static constexpr auto json = codec::json::members("SheetMerges",
                                                    codec::json::required("sheet", &SheetMerges::sheet),
                                                    codec::json::required("merges", &SheetMerges::merges));
};
// All notes, comment threads and hyperlinks of one sheet.
struct SheetAnnotations {
  SheetId sheet;
  // The sheet's own buffers, shared.
  model_sheet::SharedList<model_sheet::annotations::Note> notes;
  model_sheet::SharedList<model_sheet::Thread> threads;
  model_sheet::SharedList<model_sheet::annotations::Hyperlink> hyperlinks;
  friend bool operator==(const SheetAnnotations&, const SheetAnnotations&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using A = SheetAnnotations;
    return members("SheetAnnotations", required("sheet", &A::sheet), required("notes", &A::notes),
                   required("threads", &A::threads), required("hyperlinks", &A::hyperlinks));
  }();
};

// One structural edit: every cell, row and column the receiver holds for
// the sheet is out of place and fetched again.
struct StructuralChange {
  SheetId sheet;
  StructuralKind kind = StructuralKind::InsertRows;
  std::uint32_t at = 0;
  std::uint32_t count = 0;
  friend bool operator==(const StructuralChange&, const StructuralChange&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = StructuralChange;
    return members("StructuralChange", required("sheet", &S::sheet), required("kind", &S::kind),
                   required("at", &S::at), required("count", &S::count));
  }();
};

// The evaluated conditional format of one cell.
struct CellCf {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  CfResult cf;
  friend bool operator==(const CellCf&, const CellCf&) = default;
  static constexpr auto json = codec::json::members("CellCf", codec::json::required("row", &CellCf::row),
                                                    codec::json::required("col", &CellCf::col),
                                                    codec::json::required("cf", &CellCf::cf));
};

// The page's form of a protection record: its flags and "hasPassword",
// never the hash, salt or legacy verifier (snapshots keep those). Reading
// takes the record's own form, so a view read back has no password.
template <class R>
struct ProtectionView {
  R flags;  // the password cleared
  bool has_password = false;
  static constexpr auto json = codec::json::members(
      "ProtectionView", codec::json::flatten(&ProtectionView::flags),
      codec::json::defaulted("hasPassword", &ProtectionView::has_password));
};

// The member codec of an optional or owned protection record in a view.
struct ProtectionViewMember {
  template <class M>
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, M& out) {
    return codec::json::Codec<M>::read(r, v, out);
  }
  template <class M>
  static void write(codec::json::Writer& w, const M& held) {
    if (!held) {
      w.null();
      return;
    }
    using R = std::remove_cvref_t<decltype(*held)>;
    ProtectionView<R> view{*held, !held->password.is_empty()};
    view.flags.password = {};
    codec::json::Codec<ProtectionView<R>>::write(w, view);
  }
  static std::string expecting() { return "a protection record"; }
};

// One sheet tab with its sheet-level state.
struct SheetInfo {
  SheetId id;
  std::string name;
  std::optional<core_model::Color> tab_color;
  bool hidden = false;
  bool very_hidden = false;
  model_sheet::SheetView view;
  std::optional<model_sheet::AutoFilter> auto_filter;
  // How many of the AutoFilter's data rows its filters hide, counted over
  // the whole range (the page holds only the rows it shows); 0 without a
  // filtered column.
  std::uint32_t filtered_rows = 0;
  std::optional<model_sheet::SortState> sort_state;
  std::vector<model_sheet::tables::Table> tables;
  model_sheet::OutlineProps outline;
  std::vector<std::uint32_t> row_breaks;
  std::vector<std::uint32_t> col_breaks;
  std::pair<std::uint8_t, std::uint8_t> max_outline{0, 0};  // rows, then columns
  std::optional<model_sheet::SheetProtection> protection;
  std::vector<SlicerView> slicers;
  bool chart_sheet = false;

  friend bool operator==(const SheetInfo&, const SheetInfo&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SheetInfo;
    return members(
        "SheetInfo", required("id", &S::id), required("name", &S::name),
        optional("tabColor", &S::tab_color).skip_if_empty(), defaulted("hidden", &S::hidden).skip_if_default(),
        defaulted("veryHidden", &S::very_hidden).skip_if_default(),
        defaulted("view", &S::view).skip_if([](const model_sheet::SheetView& v) { return v.is_default(); }),
        optional("autoFilter", &S::auto_filter).skip_if_empty(),
        defaulted("filteredRows", &S::filtered_rows).skip_if_default(),
        optional("sortState", &S::sort_state).skip_if_empty(), defaulted("tables", &S::tables).skip_if_empty(),
        defaulted("outline", &S::outline).skip_if([](const model_sheet::OutlineProps& o) {
          return o.summary_below && o.summary_right;
        }),
        defaulted("rowBreaks", &S::row_breaks).skip_if_empty(),
        defaulted("colBreaks", &S::col_breaks).skip_if_empty(),
        defaulted("maxOutline", &S::max_outline).skip_if([](const std::pair<std::uint8_t, std::uint8_t>& m) {
          return m.first == 0 && m.second == 0;
        }),
        optional("protection", &S::protection).with<ProtectionViewMember>().skip_if_empty(),
        defaulted("slicers", &S::slicers).skip_if_empty(),
        defaulted("chartSheet", &S::chart_sheet).skip_if_default());
  }();
};

}  // namespace calc_core
