// The view of one cell: display and editor texts, value kind, effective
// style, number-format colour and fill, the does-not-fit mark, spill roles
// and the note, comment, link and pivot markers. Every patch, snapshot and
// find result that shows a cell goes through CalcDocument::cell_view, and a
// block's snapshot writes each cell's view straight into its reply.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "codec/json/record.h"
#include "document/sheet_views.h"
#include "engine_formula/eval/step_text.h"
#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/error.h"

namespace calc_core {
namespace {

using engine_formula::Value;
using engine_formula::ValueKind;

CellKind kind_of(const Value& v) {
  switch (v.scalar().kind()) {
    case ValueKind::Empty: return CellKind::Empty;
    case ValueKind::Number: return CellKind::Number;
    case ValueKind::Text: return CellKind::Text;
    case ValueKind::Bool: return CellKind::Bool;
    case ValueKind::Error: return CellKind::Error;
    case ValueKind::Array: return CellKind::Empty;  // an array's top-left is never an array
  }
  std::unreachable();
}

// An input text (a formula's with its "=") that begins with "=HYPERLINK("
// in any ASCII case.
bool is_hyperlink_input(std::string_view text) {
  constexpr std::string_view kPrefix = "=HYPERLINK(";
  if (text.size() < kPrefix.size()) return false;
  for (std::size_t i = 0; i < kPrefix.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

// The markers of the annotation and pivot features, read from the
// workbook's store.
bool has_note(const Workbook& wb, const CellCoord& c) { return wb.note_at(c) != nullptr; }
std::optional<CommentState> comment_state(const Workbook& wb, const CellCoord& c) {
  const model_sheet::Thread* t = wb.thread_at(c);
  if (!t) return std::nullopt;
  return t->resolved ? CommentState::Resolved : CommentState::Open;
}
bool has_hyperlink(const Workbook& wb, const CellCoord& c) { return wb.hyperlink_at(c) != nullptr; }
std::optional<PivotCellView> pivot_view(const Workbook& wb, const CellCoord& c) {
  if (wb.pivots(c.sheet).empty()) return std::nullopt;
  auto hit = wb.pivot_cell(c);
  if (!hit) return std::nullopt;
  const model_sheet::pivot::PivotCell& cell = hit->second;
  return PivotCellView{hit->first, cell.role, cell.level, cell.collapsed, cell.field, cell.item};
}

// No feature marks the cell: no note, thread, hyperlink record or pivot role.
bool unmarked(const Workbook& wb, const CellCoord& c) {
  return !has_note(wb, c) && !comment_state(wb, c) && !has_hyperlink(wb, c) && !pivot_view(wb, c);
}

std::uint32_t saturating_last(std::uint32_t start, std::uint32_t count, std::uint32_t last) {
  if (count == 0) return start;
  const std::uint64_t end = std::uint64_t{start} + count - 1;
  const std::uint64_t capped = std::min<std::uint64_t>(end, std::numeric_limits<std::uint32_t>::max());
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(capped, last));
}

namespace json = codec::json;

// The whole token `,"name":` of one of the view's members, made when this
// file is compiled as the view's description makes it.
template <std::size_t N>
constexpr auto member(const char (&name)[N]) {
  return json::detail::key_token<N - 1>(std::string_view(name, N - 1));
}
// The same followed by a value's constant text.
template <std::size_t N, std::size_t M>
constexpr auto member_value(const char (&name)[N], const char (&value)[M]) {
  const auto token = member(name);
  std::array<char, token.size() + M - 1> out{};
  for (std::size_t i = 0; i < token.size(); ++i) out[i] = token[i];
  for (std::size_t i = 0; i + 1 < M; ++i) out[token.size() + i] = value[i];
  return out;
}
constexpr auto kRow = member("row");
constexpr auto kCol = member("col");
constexpr auto kInput = member("input");
constexpr auto kDisplay = member("display");
constexpr auto kStyle = member("style");

// Copies a member's token to `p`, giving back its end.
template <std::size_t N>
char* put(char* p, const std::array<char, N>& token) {
  std::memcpy(p, token.data(), N);
  return p + N;
}

// The input member's text of a formula whose steps print it: written by
// the printer in its place in the view, never made as a string. Its bytes
// need no escape.
class PrintedInput {
 public:
  explicit PrintedInput(const engine_formula::CellContent::StoredFormula& formula) noexcept
      : steps_(formula.shared_program()->steps()),
        row_(formula.anchor_row()),
        col_(formula.anchor_col()),
        most_(engine_formula::eval::printed_size_most(steps_)) {}
  // The most bytes the text takes.
  std::size_t size() const noexcept { return most_; }
  char* put(char* p) const noexcept { return engine_formula::eval::print_steps_at(steps_, row_, col_, p, most_); }

 private:
  std::span<const engine_formula::eval::SimpleStep> steps_;
  std::uint32_t row_, col_;
  std::size_t most_;
};
// The most a printed input may take for its view to be written in one step.
constexpr std::size_t kPrintedMost = 512;

// The view of a cell with nothing but these members (the rest left out as
// empty or false), written in one step as its description writes it, when
// the display text is short and needs no escape, as nearly every cell's
// is; false (nothing written) otherwise. `input` is a json::detail::
// ShortText of plain bytes or a PrintedInput: size() bytes at most, put()
// where they go. The writer stands just after the opening brace, with no
// comma due, until the closing one.
template <class Input>
bool write_view_with(json::Writer& w, std::uint32_t row, std::uint32_t col, const Input& in,
                     const std::string& display, CellKind kind, StyleId style, bool narrow) {
  using json::detail::ShortText;
  static constexpr auto kEmptyKind = member_value("kind", "\"empty\"");
  static constexpr auto kNumberKind = member_value("kind", "\"number\"");
  static constexpr auto kTextKind = member_value("kind", "\"text\"");
  static constexpr auto kNarrowTrue = member_value("narrow", "true");
  if (display.size() > ShortText::kMost ||
      !(kind == CellKind::Empty || kind == CellKind::Number || kind == CellKind::Text))
    return false;
  const ShortText shown(display);
  if (!shown.plain()) return false;
  w.begin_object();
  // Tokens, three integers of at most 10 digits and a quoted text of at
  // most 16 bytes, and the input's room.
  constexpr std::size_t kMost = 160;
  std::string& out = w.buffer();
  const std::size_t at = out.size();
  out.resize_and_overwrite(at + kMost + in.size(), [&](char* p, std::size_t) {
    char* q = p + at;
    std::memcpy(q, kRow.data() + 1, kRow.size() - 1);  // the first member: no comma
    q += kRow.size() - 1;
    q = std::to_chars(q, q + 10, row).ptr;
    q = put(q, kCol);
    q = std::to_chars(q, q + 10, col).ptr;
    q = put(q, kInput);
    *q++ = '"';
    q = in.put(q);
    *q++ = '"';
    q = put(q, kDisplay);
    *q++ = '"';
    q = shown.put(q);
    *q++ = '"';
    q = kind == CellKind::Number ? put(q, kNumberKind) : kind == CellKind::Text ? put(q, kTextKind)
                                                                                : put(q, kEmptyKind);
    q = put(q, kStyle);
    q = std::to_chars(q, q + 10, style).ptr;
    if (narrow) q = put(q, kNarrowTrue);
    return static_cast<std::size_t>(q - p);
  });
  w.end_object();
  return true;
}

// The same with an input text of at most 16 plain bytes.
bool write_short_view(json::Writer& w, std::uint32_t row, std::uint32_t col, const std::string& input,
                      const std::string& display, CellKind kind, StyleId style, bool narrow) {
  using json::detail::ShortText;
  if (input.size() > ShortText::kMost) return false;
  const ShortText in(input);
  return in.plain() && write_view_with(w, row, col, in, display, kind, style, narrow);
}

// A number constant's editor text as it would be typed: its shortest
// round-trip digits (`shortest`) when they are at most 15 significant ones,
// else the number rounded to 15, the most a typed number keeps, so that a
// sum's noise (15803.869999999997) is not shown as input. The stored
// number is untouched: undo and snapshots keep their exact round trip.
std::string typed_number(double x, std::string shortest) {
  std::size_t digits = 0, zeros = 0;
  bool leading = true;
  for (const char ch : shortest) {
    if (ch < '0' || ch > '9') continue;
    if (leading && ch == '0') continue;
    leading = false;
    // Trailing zeros of a whole number are not significant.
    if (ch == '0') ++zeros;
    else digits += zeros + 1, zeros = 0;
  }
  if (digits <= 15) return shortest;
  return model_sheet::errors::dimension_text(engine_formula::value::round_15(x));
}

// What General shows of a number, into `text`: a whole number below 1e10
// (a chain's, a count's), which General shows as its digits (zero of
// either sign as "0", numfmt::general_shows), has them written in the
// text's own room, with no string made for them.
void general_text(double x, std::string& text) {
  if (x > -1e10 && x < 1e10 && x == std::trunc(x)) {
    // At most eleven bytes ("-9999999999"), within a short string's room.
    text.resize_and_overwrite(15, [x](char* p, std::size_t n) {
      return static_cast<std::size_t>(std::to_chars(p, p + n, static_cast<std::int64_t>(x)).ptr - p);
    });
    return;
  }
  text = engine_formula::numfmt::general(x);
}

// The shape of a whole number's text, a minus or none and up to 31 digits:
// 2 n + 1 for a minus and n digits, 2 n without a minus; -1 for any other
// text.
int whole_number_shape(std::string_view text) {
  const bool minus = !text.empty() && text[0] == '-';
  const std::size_t digits = text.size() - minus;
  if (digits == 0 || digits > 31) return -1;
  for (std::size_t i = minus; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return -1;
  return static_cast<int>(2 * digits + minus);
}

// A view with nothing but its row, column, texts, kind, style and narrow
// mark.
bool bare(const CellView& v) {
  return !v.spilled && !v.spill && !v.color && !v.fill_at && !v.fill_char && !v.note && !v.comment && !v.link &&
         !v.pivot;
}

}  // namespace

SheetViews::SheetViews(const Workbook& workbook, SheetId sheet)
    : wb_(workbook),
      sheet_(sheet),
      cells_(workbook.engine.sheet(sheet)),
      data_(workbook.sheet_data(sheet)),
      default_width_(workbook.sheet_format(sheet).default_col_width),
      spills_(cells_ && !cells_->spills().empty()),
      merges_(!data_.merges.empty()) {}

double SheetViews::col_width(std::uint32_t col) {
  if (data_.cols.empty()) return default_width_;
  if (col >= widths_.size()) widths_.resize(std::size_t{col} + 1, -1);
  double& width = widths_[col];
  if (width < 0) {
    const model_sheet::ColInfo info = wb_.col_info(sheet_, col);
    width = info.width ? *info.width : default_width_;
  }
  return width;
}

bool SheetViews::narrow(double number, const model_sheet::CellText& formatted, const model_sheet::CellStyle& style,
                        const CellCoord& c) {
  if (merges_ && wb_.merge_at(c)) return false;
  const double font_size = style.font.size ? style.font.size->hundredths / 100.0 : 11.0;
  const double width = col_width(c.col);
  if (const int shape = whole_number_shape(formatted.text); shape >= 0 && !formatted.overflow) {
    // Compared so that a NaN width or size is measured every time.
    if (!(width == shapes_width_ && font_size == shapes_font_)) {
      shapes_width_ = width;
      shapes_font_ = font_size;
      shapes_known_ = shapes_fit_ = 0;
    }
    const std::uint64_t bit = std::uint64_t{1} << shape;
    if (!(shapes_known_ & bit)) {
      shapes_known_ |= bit;
      if (model_sheet::numfmt::text_fits(formatted.text, width, font_size)) shapes_fit_ |= bit;
    }
    if (shapes_fit_ & bit) return false;
  }
  return model_sheet::numfmt::number_overflows(number, formatted, width, font_size);
}

CellView SheetViews::view(std::uint32_t row, std::uint32_t col) {
  CellView view;
  view_into(view, row, col, nullptr);
  return view;
}

void SheetViews::view_into(CellView& view, std::uint32_t row, std::uint32_t col,
                           const engine_formula::CellContent* stored) {
  static const Value kEmpty;
  const CellCoord c{sheet_, row, col};
  view.row = row;
  view.col = col;
  // The content and value of a cell with its own entry, from that one entry
  // (as the engine reads them); other cells ask the engine, which answers
  // spilled cells from their spill.
  const engine_formula::CellContent* content = nullptr;
  const Value* value = nullptr;
  if (stored && stored->if_value()) {
    content = stored;
    value = stored->if_value();
  } else if (const engine_formula::Sheet::Entry* entry = cells_ ? cells_->find_entry(row, col) : nullptr) {
    content = &entry->content;
    value = entry->shown();
    if (!value) value = &kEmpty;
  } else if (!spills_) {
    // No entry and no spill record: nothing is stored or spilled here (a
    // cleared cell of a large batch), so nothing more is looked up.
    content = &engine_formula::engine::EMPTY;
    value = &kEmpty;
  } else {
    content = &wb_.content(c);
    value = &wb_.engine.value(c);
  }
  view.style = data_.effective_style(row, col);
  const model_sheet::CellStyle& style = wb_.styles.get(view.style);
  std::optional<std::string_view> code;
  if (style.number_format) code = *style.number_format;

  // A number constant under General: its editor text is its shortest
  // round-trip text, which is mostly what General shows too, so one
  // conversion serves both.
  const double* constant_number = nullptr;
  if (const Value* constant = content->if_value()) constant_number = constant->if_number();
  std::optional<std::string> edit;
  model_sheet::CellText formatted;
  if (constant_number && (!code || *code == "General")) {
    edit = model_sheet::snapshot::content_to_input(*content);
    if (engine_formula::numfmt::general_shows(*constant_number, *edit)) {
      formatted.text = *edit;
      formatted.general = true;
    } else {
      formatted = model_sheet::numfmt::format_cell(*value, code);
      edit = typed_number(*constant_number, std::move(*edit));
    }
  } else {
    formatted = model_sheet::numfmt::format_cell(*value, code);
    if (constant_number) edit = model_sheet::numfmt::edit_input(code, *constant_number);
  }
  if (const double* number = value->if_number()) view.narrow = narrow(*number, formatted, style, c);
  if (formatted.fill) {
    view.fill_char = formatted.fill->ch;
    view.fill_at = static_cast<std::uint32_t>(
        std::min<std::size_t>(formatted.fill->position, std::numeric_limits<std::uint32_t>::max()));
  }
  view.display = std::move(formatted.text);

  if (edit) view.input = std::move(*edit);
  else if (constant_number) view.input = typed_number(*constant_number, model_sheet::snapshot::content_to_input(*content));
  else view.input = model_sheet::snapshot::content_to_input(*content);

  if (formatted.color) view.color = fmt::format("#{:06X}", *formatted.color & 0xFFFFFFu);
  view.kind = kind_of(*value);
  // A sheet without notes, threads or link records (most sheets) spares
  // each cell the lookups.
  view.note = !data_.notes.empty() && has_note(wb_, c);
  if (!data_.threads.empty()) view.comment = comment_state(wb_, c);
  // The input of a formula is its text, printed once for both.
  view.link = (!data_.hyperlinks.empty() && has_hyperlink(wb_, c)) ||
              (content->stored_formula() && is_hyperlink_input(view.input));

  if (const auto* spilled = content->if_spilled()) view.spilled = std::pair{spilled->anchor.row, spilled->anchor.col};
  view.pivot = pivot_view(wb_, c);
  if (spills_) {
    if (std::optional<engine_formula::Spill> spill = wb_.engine.spill(c)) {
      view.spill = CellRect{c.row, c.col, saturating_last(c.row, spill->rows, engine_formula::LAST_ROW),
                            saturating_last(c.col, spill->cols, engine_formula::LAST_COL)};
    }
  }
}

void SheetViews::write(codec::json::Writer& w, std::uint32_t row, std::uint32_t col,
                       const engine_formula::CellContent* stored) {
  // A constant is its own value and neither a spilled cell, a spill's anchor
  // nor a link; a cell with nothing stored is empty unless a spill covers
  // it. What the view of either shows depends on its value and style alone.
  const CellCoord c{sheet_, row, col};
  // A cell on a short road whose texts are long or need escapes is written
  // through the view's own description.
  auto write_plain = [&](const std::string& input, const std::string& display, CellKind kind, StyleId style,
                         bool overflows) {
    if (write_short_view(w, row, col, input, display, kind, style, overflows)) return;
    scratch_ = CellView{};
    scratch_.row = row;
    scratch_.col = col;
    scratch_.input = input;
    scratch_.display = display;
    scratch_.kind = kind;
    scratch_.style = style;
    scratch_.narrow = overflows;
    json::Codec<CellView>::write(w, scratch_);
  };
  // What the caller did not hand over is looked up once here: a constant
  // found so takes the constant's road, a cell without an entry on a sheet
  // without spills is empty (a cleared cell of a large batch).
  const engine_formula::Sheet::Entry* entry = nullptr;
  bool nothing = false;
  if (!stored) {
    entry = cells_ ? cells_->find_entry(row, col) : nullptr;
    if (entry && entry->content.if_value()) stored = &entry->content;
    nothing = !entry && !spills_;
  }
  const Value* constant = stored ? stored->if_value() : nullptr;
  const bool empty = (stored && stored->is_empty() && (!spills_ || wb_.content(c).is_empty())) || nothing;
  const bool marks = !data_.notes.empty() || !data_.threads.empty() || !data_.hyperlinks.empty();
  if ((constant || empty) && (marks ? unmarked(wb_, c) : !pivot_view(wb_, c))) {
    const StyleId style_id = data_.effective_style(row, col);
    const model_sheet::CellStyle& style = wb_.styles.get(style_id);
    const bool general = !style.number_format || *style.number_format == "General";
    switch (constant ? constant->kind() : ValueKind::Empty) {
      case ValueKind::Empty: {
        // Every code shows nothing for an empty cell.
        static const std::string kNothing;
        write_plain(kNothing, kNothing, CellKind::Empty, style_id, false);
        return;
      }
      case ValueKind::Number: {
        if (!general) break;
        model_sheet::CellText formatted;
        formatted.text = model_sheet::snapshot::content_to_input(*stored);
        formatted.general = true;
        const double number = *constant->if_number();
        if (!engine_formula::numfmt::general_shows(number, formatted.text)) break;
        write_plain(formatted.text, formatted.text, CellKind::Number, style_id, narrow(number, formatted, style, c));
        return;
      }
      case ValueKind::Text: {
        // General shows a text as it is.
        if (!general) break;
        write_plain(model_sheet::snapshot::content_to_input(*stored), *constant->if_text(), CellKind::Text, style_id,
                    false);
        return;
      }
      case ValueKind::Bool:
      case ValueKind::Error:
      case ValueKind::Array: break;
    }
  }
  // A formula whose value is a number or a text shown as General, on a
  // sheet without spills and with nothing marking the cell (the cells a
  // chain's edit recalculates): its texts are written as they come, with
  // no view made, and a formula of a shared program (whose text is plain
  // and never a link's call) is printed straight into its view.
  if (entry && !spills_ && (marks ? unmarked(wb_, c) : !pivot_view(wb_, c))) {
    const engine_formula::CellContent::StoredFormula* formula = entry->content.stored_formula();
    if (formula && entry->value()) {
      // An array value (whose top-left shows) takes the view's road.
      const Value& value = *entry->value();
      const StyleId style_id = data_.effective_style(row, col);
      const model_sheet::CellStyle& style = wb_.styles.get(style_id);
      const auto write_formula = [&](const auto& in) {
        if (const double* number = value.if_number();
            number && (!style.number_format || *style.number_format == "General")) {
          // General as format_cell gives it: no colour, no fill.
          model_sheet::CellText formatted;
          general_text(*number, formatted.text);
          formatted.general = true;
          return write_view_with(w, row, col, in, formatted.text, CellKind::Number, style_id,
                                 narrow(*number, formatted, style, c));
        }
        if (const std::string* text = value.if_text(); text && !style.number_format)
          return write_view_with(w, row, col, in, *text, CellKind::Text, style_id, false);
        return false;
      };
      if (formula->shared()) {
        if (const PrintedInput in(*formula); in.size() <= kPrintedMost && write_formula(in)) return;
      } else {
        const std::string input = model_sheet::snapshot::content_to_input(entry->content);
        if (!is_hyperlink_input(input) && input.size() <= json::detail::ShortText::kMost) {
          if (const json::detail::ShortText in(input); in.plain() && write_formula(in)) return;
        }
      }
    }
  }
  scratch_ = CellView{};
  view_into(scratch_, row, col, stored);
  write_cell_view(w, scratch_);
}

void write_cell_views(codec::json::Writer& w, const CellViewList& views) {
  w.begin_array();
  if (const CellViewTexts& texts = views.texts; texts.taken || !texts.empty()) {
    std::string& out = w.buffer();
    if (texts.taken) {
      texts.taken_at = out.size();
    } else if (texts.joined) {
      out.append(texts.bytes, texts.head);
    } else {
      std::size_t want = out.size() + texts.size();
      for (const CellViewTexts::Item& item : texts.items) want += item.size;
      out.reserve(want);
      for (std::size_t i = 0; i < texts.items.size(); ++i) {
        if (i) out += ',';
        out += texts.text(texts.items[i]);
      }
    }
    w.end_array();
    return;
  }
  // Most views of a long list are short: reserving for them all up front
  // spares the copies of a reply growing by doubling.
  constexpr std::size_t kShortView = 96;
  std::string& out = w.buffer();
  if (const std::size_t want = out.size() + views.size() * kShortView; views.size() > 64 && want > out.capacity())
    out.reserve(std::max(want, out.capacity() * 2));
  for (const CellView& v : views) write_cell_view(w, v);
  w.end_array();
}

void write_cell_view(codec::json::Writer& w, const CellView& v) {
  if (bare(v) && write_short_view(w, v.row, v.col, v.input, v.display, v.kind, v.style, v.narrow)) return;
  json::Codec<CellView>::write(w, v);
}

CellView CalcDocument::cell_view(const CellCoord& c) const { return SheetViews(workbook, c.sheet).view(c.row, c.col); }

}  // namespace calc_core
