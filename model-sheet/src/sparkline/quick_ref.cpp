// The quick reading of plain sparkline reference texts.
#include "sparkline/quick_ref.h"

#include "model_sheet/sparkline/sparkline.h"

namespace model_sheet::sparkline {
namespace {

namespace ef = engine_formula;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One cell "$A$1" from `at`, moving `at` past it.
bool cell(std::string_view t, std::size_t& at, std::uint32_t& row, std::uint32_t& col) {
  // The "$" is skipped and not reported, so "$A$1" and "A1" give the same row and column.
  if (at < t.size() && t[at] == '$') ++at;
  std::uint64_t c = 0;
  std::size_t letters = 0;
  // Letters count as digits 1 to 26 in base 26: "AB" gives 1 * 26 + 2 = 28, stored as column 27.
  // Reading up to four letters lets the check below refuse a fourth instead of leaving it unread.
  while (at < t.size() && t[at] >= 'A' && t[at] <= 'Z' && letters < 4) {
    c = c * 26 + static_cast<std::uint64_t>(t[at] - 'A' + 1);
    ++at, ++letters;
  }
  if (letters == 0 || letters > 3 || c > std::uint64_t{ef::LAST_COL} + 1) return false;
  if (at < t.size() && t[at] == '$') ++at;
  // The first digit must be 1 to 9, which rules out leading zeros and row 0, so r - 1 below cannot
  // wrap around.
  if (at >= t.size() || t[at] < '1' || t[at] > '9') return false;
  std::uint64_t r = 0;
  std::size_t digits = 0;
  // Eight digits at most keep r small. A ninth stays unread at `at`, where quick_ref accepts only
  // ":" or the end of the text and so declines.
  while (at < t.size() && t[at] >= '0' && t[at] <= '9' && digits < 8) {
    r = r * 10 + static_cast<std::uint64_t>(t[at] - '0');
    ++at, ++digits;
  }
  if (r > std::uint64_t{ef::LAST_ROW} + 1) return false;
  row = static_cast<std::uint32_t>(r - 1);
  col = static_cast<std::uint32_t>(c - 1);
  return true;
}

}  // namespace

// The returned qualifier is a view into the caller's characters, so it is valid only while that
// text lives unchanged. Every shape not recognised here gives nullopt, which tells the caller to
// use the parser and does not mean that the reference is bad.
std::optional<QuickRef> quick_ref(std::string_view t) noexcept {
  while (!t.empty() && is_space(t.front())) t.remove_prefix(1);
  while (!t.empty() && is_space(t.back())) t.remove_suffix(1);
  // One "=" is dropped, after the outer white space. White space behind it is not, so "= A1" fails
  // in cell() and is left to the parser.
  if (!t.empty() && t.front() == '=') t.remove_prefix(1);
  QuickRef out;
  std::size_t at = 0;
  if (!t.empty() && t.front() == '\'') {
    // A quoted name: '' stands for one quote.
    std::size_t i = 1;
    // Looks for the closing quote and steps over doubled ones. In 'It''s'!A1 the quotes at 3 and 4
    // are a pair, the one at 6 closes the name, and the cell starts at 8.
    for (;; ++i) {
      if (i >= t.size()) return std::nullopt;
      if (static_cast<unsigned char>(t[i]) >= 0x80) return std::nullopt;
      if (t[i] != '\'') continue;
      if (i + 1 < t.size() && t[i + 1] == '\'') {
        ++i;
        continue;
      }
      break;
    }
    if (i + 1 >= t.size() || t[i + 1] != '!') return std::nullopt;
    // The qualifier keeps its outer quotes and doubled inner ones, so that lookup() can append
    // "!A1" and hand it to the parser unchanged.
    out.qualifier = t.substr(0, i + 1);
    at = i + 2;
  } else if (const std::size_t bang = t.find('!'); bang != std::string_view::npos) {
    // An unquoted name may hold only ASCII letters, digits and "_", with no digit first. A text
    // such as "Sheet1:Sheet3!A1" stops at its ":" and goes to the parser.
    for (std::size_t i = 0; i < bang; ++i) {
      const char c = t[i];
      const bool word = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
      if (!word) return std::nullopt;
    }
    if (bang == 0) return std::nullopt;
    out.qualifier = t.substr(0, bang);
    at = bang + 1;
  }
  std::uint32_t r0 = 0, c0 = 0;
  if (!cell(t, at, r0, c0)) return std::nullopt;
  // Without a second cell both corners are the same, which gives a rectangle of one cell.
  std::uint32_t r1 = r0, c1 = c0;
  if (at < t.size() && t[at] == ':') {
    ++at;
    if (!cell(t, at, r1, c1)) return std::nullopt;
  }
  // Anything left over, as in "A1:B2:C3", declines the whole text.
  if (at != t.size()) return std::nullopt;
  // Corners may be written in any order: "B9:A2" gives {1, 0, 8, 1}.
  out.rect = {std::min(r0, r1), std::min(c0, c1), std::max(r0, r1), std::max(c0, c1)};
  return out;
}

// Answers, including those with `known` false, are kept as long as the object lives. An object
// must therefore not be used across a change to the workbook's sheets; its users here make a new
// one for each call.
QualifierSheets::Answer QualifierSheets::lookup(std::string_view qualifier) {
  const auto found = seen_.find(std::string(qualifier));
  if (found != seen_.end()) return found->second;
  Answer answer;
  const std::optional<ef::Expr> e = parse_ref(std::string(qualifier) + "!A1");
  const ef::Reference* ref = e ? e->as<ef::Expr::Reference>() : nullptr;
  // Only a reference to one cell with a sheet and no `sheet_end` counts as known. The sheet id may
  // still be empty, when the engine has no sheet of that name.
  if (ref && ref->sheet && !ref->sheet_end && std::holds_alternative<ef::RangeKind::Cell>(ref->kind.shape)) {
    answer.known = true;
    answer.sheet = engine_.sheet_id(*ref->sheet);
    std::string shown = e->to_string();
    shown.erase(0, shown.find_first_not_of('='));
    // Compares the parser's own print with the text that went in. A qualifier that prints
    // differently, for instance with its quotes dropped, must not be copied through by
    // quick_insert.
    answer.canonical = shown == std::string(qualifier) + "!A1";
  }
  seen_.emplace(std::string(qualifier), answer);
  return answer;
}

// `ref` must be quick_ref's reading of this same `text`, because the size of its qualifier is used
// as an offset into it. The caller must also have checked that the reference points to the edited
// sheet.
std::optional<std::string> quick_insert(std::string_view text, const QuickRef& ref, bool canonical_qualifier,
                                        const ef::CellShift& shift) {
  if (shift.band || !shift.op.is_insert() || (!ref.qualifier.empty() && !canonical_qualifier)) return std::nullopt;
  // quick_ref strips these characters before it reads. Refusing them here keeps its offsets valid
  // for `text` and avoids copying out what the parser would not print.
  if (text.empty() || text.front() == '=' || is_space(text.front()) || is_space(text.back())) return std::nullopt;
  const bool rows = shift.op.is_row_kind();
  const std::uint64_t at = shift.op.at, n = shift.op.count, last = rows ? ef::LAST_ROW : ef::LAST_COL;
  std::size_t pos = ref.qualifier.empty() ? 0 : ref.qualifier.size() + 1;
  std::string out(text.substr(0, pos));
  std::uint32_t seen[2][2] = {};
  for (int part = 0; part < 2; ++part) {
    if (part == 1) {
      if (pos >= text.size()) break;
      out += ':';
      // The skipped character is the ":" that quick_ref has already matched.
      ++pos;
    }
    std::uint32_t row = 0, col = 0;
    std::size_t end = pos;
    if (!cell(text, end, row, col)) return std::nullopt;
    seen[part][0] = row, seen[part][1] = col;
    const std::uint64_t moved = rows ? row : col;
    // Positions count from zero. Inserting 2 rows at 3 turns A3:A4 (rows 2 and 3) into A3:A6: row
    // 2 stays and row 3 becomes 5, so a range around the insertion grows.
    const std::uint64_t to = moved >= at ? moved + n : moved;
    if (to > last) return std::nullopt;
    // Letters, then digits, each after an optional "$".
    std::size_t i = pos;
    if (text[i] == '$') out += text[i++];
    const std::size_t letters = i;
    while (i < end && text[i] >= 'A' && text[i] <= 'Z') ++i;
    // Only the part on the edited axis is written anew. The other part and both "$" signs are
    // copied from the text.
    if (rows) {
      out.append(text.substr(letters, i - letters));
    } else {
      out += ef::ast::col_to_letters(static_cast<std::uint32_t>(to));
    }
    if (text[i] == '$') out += text[i++];
    if (rows) {
      out += std::to_string(to + 1);
    } else {
      out.append(text.substr(i, end - i));
    }
    pos = end;
  }
  if (pos != text.size()) return std::nullopt;
  // The parser prints a rectangle as written only with its corners in order
  // and two different corners.
  const bool area = text.find(':', ref.qualifier.empty() ? 0 : ref.qualifier.size() + 1) != std::string_view::npos;
  // The corners are tested before the move. An insertion never swaps them, since a later line
  // moves at least as far as an earlier one. "A1:$A$1" is refused because both corners are one
  // cell.
  if (area && (seen[0][0] > seen[1][0] || seen[0][1] > seen[1][1] ||
               (seen[0][0] == seen[1][0] && seen[0][1] == seen[1][1])))
    return std::nullopt;
  return out;
}

}  // namespace model_sheet::sparkline
