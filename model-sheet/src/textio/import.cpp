// Records written into a sheet, and a sheet written out as CSV text.
#include "model_sheet/textio/textio.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "codec/utf8.h"
#include "engine_formula/engine/input.h"
#include "engine_formula/engine/sheet.h"
#include "engine_formula/numfmt/code.h"
#include "engine_formula/numfmt/format.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

namespace {
// The most bytes a CSV export may take; the grid's separators alone can
// pass any memory (one cell in A1 and one in XFD1048576).
constexpr std::uint64_t kMaxCsvBytes = std::uint64_t{1} << 30;
// The number of a plain number text ("-12", "1234.5"; no sign but a leading
// minus, no exponent, no separators), which typed input would read to the
// same number with no format in a General cell: such cells skip the
// typed-input rules.
std::optional<double> plain_number(std::string_view t) {
  std::size_t i = t.starts_with('-') ? 1 : 0;
  const std::size_t digits = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == digits || i - digits > 15) return std::nullopt;
  if (i < t.size()) {
    if (t[i] != '.') return std::nullopt;
    const std::size_t frac = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == frac || i != t.size() || i - digits > 16) return std::nullopt;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace

// Records that fall below the sheet's last row and fields past its last
// column are left out and counted, so a file too large for a sheet still
// opens with what fits; a field longer than a cell can hold is cut.
std::expected<textio::ImportReport, Error> Workbook::import_records(SheetId sheet, std::uint32_t row,
                                                                   std::uint32_t col, const textio::Records& records,
                                                                   const textio::TextImportOptions& given,
                                                                   std::vector<CellCoord>* cells) {
  textio::ImportReport report;
  // Each general column of dates is read in the one day-month order its
  // fields allow.
  textio::SettledFormats settled = textio::settle_date_orders(records, given);
  report.date_conflicts = std::move(settled.conflicts);
  const textio::TextImportOptions options = textio::with_formats(given, settled);
  CellStyle date_style;
  date_style.number_format = "m/d/yyyy";
  const StyleId date_id = intern_style(date_style);
  // A field gains the number format typing it would give ("7%", "$5",
  // "13:30"); the styles so made, by the style they change and the format.
  std::map<std::pair<StyleId, std::string_view>, StyleId> typed_styles;
  auto typed_style = [&](const CellCoord& at, std::string_view format) {
    const StyleId base = style_id(at);
    auto [it, fresh] = typed_styles.try_emplace({base, format}, StyleId{0});
    if (fresh) {
      CellStyle formatted = style(at);
      formatted.number_format = std::string(format);
      it->second = intern_style(formatted);
    }
    return it->second;
  };

  // Room for the cells once, not grown as they come.
  engine.reserve_load(sheet, std::min<std::size_t>(records.fields(), std::size_t{1} << 28), 0);
  textio::Records::Reader reader = records.reader();
  std::vector<std::string_view> fields;
  std::vector<textio::PlanEntry> plan;
  // The index slot that the write of a cell two records down probes first
  // is fetched ahead, as a file's loading does: on a large sheet that probe
  // misses the cache for nearly every cell.
  const engine_formula::Sheet* cells_ahead = engine.sheet(sheet);
  std::uint64_t r = 0;
  for (; reader.next(fields); ++r) {
    if (std::uint64_t{row} + r > LAST_ROW) {
      ++report.rows_left_out;
      continue;
    }
    for (std::string_view& f : fields) {
      const std::string_view cut = textio::cut_field(f, textio::kMaxFieldChars);
      if (cut.size() != f.size()) ++report.fields_cut;
      f = cut;
    }
    plan.clear();
    textio::plan_record(fields, 0, options, plan);
    std::uint64_t past = 0;
    for (textio::PlanEntry& e : plan) {
      const std::uint64_t c = std::uint64_t{col} + e.col;
      if (c > LAST_COL) {
        ++past;
        continue;
      }
      const CellCoord at{sheet, static_cast<std::uint32_t>(row + r), static_cast<std::uint32_t>(c)};
      if (cells_ahead && at.row <= LAST_ROW - 2) cells_ahead->prefetch_entry(at.row + 2, at.col);
      if (std::holds_alternative<textio::imported::Blank>(e.value)) {
        if (auto done = clear(at); !done) return std::unexpected(std::move(done.error()));
      } else if (const auto* date = std::get_if<textio::imported::Serial>(&e.value);
                 date && !textio::imported::is_text_cell(style(at).number_format)) {
        if (auto done = set_content(at, CellContent::constant(engine_formula::Value::number(date->serial))); !done)
          return std::unexpected(std::move(done.error()));
        if (auto styled = set_style(at, date_id); !styled) return std::unexpected(std::move(styled.error()));
      } else {
        // Only a General cell takes a plain number as it is: a text-formatted
        // one keeps what was typed as text, a date field too.
        const std::optional<std::string>& code = style(at).number_format;
        const auto* input = std::get_if<textio::imported::Input>(&e.value);
        const std::string& text = input ? input->typed_for(code) : date->field;
        const bool general = input && engine_formula::engine::is_general_code(code);
        if (const auto n = general ? plain_number(input->text) : std::nullopt) {
          if (auto done = set_content(at, CellContent::constant(engine_formula::Value::number(*n))); !done)
            return std::unexpected(std::move(done.error()));
        } else {
          const auto typed = engine_formula::engine::typed_constant(text, code);
          if (auto done = set_input(at, typed.input); !done) return std::unexpected(std::move(done.error()));
          if (typed.number_format)
            if (auto styled = set_style(at, typed_style(at, *typed.number_format)); !styled)
              return std::unexpected(std::move(styled.error()));
        }
      }
      ++report.written;
      if (cells) cells->push_back(at);
    }
    report.cols_left_out = std::max(report.cols_left_out, past);
  }
  return report;
}

namespace {

// How a style's number format shows the two commonest values, worked out
// once a style rather than once a cell: a number under General as its
// General text, a text under a code without a text section as itself.
struct ShownAs {
  bool known = false;
  bool general_number = false;
  bool text_as_is = false;
};

ShownAs shown_as(const CellStyle& style) {
  ShownAs out{.known = true};
  if (!style.number_format) {
    out.general_number = out.text_as_is = true;
    return out;
  }
  out.general_number = engine_formula::numfmt::formats_as_general(*style.number_format);
  out.text_as_is = !engine_formula::numfmt::has_text_section(*style.number_format);
  return out;
}

}  // namespace

std::expected<std::string, Error> Workbook::to_csv(SheetId sheet, const textio::CsvOptions& options) const {
  std::string out;
  if (options.bom) out = "\xEF\xBB\xBF";
  const std::optional<UsedRange> used = used_range(sheet);
  if (!used) return out;
  std::string separator;
  codec::utf8::append(separator, options.separator);
  const std::uint64_t rows = std::uint64_t{used->last_row} + 1, cols = std::uint64_t{used->last_col} + 1;
  if (rows * ((cols - 1) * separator.size() + 2) > kMaxCsvBytes) return std::unexpected(Error::of(Error::Kind::RangeTooLarge));
  // Room for the stored cells at a dozen bytes each, so that a long text is
  // not copied at each doubling; room not written costs no memory.
  const engine_formula::Sheet* stored = engine.sheet(sheet);
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
      kMaxCsvBytes / 4, rows * ((cols - 1) * separator.size() + 2) + (stored ? stored->stored_count() * 12 : 0))));
  const bool one_byte = separator.size() == 1;
  // The entries are read in the order they were stored, which for a sheet
  // filled row by row (an opened text, a paste, a loaded file) is the order
  // they are written out: each cell met in turn is its entry, with no look
  // up by key, whose index slots lie all over memory. A cell met out of
  // that order (and a spilled one, which has no entry) is looked up, the
  // index slot of the cell two rows down fetched ahead as loading does.
  using Entries = engine_formula::Sheet::ContentMap;
  Entries::const_iterator next{}, last{};
  if (stored) {
    next = stored->contents().begin();
    last = stored->contents().end();
  }
  static const engine_formula::Value kEmpty;
  std::vector<ShownAs> shown(styles.len());
  // A row's styles taken at once, as style_id takes a cell's; the columns'
  // line styles once for the sheet.
  const SheetData& data = sheet_data(sheet);
  const std::vector<std::optional<StyleId>> col_lines = data.col_line_styles(used->last_col);
  std::vector<StyleId> row_styles(cols);
  for (std::uint32_t r = 0; r <= used->last_row; ++r) {
    data.row_styles(r, col_lines, row_styles);
    for (std::uint32_t c = 0; c <= used->last_col; ++c) {
      if (c && one_byte) {
        out.push_back(separator.front());
      } else if (c) {
        out += separator;
      }
      const std::uint64_t key = engine_formula::engine::cell_key(r, c);
      while (next != last && next->key() < key) ++next;
      const engine_formula::Value* held = nullptr;
      if (next != last && next->key() == key) {
        held = next->second.shown();
        if (!held) held = &kEmpty;
        ++next;
      } else {
        if (stored && r + 2 <= used->last_row) stored->prefetch_entry(r + 2, c);
        held = &engine.value(CellCoord{sheet, r, c});
      }
      if (held->is_empty()) continue;
      // An array shows its top-left element, as display_text reads it.
      const engine_formula::Value& v = held->scalar();
      const CellCoord at{sheet, r, c};
      const StyleId id = row_styles[c];
      ShownAs* as = id < shown.size() ? &shown[id] : nullptr;
      if (as && !as->known) *as = shown_as(styles.get(id));
      if (const double* x = v.if_number(); x && as && as->general_number) {
        textio::csv_field(engine_formula::numfmt::general(*x), options, out);
      } else if (const std::string* t = v.if_text(); t && as && as->text_as_is) {
        textio::csv_field(*t, options, out);
      } else {
        textio::csv_field(display_text(at, v), options, out);
      }
      if (out.size() > kMaxCsvBytes) return std::unexpected(Error::of(Error::Kind::RangeTooLarge));
    }
    out += "\r\n";
  }
  return out;
}

namespace textio {

void csv_field(std::string_view text, const CsvOptions& options, std::string& out) {
  bool quote = options.quote_all || text.starts_with(' ') || text.ends_with(' ');
  if (!quote) {
    if (options.separator < 0x80) {
      // One pass for the quote, the line breaks and the separator.
      const char sep = static_cast<char>(options.separator);
      for (const char c : text) {
        if (c == '"' || c == '\n' || c == '\r' || c == sep) {
          quote = true;
          break;
        }
      }
    } else if (text.find_first_of("\"\n\r") != std::string_view::npos) {
      quote = true;
    } else {
      std::string sep;
      codec::utf8::append(sep, options.separator);
      quote = text.find(sep) != std::string_view::npos;
    }
  }
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string csv_field(std::string_view text, const CsvOptions& options) {
  std::string out;
  csv_field(text, options, out);
  return out;
}

}  // namespace textio

}  // namespace model_sheet
