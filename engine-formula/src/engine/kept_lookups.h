// What the engine keeps of the formulas that read an edited constant, so
// that the next edit of the same table asks each of them without walking
// its tree: whether it is an exact lookup, with its references resolved,
// and the lookup value it last read with the stamp of that value's column.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "functions/lookup/kept_answer.h"

namespace engine_formula::engine {

// What is kept of a reader that is an exact lookup.
struct KeptLookup {
  functions::lookup::ExactLookup lookup;
  // The lookup value read from the lookup's cell, valid while that cell's
  // column keeps the stamp.
  Value needle;
  std::optional<std::uint64_t> needle_stamp;
};

// One reader; most readers are no lookups, so a note is small and what a
// lookup keeps lies out of line.
struct LookupNote {
  CellCoord cell;
  // Its formula was registered again since: the note is made anew.
  bool stale = false;
  // None: not an exact lookup, it always runs again.
  std::unique_ptr<KeptLookup> kept;
};

// Notes ascending by cell, all made under one base stamp (a structural edit
// or a sheet operation gives a new one and they all go).
struct LookupNotes {
  std::uint64_t base_stamp = 0;
  std::vector<LookupNote> notes;

  // Past this many notes they are all dropped before more are made.
  static constexpr std::size_t kMaxNotes = std::size_t{1} << 20;

  // The formula at the cell was registered again or removed.
  void forget(const CellCoord& cell) noexcept;

  // The cells whose formula names a lookup (VLOOKUP, HLOOKUP, MATCH), of
  // every registration, kept under every base stamp: without one, no reader
  // of an edit can be left out and none is looked at. It may hold cells
  // whose formula moved or went.
  std::unordered_set<CellCoord> lookups;
};

// Notes a registration of `formula` at the cell (null: the formula went),
// making the notes at the first formula that names a lookup.
void note_registration(std::unique_ptr<LookupNotes>& notes, const CellCoord& cell,
                       const Expr* formula);

}  // namespace engine_formula::engine
