// The worksheet reader's pass over the events of one part. Elements are
// recognised by local name wherever they stand; each tag's attributes are
// read in one walk over its bytes.
#include "fmt_xlsx/sheet_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

#include "codec/xml_ahead.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/col_width.h"
#include "fmt_xlsx/color.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx {

namespace cx = codec::xml;
namespace ef = engine_formula;
using model_sheet::ColInfo;
using model_sheet::MergeRect;
using model_sheet::RowInfo;
using model_sheet::SheetView;

namespace {

// The base width in digits a sheet has when its file names none.
constexpr double kDefaultBase = 8;

// About the fewest bytes a stored cell takes in a worksheet as writers lay it
// out (`<c r="B7"><v>12</v></c>`).
constexpr std::uint64_t kCellBytes = 24;

Error model_error(model_sheet::Error e) { return Error(Error::Model{std::move(e)}); }

// The first well-formed attribute of each wanted local name, normalized, in
// one walk over the tag. The views live as long as the tag and this scan.
template <std::size_t N>
class AttrScan {
 public:
  AttrScan(const cx::Event& tag, const std::array<std::string_view, N>& names) {
    auto attrs = tag.attributes();
    while (auto a = attrs.next()) {
      if (a->malformed) continue;
      const std::string_view local = cx::local_name(a->name);
      for (std::size_t i = 0; i < N; ++i) {
        if (seen_[i] || local != names[i]) continue;
        seen_[i] = true;
        values_[i] = cx::normalize_attribute(a->raw_value, scratch_[i]);
        break;
      }
    }
  }
  std::optional<std::string_view> operator[](std::size_t i) const { return values_[i]; }
  template <class T>
  std::optional<T> num(std::size_t i) const {
    return values_[i] ? xml::parse_number<T>(*values_[i]) : std::nullopt;
  }
  std::optional<bool> flag(std::size_t i) const {
    return values_[i] ? fmt_ooxml::xml::parse_bool(*values_[i]) : std::nullopt;
  }

 private:
  std::array<bool, N> seen_{};
  std::array<std::optional<std::string_view>, N> values_{};
  std::array<std::string, N> scratch_{};
};

template <std::size_t N>
AttrScan(const cx::Event&, const std::array<std::string_view, N>&) -> AttrScan<N>;

// Bytes of a name QuickCellAttrs reads (ASCII letters), and bytes it takes
// as they stand in a value (not "&", tab, line ends, non-ASCII, quotes).
constexpr std::array<std::uint8_t, 256> kQuickClasses = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = t[c - 'a' + 'A'] = 1;
  for (int c = 0; c < 0x80; ++c) t[c] |= 2;
  t['&'] = t['\t'] = t['\n'] = t['\r'] = t['"'] = t['\''] = 0;
  return t;
}();

// The attributes of a "c" tag written the way writers write them: `name="value"`
// pairs of plain names (no prefix) parted by white space, each value free of
// references, tabs, line ends, non-ASCII bytes and the other quote. For such
// a tag the values read here are exactly what AttrScan would give; for any
// other `read` is false and AttrScan reads the tag.
struct QuickCellAttrs {
  std::optional<std::string_view> r, s, t, vm, cm;
  bool read = false;

  explicit QuickCellAttrs(std::string_view bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (true) {
      while (i < n && space(bytes[i])) ++i;
      if (i >= n) break;
      const std::size_t name_begin = i;
      while (i < n && (kQuickClasses[static_cast<unsigned char>(bytes[i])] & 1) != 0) ++i;
      if (i == name_begin || i + 1 >= n || bytes[i] != '=' || (bytes[i + 1] != '"' && bytes[i + 1] != '\'')) return;
      const std::string_view name = bytes.substr(name_begin, i - name_begin);
      const char quote = bytes[i + 1];
      i += 2;
      const std::size_t value_begin = i;
      while (i < n && (kQuickClasses[static_cast<unsigned char>(bytes[i])] & 2) != 0) ++i;
      if (i >= n || bytes[i] != quote) return;  // the other quote inside: AttrScan reads it
      const std::string_view value = bytes.substr(value_begin, i - value_begin);
      ++i;
      if (i < n && !space(bytes[i])) return;
      if (name.size() == 1) {
        std::optional<std::string_view>* slot = name[0] == 'r' ? &r : name[0] == 's' ? &s : name[0] == 't' ? &t : nullptr;
        if (slot && !*slot) *slot = value;
      } else if (name == "vm" && !vm) {
        vm = value;
      } else if (name == "cm" && !cm) {
        cm = value;
      }
    }
    read = true;
  }
};

