// After an edit of one constant, the formulas reading it that run again:
// a table of 100,000 keys read by 10,000 exact lookups runs only those whose
// answer the edit can move, not all 10,000. What each reader is (and the
// lookup value it reads) is kept between edits, so an edit costs a walk of
// its readers' notes in cell order.
#include "engine/kept_lookups.h"

#include <algorithm>

#include "engine_formula/engine/engine.h"
#include "engine_formula/eval/context.h"

namespace engine_formula {

namespace engine {

void LookupNotes::forget(const CellCoord& cell) noexcept {
  const auto it = std::lower_bound(notes.begin(), notes.end(), cell,
                                   [](const LookupNote& n, const CellCoord& c) { return n.cell < c; });
  if (it != notes.end() && it->cell == cell) it->stale = true;
}

void note_registration(std::unique_ptr<LookupNotes>& notes, const CellCoord& cell,
                       const Expr* formula) {
  const bool lookup = formula && functions::lookup::KeptAnswers::names_a_lookup(*formula);
  if (lookup && !notes) notes = std::make_unique<LookupNotes>();
  if (!notes) return;
  notes->forget(cell);
  if (lookup) {
    notes->lookups.insert(cell);
  } else if (!notes->lookups.empty()) {
    notes->lookups.erase(cell);
  }
}

}  // namespace engine

std::optional<std::vector<CellCoord>> Engine::readers_to_run(const EditedConstant& edit) const {
  // No formula names a lookup: every reader runs.
  if (!lookup_notes_ || lookup_notes_->lookups.empty()) return std::nullopt;
  const std::vector<CellCoord> readers = graph_.direct_dependents(edit.cell);
  if (readers.empty()) return std::nullopt;
  engine::LookupNotes& kept = *lookup_notes_;
  if (kept.base_stamp != base_stamp_ || kept.notes.size() + readers.size() > kept.kMaxNotes) {
    kept.notes.clear();
    kept.base_stamp = base_stamp_;
  }
  const Value& now = value(edit.cell);
  const functions::lookup::CellChange change{edit.cell, edit.was, now};
  const functions::lookup::KeptAnswers answers(*registry_);

  // Makes the note of a reader; none for a formula never computed, which
  // has no answer to keep.
  auto make = [&](const CellCoord& d, engine::LookupNote& note) {
    note = engine::LookupNote{};
    note.cell = d;
    const Sheet* s = sheet(d.sheet);
    const Sheet::Entry* entry = s ? s->find_entry(d.row, d.col) : nullptr;
    const auto* f = entry ? entry->content.stored_formula() : nullptr;
    if (!f || !entry->value()) return false;
    // A formula kept as evaluable steps is no lookup: its tree is not walked.
    if (!f->known_steps().empty()) return true;
    if (std::optional<functions::lookup::ExactLookup> l =
            answers.shape_of(f->formula().expr, EvalContext{*this, *registry_, clock_, d})) {
      note.kept = std::make_unique<engine::KeptLookup>(engine::KeptLookup{std::move(*l), {}, {}});
    }
    return true;
  };
  auto keeps = [&](engine::LookupNote& note) {
    if (!note.kept) return false;
    engine::KeptLookup& k = *note.kept;
    const functions::lookup::ExactLookup& l = k.lookup;
    const Value* raw = &l.literal;
    if (l.needle_cell) {
      const CellCoord& n = *l.needle_cell;
      const std::optional<std::uint64_t> stamp = column_stamp(n.sheet, n.col);
      if (!stamp || stamp != k.needle_stamp) {
        k.needle = value(n);
        k.needle_stamp = stamp;
      }
      raw = &k.needle;
    }
    return functions::lookup::KeptAnswers::keeps(l, *raw, note.cell, *this, change);
  };

  std::vector<CellCoord> run;
  std::vector<engine::LookupNote> fresh;
  if (kept.notes.empty()) fresh.reserve(readers.size());
  auto at = kept.notes.begin();
  for (const CellCoord& d : readers) {
    while (at != kept.notes.end() && at->cell < d) ++at;
    engine::LookupNote* note = nullptr;
    if (at != kept.notes.end() && at->cell == d) {
      if (at->stale && !make(d, *at)) at->stale = true;
      if (!at->stale) note = &*at;
    } else {
      engine::LookupNote made;
      if (make(d, made)) note = &fresh.emplace_back(std::move(made));
    }
    if (!note || !keeps(*note)) run.push_back(d);
  }
  if (!fresh.empty()) {
    const auto middle = static_cast<std::ptrdiff_t>(kept.notes.size());
    kept.notes.insert(kept.notes.end(), std::make_move_iterator(fresh.begin()),
                      std::make_move_iterator(fresh.end()));
    std::inplace_merge(kept.notes.begin(), kept.notes.begin() + middle, kept.notes.end(),
                       [](const engine::LookupNote& a, const engine::LookupNote& b) {
                         return a.cell < b.cell;
                       });
  }
  if (run.size() == readers.size()) return std::nullopt;
  return run;
}

}  // namespace engine_formula
