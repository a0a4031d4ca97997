// Reference texts as cells hold them: INDIRECT in both notations and in
// value and reference context, the R1C1 converter, and the same text as a
// lookup pattern. Any text must give a value, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/evaluator.h"
#include "engine_formula/functions/lookup/reference.h"
#include "engine_formula/functions/lookup/search.h"
#include "engine_formula/parser/parser.h"

namespace {

using namespace engine_formula;

double fixed_clock() { return 45366.5; }

struct World {
  Engine engine;
  std::vector<Expr> formulas;
  World() {
    for (std::uint32_t r = 0; r < 5; ++r) {
      (void)engine.set_input({SheetId{0}, r, 1}, r % 2 ? "a*b" : std::to_string(r));
    }
    for (const char* f : {"=INDIRECT(A1)", "=INDIRECT(A1,FALSE)", "=ROWS(INDIRECT(A1))",
                          "=SUM(INDIRECT(A1):B2)", "=ROW(INDIRECT(A1,FALSE))",
                          "=MATCH(A1,B1:B5,0)", "=XMATCH(A1,B1:B5,2,-1)"}) {
      auto e = parser::parse(f);
      if (e) formulas.push_back(std::move(*e));
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)world.engine.set_content({SheetId{0}, 0, 0}, CellContent::constant(Value::from_text(text)));
  for (std::uint32_t cell_row : {0u, 4u, 1048575u}) {
    const EvalContext ctx{world.engine, world.engine.registry(), &fixed_clock,
                          CellCoord{SheetId{0}, cell_row, 3}};
    for (const Expr& f : world.formulas) (void)eval::evaluate_formula(f, ctx);
    (void)functions::lookup::indirect::r1c1_to_a1(text, cell_row, 16383);
  }
  (void)functions::lookup::util::Pattern(text).is_match(text);
  (void)functions::lookup::address::quote_sheet(text);
  return 0;
}
