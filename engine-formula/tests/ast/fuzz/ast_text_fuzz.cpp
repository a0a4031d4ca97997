// Fuzz target over formula text pieces: the lexer's spans must be ordered
// and inside the text, every structured reference that reads must write to
// text that reads back to the same reference, and a cell text that parses
// must print to text that parses to the same cell.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine_formula/ast/expr.h"
#include "engine_formula/ast/lexer.h"
#include "engine_formula/ast/struct_ref.h"

using namespace engine_formula;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_tokens(std::string_view text) {
  auto tokens = lexer::tokenize(text);
  if (!tokens) {
    check(tokens.error().position <= text.size());
    return;
  }
  std::size_t last_end = 0;
  for (const Token& t : *tokens) {
    check(t.start >= last_end && t.start < t.end && t.end <= text.size());
    last_end = t.end;
    if (t.kind == TokenKind::Structured) {
      auto ref = StructRef::parse(t.table, t.text, t.start);
      if (!ref) continue;
      for (bool file : {false, true}) {
        StructRef s = *ref;
        s.for_file = file;
        const std::string written = s.to_string();
        const std::size_t open = s.table ? s.table->size() : 0;
        auto back = StructRef::parse(s.table, std::string_view(written).substr(open), 0);
        check(back.has_value());
        back->for_file = file;
        check(*back == s);
      }
    }
  }
}

void check_cell(std::string_view text) {
  auto cell = CellRef::parse(text);
  if (!cell) return;
  auto back = CellRef::parse(cell->to_a1());
  check(back.has_value() && *back == *cell);
  check(!ast::is_valid_name(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_tokens(text);
  check_cell(text);
  (void)ast::sheet_needs_quotes(text);
  return 0;
}
