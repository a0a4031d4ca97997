// Duplicate keys and the line views of outline states.
#include "calc_core/tools/datatools.h"

#include <cstdint>
#include <cstring>

#include "engine_formula/value/digits.h"
#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"

namespace calc_core::datatools {

using engine_formula::Value;

std::string dup_key(const Value& value) {
  const Value& v = value.scalar();
  if (const double* x = v.if_number()) {
    // Shortest digits in positional form; both zeros read "0".
    return "n:" + engine_formula::value::positional_text(engine_formula::value::shortest_digits(*x == 0 ? 0.0 : *x));
  }
  if (const std::string* t = v.if_text()) return "t:" + engine_formula::value::to_lower_full(*t);
  if (const bool* b = v.if_bool()) return *b ? "b:true" : "b:false";
  if (const engine_formula::ErrorKind* e = v.if_error()) return "x:" + std::string(engine_formula::error_text(*e));
  return "e:";
}

void append_key(std::string& row_key, const Value& value) {
  // A form of its own, not the dup_key text: each key is a tag and a fixed
  // width or length-prefixed payload, equal exactly when the dup_key texts
  // are (a number's shortest digits name its bits; both zeros read "0"),
  // and built without printing a number or allocating (a million rows).
  const Value& v = value.scalar();
  if (const double* x = v.if_number()) {
    const double n = *x == 0 ? 0.0 : *x;
    char bytes[1 + sizeof n];
    bytes[0] = 'n';
    std::memcpy(bytes + 1, &n, sizeof n);
    row_key.append(bytes, sizeof bytes);
  } else if (const std::string* t = v.if_text()) {
    const std::size_t at = row_key.size();
    row_key.append(1 + sizeof(std::uint32_t), 't');
    bool ascii = true;
    for (char ch : *t) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    if (ascii) {
      for (char ch : *t) row_key.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    } else {
      row_key += engine_formula::value::to_lower_full(*t);
    }
    const auto size = static_cast<std::uint32_t>(row_key.size() - at - 1 - sizeof(std::uint32_t));
    std::memcpy(row_key.data() + at + 1, &size, sizeof size);
  } else if (const bool* b = v.if_bool()) {
    row_key += *b ? "b1" : "b0";
  } else if (const engine_formula::ErrorKind* e = v.if_error()) {
    row_key += 'x';
    row_key += static_cast<char>(static_cast<unsigned char>(*e));
  } else {
    row_key += 'e';
  }
}

std::vector<ColView> col_views(const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                               std::span<const std::pair<std::uint32_t, model_sheet::OutlineState>> states) {
  std::vector<ColView> out;
  out.reserve(states.size());
  for (const auto& [col, s] : states) {
    const model_sheet::ColInfo info = wb.col_info(sheet, col);
    out.push_back(ColView{col, info.width, s.hidden, info.style, s.level, s.collapsed});
  }
  return out;
}

std::vector<RowView> row_views(const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                               std::span<const std::pair<std::uint32_t, model_sheet::OutlineState>> states) {
  std::vector<RowView> out;
  out.reserve(states.size());
  for (const auto& [row, s] : states) {
    const model_sheet::RowInfo info = wb.row_info(sheet, row);
    out.push_back(RowView{row, info.height, s.hidden, info.style, info.filtered && s.hidden, s.level, s.collapsed});
  }
  return out;
}

}  // namespace calc_core::datatools
