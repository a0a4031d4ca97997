// Typed text to cell content, the change test of recalculation, the
// function-flag walks and the sheets of a 3-D span.
#include "engine_formula/engine/input.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "engine_formula/engine/sheet.h"
#include "engine_formula/functions/registry.h"
#include "engine_formula/numfmt/entry.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"

namespace engine_formula::engine {

// Decides what typed text becomes in a cell and answers what formulas read or use. parse_input
// tries its readings in a fixed order and the first that fits wins, so plain text is what is left
// when none did. typed_constant adjusts a typed text to the cell's number format before it is
// stored, asking parse_input what the text would become. plain_formula_input is a shorter way for
// simple formulas, kept as shared steps instead of a tree; step_precedents lists the cells such
// steps read. The remaining functions walk a formula's tree or list the sheets between two sheet
// names.
std::expected<CellContent, ParseError> parse_input(std::string_view text) {
  if (text.empty()) return CellContent::empty();
  // The quote is dropped and the rest is read no further: '12 gives the text 12, and '=A1 gives
  // text, not a formula. A quote alone gives an empty text, which is not the same as an empty
  // cell.
  if (text.front() == '\'') return CellContent::constant(Value::from_text(std::string(text.substr(1))));
  if (text.front() == '=') {
    // The spans of the tree are not kept: parsing without them saves a
    // second tree per formula.
    auto parsed = parser::parse(text);
    // The one way to fail: text without a leading = always ends as some constant.
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    return CellContent::parsed_formula(std::string(text), std::move(*parsed));
  }
  if (text.size() == 4 && value::ascii_ieq(text, "true")) {
    return CellContent::constant(Value::from_bool(true));
  }
  if (text.size() == 5 && value::ascii_ieq(text, "false")) {
    return CellContent::constant(Value::from_bool(false));
  }
  if (auto kind = error_kind_of(text)) return CellContent::constant(Value::from_error(*kind));
  // " 12" stays the text it was typed as.
  if (value::trim_unicode(text).size() != text.size()) {
    return CellContent::constant(Value::from_text(std::string(text)));
  }
  if (auto n = value::parse_number_text(text)) return CellContent::constant(Value::number(*n));
  // Reached only by text that is no plain number. Just the value is taken here; the format that
  // came with it is picked up by typed_constant.
  if (auto r = entry::recognize(text)) return CellContent::constant(Value::number(r->value));
  return CellContent::constant(Value::from_text(std::string(text)));
}

bool is_general_code(const std::optional<std::string>& code) noexcept {
  return !code || (code->size() == 7 && value::ascii_ieq(*code, "general"));
}

// Gives the input to store and, where the typed form suggests one, a number format. Empty, quoted
// and formula text comes back unchanged and without a format.
TypedConstant typed_constant(std::string_view text, const std::optional<std::string>& code) {
  TypedConstant out{std::string(text), std::nullopt};
  if (text.empty() || text.front() == '\'' || text.front() == '=') return out;
  if (code && *code == "@") {
    // A text cell keeps the typed characters as text.
    auto content = parse_input(text);
    const Value* v = content ? content->if_value() : nullptr;
    // The quote is added only where parse_input would make something other than text: 12 becomes
    // '12, while abc is text already and stays as typed.
    if (!(v && v->is_text())) out.input.insert(out.input.begin(), '\'');
    return out;
  }
  // A cell that has a format of its own keeps it; only a missing or General code gives way to the
  // recognized one.
  if (is_general_code(code))
    if (auto r = entry::recognize(text); r && r->format) out.number_format = r->format;
  return out;
}

// None does not mean the text is wrong, only that it has to be read the general way: =(A1)+1 is a
// valid formula and still gets none.
std::optional<CellContent> plain_formula_input(std::string_view text, std::uint32_t row,
                                               std::uint32_t col, eval::ProgramTable& programs) {
  eval::StepRoom room;
  // Only a text the program gives back is not stored: "=a1+1", "=A1+1.0"
  // or "=(A1)+1" keep their own text.
  bool as_printed = false;
  const std::size_t count = parser::parse_plain_steps(text, room.steps, &as_printed);
  if (count == 0 || !as_printed || row >= MAX_ROWS || col >= MAX_COLS) return std::nullopt;
  const std::span<eval::SimpleStep> own(room.steps, count);
  // Rewritten in place, and before intern, so that the table compares steps relative to their
  // cell: =A1+1 in B1 and =A2+1 in B2 can then share one program.
  eval::relative_steps(own, row, col, own.data());
  // The count intern hands out goes to the formula, or back when the
  // formula cannot be made (out of memory).
  const eval::SharedProgram* program = programs.intern(own);
  try {
    return CellContent::adopt_shared_formula(*program, row, col);
  } catch (...) {
    program->release();
    throw;
  }
}

// Replaces `out` with the cells read, in the order first met and each once: =A1+B1+A1 gives A1,
// B1. The steps are relative, so the row and column in `at` turn them back into real cells.
void step_precedents(const eval::StepsAt& at, SheetId sheet, std::vector<CellCoord>& out) {
  out.clear();
  for (const eval::SimpleStep& s : at.steps) {
    if (s.kind != eval::SimpleStep::Kind::Cell) continue;
    const CellCoord c{sheet, s.row_at(at.row), s.col_at(at.col)};
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
  }
}

void step_precedents(const eval::StepsAt& at, SheetId sheet, std::vector<Precedent>& out) {
  std::vector<CellCoord> cells;
  step_precedents(at, sheet, cells);
  out.clear();
  for (const CellCoord& c : cells) out.push_back(Precedent{Precedent::Cell{c}});
}

namespace {

template <class Flag>
bool any_call_with(const Expr& formula, const FunctionRegistry& registry, Flag flag) {
  bool found = false;
  ast::for_each_node(formula, [&](const Expr& e) {
    // The walk is not stopped from here; once a call is found, the nodes left cost only this test.
    if (found) return;
    if (const auto* call = e.as<Expr::Call>()) {
      const Function* f = registry.get(call->name);
      // A name the registry does not know has no flags and counts as a no.
      if (f && flag(*f)) found = true;
    }
  });
  return found;
}

}  // namespace

// Judged from the tree alone: a volatile call in a branch of IF that is not taken counts too.
bool is_volatile(const Expr& formula, const FunctionRegistry& registry) {
  return any_call_with(formula, registry, [](const Function& f) { return f.is_volatile(); });
}

bool reads_row_visibility(const Expr& formula, const FunctionRegistry& registry) {
  return any_call_with(formula, registry,
                       [](const Function& f) { return f.reads_row_visibility(); });
}

// Structured references count as names here, and a name counts whether or not it is defined.
bool uses_names(const Expr& formula) {
  bool found = false;
  ast::for_each_node(formula, [&](const Expr& e) {
    if (e.is<Expr::Name>() || e.is<Expr::SheetName>() || e.is<Expr::StructuredRef>()) found = true;
  });
  return found;
}

namespace {

// span_names for the sheets of another workbook: they stand in no tab order,
// and each workbook's sheets were added together, in that workbook's order.
std::optional<std::vector<std::string>> external_span_names(std::span<const Sheet> sheets, std::string_view first,
                                                            std::string_view last) {
  const std::size_t book_end = first.starts_with('[') ? first.find(']') : std::string_view::npos;
  if (book_end == std::string_view::npos) return std::nullopt;
  const std::string_view book = first.substr(0, book_end + 1);
  // The last sheet may come with or without the book: for "[1]Jan" and "Mar" the book is "[1]" and
  // the full last name "[1]Mar".
  const std::string last_full = last.starts_with(book) ? std::string(last) : std::string(book) + std::string(last);
  const auto id_of = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      if (sheets[i].external && value::name_eq(sheets[i].name, name)) return i;
    }
    return std::nullopt;
  };
  const auto a = id_of(first);
  const auto b = id_of(last_full);
  if (!a || !b) return std::nullopt;
  std::vector<std::string> names;
  for (std::size_t i = std::min(*a, *b); i <= std::max(*a, *b); ++i) {
    // Sheets of other books may lie between the two ends and are passed over. A name shorter than
    // the book prefix is simply compared whole.
    if (sheets[i].external && value::name_eq(std::string_view(sheets[i].name).substr(0, book.size()), book))
      names.push_back(sheets[i].name);
  }
  return names;
}

}  // namespace

std::optional<std::vector<std::string>> span_names(std::span<const Sheet> sheets,
                                                   std::span<const SheetId> sheet_order,
                                                   std::string_view first, std::string_view last) {
  auto position_of = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      // Removed sheets are skipped, so a live sheet that took over the name is found.
      if (sheets[i].removed || !value::name_eq(sheets[i].name, name)) continue;
      for (std::size_t p = 0; p < sheet_order.size(); ++p) {
        if (sheet_order[p].id == i) return p;
      }
      // The first live sheet of that name decides. Without a place in the tab order, as for
      // external sheets, it has no position.
      return std::nullopt;
    }
    return std::nullopt;
  };
  const auto a = position_of(first);
  const auto b = position_of(last);
  if (!a || !b) return external_span_names(sheets, first, last);
  std::vector<std::string> names;
  // The ends may come in either order and both are included: with tabs Jan, Feb, Mar, the span
  // Mar:Jan gives Jan, Feb, Mar.
  for (std::size_t p = std::min(*a, *b); p <= std::max(*a, *b); ++p) {
    const std::uint32_t id = sheet_order[p].id;
    if (id < sheets.size()) names.push_back(sheets[id].name);
  }
  return names;
}

}  // namespace engine_formula::engine