bool finite_non_negative(std::optional<double> v) { return v && std::isfinite(*v) && *v >= 0; }

// A split or frozen count: rounded half away from zero, capped; 0 for
// anything but a finite non-negative number.
std::uint32_t pane_count(std::optional<double> v) {
  if (!finite_non_negative(v)) return 0;
  const double r = std::round(*v);
  return r >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(r);
}

enum class Collect : std::uint8_t { None, Value, Formula, Inline };
enum class ViewState : std::uint8_t { NotSeen, Inside, Done };
enum class Breaks : std::uint8_t { None, Rows, Cols };

// The name is one of the given ones.
bool is(std::string_view name, std::string_view want) {
  if (name.size() != want.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != want[i]) return false;
  }
  return true;
}

}  // namespace

void read::read_view_attrs(const cx::Event& tag, SheetView& view) {
  static constexpr std::array<std::string_view, 4> kNames{"topLeftCell", "showGridLines", "showRowColHeaders",
                                                          "zoomScale"};
  const AttrScan a(tag, kNames);
  if (a[0]) {
    if (auto c = a1::parse_cell(*a[0])) {
      view.top_row = c->first;
      view.left_col = c->second;
    }
  }
  view.show_gridlines = a.flag(1).value_or(true);
  view.show_headings = a.flag(2).value_or(true);
  const auto zoom = a.num<std::uint32_t>(3);
  view.zoom = (!zoom || *zoom == 0) ? 100 : static_cast<std::uint16_t>(std::clamp<std::uint32_t>(*zoom, 10, 400));
}

void SheetLoader::warn(warn::Note note) { warnings.push(std::move(note).with("sheet", sheet_name)); }

