// A1 names of cells and ranges without sheets.
#include "fmt_xlsx/a1.h"

#include <algorithm>

#include "engine_formula/ast/expr.h"

namespace fmt_xlsx::a1 {

namespace {

constexpr std::uint32_t kMaxCol = 16383;
constexpr std::uint32_t kMaxRow = 1048575;

bool is_letter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::pair<std::uint32_t, std::uint32_t>> parse_cell(std::string_view text) {
  std::size_t i = 0;
  std::uint32_t col = 0;
  while (i < text.size() && is_letter(text[i])) {
    const auto v = static_cast<std::uint32_t>((text[i] | 0x20) - 'a' + 1);
    col = col * 26 + v;
    if (col > kMaxCol + 1) return std::nullopt;  // past XFD: no longer run can come back
    ++i;
  }
  if (i == 0 || i == text.size()) return std::nullopt;
  // The row in the same pass: every cell of a sheet comes through here.
  std::uint32_t row = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return std::nullopt;
    row = row * 10 + static_cast<std::uint32_t>(text[i] - '0');
    if (row > kMaxRow + 1) return std::nullopt;  // past the last row: no longer run comes back
  }
  if (row == 0) return std::nullopt;
  return std::pair{row - 1, col - 1};
}

std::optional<CellRect> parse_range(std::string_view text) {
  std::string t(text);
  std::erase(t, '$');
  const std::size_t colon = t.find(':');
  const std::string_view all = t;
  const std::string_view first = colon == std::string::npos ? all : all.substr(0, colon);
  const std::string_view second = colon == std::string::npos ? all : all.substr(colon + 1);
  auto a = parse_cell(first);
  auto b = parse_cell(second);
  if (!a || !b) return std::nullopt;
  return CellRect{std::min(a->first, b->first), std::min(a->second, b->second), std::max(a->first, b->first),
                  std::max(a->second, b->second)};
}

std::string cell_name(std::uint32_t row, std::uint32_t col) {
  std::string out;
  engine_formula::ast::append_col_letters(out, col);
  out += std::to_string(static_cast<std::uint64_t>(row) + 1);
  return out;
}

std::string range_name(std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  if (r0 == r1 && c0 == c1) return cell_name(r0, c0);
  return cell_name(r0, c0) + ":" + cell_name(r1, c1);
}

}  // namespace fmt_xlsx::a1
