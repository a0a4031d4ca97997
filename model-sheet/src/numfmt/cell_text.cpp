// The display of a cell value under a number-format code, and the date test
// of a code.
#include "model_sheet/numfmt/numfmt.h"

#include <variant>

#include "engine_formula/numfmt/code.h"

namespace model_sheet::numfmt {
namespace {

namespace ef = engine_formula;

CellText from_formatted(ef::numfmt::Formatted f) {
  CellText out;
  out.text = std::move(f.text);
  out.color = f.color;
  out.fill = std::move(f.fill);
  // fit_number shortens a number too wide for its column only when this flag is set.
  out.general = f.general;
  return out;
}

CellText plain(std::string text) {
  CellText out;
  out.text = std::move(text);
  return out;
}

}  // namespace

// The value's type picks the path: the code shapes numbers, and texts only if it has a text
// section; booleans and errors ignore it.
CellText format_cell(const ef::Value& value, std::optional<std::string_view> code) {
  // An array shows its top-left element; elements are never arrays.
  const ef::Value& v = value.scalar();
  if (const double* x = v.if_number()) {
    auto f = ef::numfmt::format_cell(code.value_or("General"), *x);
    // Without a formatted result the cell shows hashes, and the flag makes fit_number and
    // number_overflows report overflow at any column width.
    if (!f) {
      CellText out = plain("#####");
      out.overflow = true;
      return out;
    }
    CellText out = from_formatted(std::move(*f));
    return out;
  }
  if (const std::string* t = v.if_text()) {
    if (code && ef::numfmt::has_text_section(*code)) {
      CellText out = from_formatted(ef::numfmt::format_cell_text(*t, *code));
      // A general cell may be rendered again from its number in fit_number, and a text has none.
      out.general = false;
      return out;
    }
    return plain(*t);
  }
  if (const bool* b = v.if_bool()) return plain(*b ? "TRUE" : "FALSE");
  if (const ef::ErrorKind* e = v.if_error()) return plain(std::string(ef::error_text(*e)));
  return plain({});
}

// The overflow flag is dropped here, so a number that cannot be formatted comes back as a bare
// "#####".
std::string display_value(const ef::Value& value, std::optional<std::string_view> code) {
  return format_cell(value, code).text;
}

bool is_date_format(std::string_view code) {
  return ef::numfmt::is_date_code(code);
}

}  // namespace model_sheet::numfmt