std::expected<void, Error> SheetLoader::load(std::string_view bytes, std::string_view part) {
  std::string text_buf;
  Collect collect = Collect::None;
  bool in_phonetic = false;
  ViewState view_state = ViewState::NotSeen;
  Breaks break_target = Breaks::None;
  std::uint32_t current_row = 0, next_row = 0, next_col = 0;
  double default_col_width = 8.43, default_row_height = 15.0;
  SheetView view;
  std::vector<std::uint32_t> row_breaks, col_breaks;
  std::vector<std::string> merge_refs;
  // One buffer reused for every cell, so its strings keep their capacity;
  // `cell` points at it while a "c" element is open.
  CellBuf spare;
  CellBuf* cell = nullptr;
  // A worksheet's part whose root is another element, or that has none, is
  // read as an empty sheet, with a warning: nothing in it is a worksheet's.
  enum class Root { NotSeen, Worksheet, Other } root = Root::NotSeen;

  auto style_of = [&](std::optional<std::uint64_t> s) -> std::optional<StyleId> {
    if (!s) return std::nullopt;
    const StyleId id = *s < style_ids.size() ? style_ids[*s] : 0;
    if (id == 0) return std::nullopt;
    return id;
  };
  auto finish_open = [&]() -> std::expected<void, Error> {
    if (!cell) return {};
    CellBuf& open = *cell;
    cell = nullptr;
    return finish_cell(open);
  };

  // A large part is tokenized on a second thread while its cells are
  // written here.
  cx::ReadAhead tokens(bytes, read_ahead.value_or(cx::read_ahead_pays(bytes.size())));
  while (true) {
    auto ev = tokens.next();
    if (!ev) return std::unexpected(xml::xml_err(part)(ev.error()));
    const cx::Event& e = *ev;
    switch (e.kind) {
      case cx::EventKind::Start:
      case cx::EventKind::Empty: {
        const bool empty = e.kind == cx::EventKind::Empty;
        const std::string_view name = xml::name_of(e);
        if (root != Root::Worksheet) [[unlikely]] {
          if (root == Root::NotSeen) root = is(name, "worksheet") ? Root::Worksheet : Root::Other;
          if (root == Root::Other) break;
        }
        if (is(name, "c")) {
          std::uint32_t row = current_row, col = next_col;
          // The values may live in the scan's scratch: read while it lives.
          auto open_cell = [&](std::optional<std::string_view> ref, std::optional<std::string_view> style,
                               std::optional<std::string_view> type, std::optional<std::string_view> vm,
                               std::optional<std::string_view> cm) {
            spare.vm = vm ? xml::parse_number<std::uint32_t>(*vm) : std::nullopt;
            spare.cell_metadata = cm.has_value();
            if (ref) {
              if (auto rc = a1::parse_cell(*ref)) {
                row = rc->first;
                col = rc->second;
              }
            }
            const std::string_view t = type ? *type : std::string_view("n");
            if (spare.cell_type != t) spare.cell_type.assign(t);
            spare.format_index = style ? xml::parse_number<std::uint64_t>(*style).value_or(0) : 0;
          };
          if (const QuickCellAttrs q(e.content); q.read) {
            open_cell(q.r, q.s, q.t, q.vm, q.cm);
          } else {
            static constexpr std::array<std::string_view, 5> kNames{"r", "s", "t", "vm", "cm"};
            const AttrScan a(e, kNames);
            open_cell(a[0], a[1], a[2], a[3], a[4]);
          }
          next_col = col + 1;
          spare.formula.reset();
          spare.value.reset();
          spare.inline_text.reset();
          spare.row = row;
          spare.col = col;
          cell = &spare;
          collect = Collect::None;
          if (!empty) {
            // The usual cell is `<v>` with plain text and nothing else: the
            // whole element is taken in one step.
            const auto plain = tokens.take_plain_child("v");
            if (!plain) break;
            spare.value.emplace(*plain);
          }
          if (auto r = finish_open(); !r) return std::unexpected(std::move(r.error()));
          break;
        }
        if (is(name, "f") && cell) {
          static constexpr std::array<std::string_view, 3> kNames{"t", "si", "ref"};
          const AttrScan a(e, kNames);
          CellFormula& f = cell->formula.emplace();
          f.formula_type.assign(a[0] ? *a[0] : std::string_view("normal"));
          f.si = a.num<std::uint32_t>(1);
          if (a[2]) f.ref.emplace(*a[2]);
          if (!empty) {
            text_buf.clear();
            collect = Collect::Formula;
          }
          break;
        }
        if (is(name, "v") && empty && cell && cell->formula) {
          // A formula's stored result that is an empty text.
          cell->value.emplace();
          break;
        }
        if (is(name, "v") && !empty && cell) {
          // Most values are plain text right up to their end tag: taken
          // whole, with no events and no copy through the text buffer.
          if (const auto plain = tokens.take_plain_text()) {
            cell->value.emplace(*plain);
            collect = Collect::None;
            break;
          }
          text_buf.clear();
          collect = Collect::Value;
          break;
        }
        if (is(name, "is") && cell) {
          cell->inline_text.emplace();
          break;
        }
        if (is(name, "t") && !empty && cell && cell->inline_text && !in_phonetic) {
          text_buf.clear();
          collect = Collect::Inline;
          break;
        }
        if (is(name, "rPh") && !empty) {
          in_phonetic = true;
          break;
        }
        // The root's declarations, for the elements kept as read.
        if (is(name, "worksheet") && !root_tag) root_tag.emplace(e.raw);
        if (is(name, "dimension")) {
          // The writer's used range: room for its cells is made once. The
          // part's size caps the hint, so that a range claimed far larger
          // than the cells written costs no more than they could. How many
          // of them are formulas the range does not tell.
          static constexpr std::array<std::string_view, 1> kNames{"ref"};
          const AttrScan a(e, kNames);
          if (const auto range = a[0] ? a1::parse_range(*a[0]) : std::nullopt) {
            const std::uint64_t area = (std::uint64_t{range->r1} - range->r0 + 1) * (std::uint64_t{range->c1} - range->c0 + 1);
            workbook.engine.reserve_load(sheet, static_cast<std::size_t>(std::min<std::uint64_t>(area, bytes.size() / kCellBytes)), 0);
          }
          break;
        }
        if (is(name, "row")) {
          static constexpr std::array<std::string_view, 8> kNames{
              "r", "ht", "customHeight", "s", "customFormat", "hidden", "collapsed", "outlineLevel"};
          const AttrScan a(e, kNames);
          const auto r = a.num<std::uint32_t>(0);
          const std::uint32_t row = (r && *r != 0) ? *r - 1 : next_row;
          current_row = row;
          RowInfo info;
          const auto ht = a.num<double>(1);
          // A height the writer worked out from the row's contents has no
          // "customHeight" but is the row's height all the same.
          if (finite_non_negative(ht)) {
            const auto custom = a.flag(2);
            if (custom.value_or(false) || std::abs(*ht - default_row_height) > 1e-9) info.height = *ht;
          }
          if (a.flag(4).value_or(false)) info.style = style_of(a.num<std::uint64_t>(3));
          info.hidden = a.flag(5).value_or(false);
          info.collapsed = a.flag(6).value_or(false);
          info.outline_level = std::min<std::uint8_t>(a.num<std::uint8_t>(7).value_or(0), 7);
          if (!info.is_default()) {
            if (auto s = workbook.set_row_info(sheet, row, info); !s)
              return std::unexpected(model_error(std::move(s.error())));
          }
          // Past the last row the counter stops: a later row without "r"
          // reaches the grid's end and the model refuses what it sets there.
          next_row = row == UINT32_MAX ? row : row + 1;
          next_col = 0;
          break;
        }
        if (is(name, "col")) {
          static constexpr std::array<std::string_view, 8> kNames{
              "min", "max", "width", "customWidth", "hidden", "collapsed", "style", "outlineLevel"};
          const AttrScan a(e, kNames);
          const auto lo = a.num<std::uint32_t>(0);
          const auto hi = a.num<std::uint32_t>(1);
          if (!lo || !hi || *lo < 1 || *lo > *hi || *lo > ef::MAX_COLS) break;
          ColInfo info;
          const auto width = a.num<double>(2);
          if (finite_non_negative(width)) {
            const auto custom = a.flag(3);
            if (custom ? *custom : std::abs(*width - default_col_width) > 1e-9) info.width = *width;
          }
          info.hidden = a.flag(4).value_or(false);
          info.collapsed = a.flag(5).value_or(false);
          info.style = style_of(a.num<std::uint64_t>(6));
          info.outline_level = std::min<std::uint8_t>(a.num<std::uint8_t>(7).value_or(0), 7);
          if (!info.is_default()) {
            const std::uint32_t last = std::min(*hi - 1, ef::LAST_COL);
            if (auto s = workbook.set_col_run(sheet, *lo - 1, last, info); !s)
              return std::unexpected(model_error(std::move(s.error())));
          }
          break;
        }
        if (is(name, "rowBreaks") && !empty) {
          break_target = Breaks::Rows;
          break;
        }
        if (is(name, "colBreaks") && !empty) {
          break_target = Breaks::Cols;
          break;
        }
        if (is(name, "brk")) {
          if (break_target == Breaks::None) break;
          const auto id = xml::attr_parse<std::uint32_t>(e, "id");
          if (!id || *id == 0) break;
          (break_target == Breaks::Rows ? row_breaks : col_breaks).push_back(*id);
          break;
        }
        if (is(name, "sheetView") && view_state == ViewState::NotSeen) {
          read::read_view_attrs(e, view);
          view_state = empty ? ViewState::Done : ViewState::Inside;
          break;
        }
        if (is(name, "pane") && view_state == ViewState::Inside) {
          static constexpr std::array<std::string_view, 4> kNames{"topLeftCell", "state", "xSplit", "ySplit"};
          const AttrScan a(e, kNames);
          view.pane_row = 0;
          view.pane_col = 0;
          if (a[0]) {
            if (auto c = a1::parse_cell(*a[0])) {
              view.pane_row = c->first;
              view.pane_col = c->second;
            }
          }
          const std::uint32_t x = pane_count(a.num<double>(2));
          const std::uint32_t y = pane_count(a.num<double>(3));
          if (a[1] && a[1]->starts_with("frozen")) {
            view.frozen_rows = std::min<std::uint32_t>(y, view.top_row > ef::LAST_ROW ? 0 : ef::LAST_ROW - view.top_row);
            view.frozen_cols = std::min<std::uint32_t>(x, view.left_col > ef::LAST_COL ? 0 : ef::LAST_COL - view.left_col);
          } else {
            view.split_x = x;
            view.split_y = y;
          }
          break;
        }
        if (is(name, "sheetFormatPr")) {
          static constexpr std::array<std::string_view, 3> kNames{"defaultColWidth", "defaultRowHeight", "baseColWidth"};
          const AttrScan a(e, kNames);
          // Without a width of its own the default is a number of digits of
          // the default font with the cell margins. A base of 8 is the
          // attribute's own default: a file that states it reads as one that
          // leaves it out, with the standard width (every file of a writer
          // that always states it would otherwise open wider than it was made).
          const auto base = a.num<double>(2);
          const double base_width = finite_non_negative(base) && *base <= 255 && std::floor(*base) != kDefaultBase
                                        ? col_width::from_base(std::floor(*base), digit_width)
                                        : default_col_width;
          const double w = a.num<double>(0).value_or(base_width);
          const double h = a.num<double>(1).value_or(default_row_height);
          if (auto s = workbook.set_sheet_format(sheet, model_sheet::SheetFormat{w, h}); !s)
            return std::unexpected(model_error(std::move(s.error())));
          default_col_width = w;
          default_row_height = h;
          break;
        }
        if (is(name, "sheetProtection")) {
          if (auto s = workbook.set_sheet_protection(sheet, protection::sheet_protection_of(e)); !s)
            return std::unexpected(model_error(std::move(s.error())));
          break;
        }
        if (is(name, "tabColor")) {
          if (auto s = workbook.set_tab_color(sheet, styles::color_of_el(e)); !s)
            return std::unexpected(model_error(std::move(s.error())));
          break;
        }
        if (is(name, "outlinePr")) {
          static constexpr std::array<std::string_view, 2> kNames{"summaryBelow", "summaryRight"};
          const AttrScan a(e, kNames);
          if (auto s = workbook.set_outline_props(sheet, a.flag(0).value_or(true), a.flag(1).value_or(true)); !s)
            return std::unexpected(model_error(std::move(s.error())));
          break;
        }
        if (is(name, "mergeCell")) {
          if (auto ref = fmt_ooxml::xml::attr_local(e, "ref")) merge_refs.push_back(std::move(*ref));
          break;
        }
        // Everything else goes to the filter reader first.
        if (filter && filter->start(name, e, empty)) break;
        if (!empty && (is(name, "conditionalFormatting") || is(name, "dataValidations") || is(name, "extLst"))) {
          auto sub = tokens.skip_element();
          if (!sub) return std::unexpected(xml::xml_err(part)(sub.error()));
          ext_subtrees.push_back(RawSubtree{std::string(name), std::make_shared<const std::string>(sub->outer)});
          break;
        }
        if (is(name, "drawing")) {
          drawing_rid = fmt_ooxml::xml::attr_local(e, "id");
          break;
        }
        if (is(name, "legacyDrawing")) {
          legacy_drawing_rid = fmt_ooxml::xml::attr_local(e, "id");
          break;
        }
        if (is(name, "hyperlink")) {
          static constexpr std::array<std::string_view, 5> kNames{"ref", "id", "location", "display", "tooltip"};
          const AttrScan a(e, kNames);
          if (!a[0]) break;
          auto own = [&](std::size_t i) -> std::optional<std::string> {
            if (!a[i]) return std::nullopt;
            return std::string(*a[i]);
          };
          links.push_back(RawLink{std::string(*a[0]), own(1), own(2), own(3), own(4)});
          break;
        }
        if (is(name, "picture") || is(name, "oleObjects") || is(name, "controls") || is(name, "legacyDrawingHF") ||
            is(name, "drawingHF") || is(name, "headerFooter")) {
          // Kept as read, for the driver to take with the parts they name.
          std::string_view element = e.raw;
          if (!empty) {
            auto sub = tokens.skip_element();
            if (!sub) return std::unexpected(xml::xml_err(part)(sub.error()));
            element = sub->outer;
          }
          kept_elements.push_back(RawSubtree{std::string(name), std::make_shared<const std::string>(element)});
        }
        break;
      }
      case cx::EventKind::End: {
        if (root != Root::Worksheet) [[unlikely]]
          break;
        const std::string_view name = xml::name_of(e);
        if (is(name, "c")) {
          if (auto r = finish_open(); !r) return std::unexpected(std::move(r.error()));
        } else if (is(name, "f") || is(name, "t") || is(name, "v")) {
          if (collect != Collect::None && cell) {
            switch (collect) {
              case Collect::Value: cell->value.emplace(text_buf); break;
              case Collect::Formula:
                if (cell->formula) cell->formula->formula_text.assign(text_buf);
                break;
              case Collect::Inline:
                if (!cell->inline_text) cell->inline_text.emplace();
                cell->inline_text->append(text_buf);
                break;
              case Collect::None: break;
            }
          }
          collect = Collect::None;
        } else if (is(name, "rPh")) {
          in_phonetic = false;
        } else if (is(name, "rowBreaks") || is(name, "colBreaks")) {
          break_target = Breaks::None;
        } else if (is(name, "sheetView")) {
          if (view_state == ViewState::Inside) view_state = ViewState::Done;
        } else if (is(name, "sortState") || is(name, "filterColumn") || is(name, "autoFilter")) {
          if (filter) filter->end(name);
        }
        break;
      }
      case cx::EventKind::Text:
      case cx::EventKind::CData:
        if (collect != Collect::None) xml::push_text(text_buf, e);
        break;
      case cx::EventKind::CharRef:
      case cx::EventKind::EntityRef:
        if (collect != Collect::None) xml::push_ref(text_buf, e);
        break;
      case cx::EventKind::Comment:
      case cx::EventKind::Pi:
      case cx::EventKind::Declaration: break;
      case cx::EventKind::DocType:
        // The worksheet is read packed, so the driver's look at every part
        // passes it by.
        if (e.content.find("<!ENTITY") != std::string_view::npos)
          warnings.push(warn::Note("xlsx.xml.entitiesIgnored").with("part", std::string(part)));
        break;
      case cx::EventKind::Eof: {
        // The end of the part.
        finish_held_spills();
        if (root != Root::Worksheet) warn(warn::Note("xlsx.sheet.noWorksheet").with("part", part));
        if (auto s = workbook.set_sheet_view(sheet, view); !s) return std::unexpected(model_error(std::move(s.error())));
        if (auto s = workbook.set_page_breaks(sheet, model_sheet::BreakAxis::Rows, std::move(row_breaks)); !s)
          return std::unexpected(model_error(std::move(s.error())));
        if (auto s = workbook.set_page_breaks(sheet, model_sheet::BreakAxis::Cols, std::move(col_breaks)); !s)
          return std::unexpected(model_error(std::move(s.error())));

        // Merges: every readable area; all at once when none overlaps (the
        // usual case), else one by one in document order so that the first
        // of two overlapping areas wins.
        std::vector<std::size_t> invalid;  // indexes into merge_refs
        std::vector<std::pair<MergeRect, std::size_t>> areas;
        for (std::size_t i = 0; i < merge_refs.size(); ++i) {
          const std::string_view ref = merge_refs[i];
          const auto colon = ref.find(':');
          std::optional<std::pair<std::uint32_t, std::uint32_t>> a, b;
          if (colon != std::string_view::npos) {
            a = a1::parse_cell(ref.substr(0, colon));
            b = a1::parse_cell(ref.substr(colon + 1));
          }
          const MergeRect m = a && b ? MergeRect{std::min(a->first, b->first), std::min(a->second, b->second),
                                                 std::max(a->first, b->first), std::max(a->second, b->second)}
                                     : MergeRect{};
          if (!a || !b || !m.is_valid()) {
            invalid.push_back(i);
          } else {
            areas.emplace_back(m, i);
          }
        }
        std::vector<MergeRect> all;
        all.reserve(areas.size());
        for (const auto& [m, _] : areas) all.push_back(m);
        if (!areas.empty() && !workbook.set_merges(sheet, std::move(all))) {
          if (auto s = workbook.set_merges(sheet, {}); !s) return std::unexpected(model_error(std::move(s.error())));
          for (const auto& [m, i] : areas) {
            if (!workbook.add_merge(sheet, m)) invalid.push_back(i);
          }
          std::sort(invalid.begin(), invalid.end());
        }
        if (!invalid.empty()) {
          std::string joined;
          for (const std::size_t i : invalid) {
            if (!joined.empty()) joined += ", ";
            joined += merge_refs[i];
          }
          warn(warn::Note("xlsx.sheet.mergeInvalid").with("ranges", joined));
        }
        // The rule, validation and sparkline readers take ext_subtrees from
        // the driver.
        if (filter) return filter->finish(workbook, sheet, sheet_name, warnings);
        return {};
      }
    }
  }
}

}  // namespace fmt_xlsx
