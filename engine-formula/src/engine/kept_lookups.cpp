// After an edit of one constant, the formulas reading it that run again:
// a table of 100,000 keys read by 10,000 exact lookups runs only those whose
// answer the edit can move, not all 10,000.
#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/context.h"
#include "functions/lookup/kept_answer.h"

namespace engine_formula {

std::optional<std::vector<CellCoord>> Engine::readers_to_run(const EditedConstant& edit) const {
  std::vector<CellCoord> readers = graph_.direct_dependents(edit.cell);
  const Value& now = value(edit.cell);
  const functions::lookup::CellChange change{edit.cell, edit.was, now};
  std::vector<CellCoord> run;
  for (const CellCoord& d : readers) {
    const Sheet* s = sheet(d.sheet);
    const Sheet::Entry* entry = s ? s->find_entry(d.row, d.col) : nullptr;
    const auto* f = entry ? entry->content.if_formula() : nullptr;
    // A formula never computed has no answer to keep.
    if (!f || !entry->value()) {
      run.push_back(d);
      continue;
    }
    const EvalContext ctx{*this, *registry_, clock_, d};
    if (!functions::lookup::keeps_answer(f->expr, ctx, change)) run.push_back(d);
  }
  if (run.size() == readers.size()) return std::nullopt;
  return run;
}

}  // namespace engine_formula
