// The document's read-only side of annotations: the mentions a comment text
// makes, the annotations of a range with its formula links, the threads of
// the sheets, and the annotated cells the region snapshot describes.
#include <algorithm>
#include <set>
#include <string>
#include <unordered_set>

#include "calc_core/document/document.h"
#include "engine_formula/engine/sheet.h"

namespace calc_core {
namespace {

namespace ann = model_sheet::annotations;

// The formula text holds a HYPERLINK call somewhere, in any ASCII case.
bool mentions_hyperlink(std::string_view text) {
  // A plain text scan, not a parse: the call's name inside a string literal or at the end of a
  // longer name matches too. cell_annotations uses it only as a first sieve and lets cell_link
  // decide.
  constexpr std::string_view kCall = "HYPERLINK(";
  if (text.size() < kCall.size()) return false;
  for (std::size_t i = 0; i + kCall.size() <= text.size(); ++i) {
    std::size_t k = 0;
    for (; k < kCall.size(); ++k) {
      char c = text[i + k];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (c != kCall[k]) break;
    }
    if (k == kCall.size()) return true;
  }
  return false;
}

// Both ends are inclusive. The sheet is not compared, so callers must pass a cell of the range's
// own sheet.
bool inside(const RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return row >= r.r0 && row <= r.r1 && col >= r.c0 && col <= r.c1;
}

}  // namespace

std::vector<ann::Mention> CalcDocument::mentions_in(std::string_view text,
                                                    std::span<const ann::Mention> previous) const {
  // A text without '@' returns before any thread is walked.
  if (text.find('@') == std::string_view::npos) return {};
  // A copy, because comment authors are appended to it while the workbook stays unchanged.
  std::vector<ann::Person> candidates = workbook.persons;
  std::unordered_set<std::string> names;
  for (const ann::Person& p : candidates) names.insert(p.name);
  auto add = [&](const ann::Person& p) {
    // The first person seen under a name wins: the workbook's persons come first, then authors in
    // sheet order, so an author who shares a listed person's name is not added.
    if (names.insert(p.name).second) candidates.push_back(p);
  };
  for (SheetId id : workbook.engine.sheet_order()) {
    for (const ann::Thread& t : workbook.threads(id)) {
      add(t.author);
      for (const ann::Reply& r : t.replies) add(r.author);
    }
  }
  return ann::find_mentions(text, candidates, previous);
}

std::expected<CellAnnotations, CalcError> CalcDocument::cell_annotations(SheetId sheet, std::uint32_t r0,
                                                                         std::uint32_t c0, std::uint32_t r1,
                                                                         std::uint32_t c1) const {
  if (auto live = this->sheet(sheet); !live) return std::unexpected(std::move(live.error()));
  // Rejecting upside-down ranges here lets the overlap tests below rely on r0 <= r1 and c0 <= c1.
  if (r0 > r1 || c0 > c1 || r1 > engine_formula::LAST_ROW || c1 > engine_formula::LAST_COL)
    return std::unexpected(CalcError::invalid_range());
  const RangeRef range(sheet, r0, c0, r1, c1);
  CellAnnotations out;
  out.sheet = sheet;

  // One pass over the sheet's stored cells, formulas only, inside the range
  // cut at the used range.
  const std::optional<engine_formula::UsedRange> used = workbook.used_range(sheet);
  const engine_formula::Sheet* cells = workbook.engine.sheet(sheet);
  // The minimum tests keep the clipped range from turning upside down. With a last used row of 40,
  // rows 5 to 100 become 5 to 40, while rows 50 to 100 skip the scan as 40 < 50.
  if (used && cells && std::min(r1, used->last_row) >= r0 && std::min(c1, used->last_col) >= c0) {
    const RangeRef clipped(sheet, r0, c0, std::min(r1, used->last_row), std::min(c1, used->last_col));
    for (const auto& item : cells->contents()) {
      const std::uint32_t row = engine_formula::engine::key_row(item.key());
      const std::uint32_t col = engine_formula::engine::key_col(item.key());
      if (!inside(clipped, row, col)) continue;
      const auto* formula = item.second.content.stored_formula();
      if (!formula || !mentions_hyperlink(formula->text())) continue;
      const CellCoord at{sheet, row, col};
      // A cell with a stored hyperlink gets no formula link, even when its formula also yields a
      // target.
      if (workbook.hyperlink_at(at)) continue;
      if (std::optional<ann::LinkTarget> target = workbook.cell_link(at))
        out.formula_links.push_back(FormulaLink{row, col, std::move(*target)});
    }
    // The result is put in row, then column order here, so it does not depend on the order in
    // which contents() yields cells.
    std::ranges::sort(out.formula_links, [](const FormulaLink& a, const FormulaLink& b) {
      return std::pair{a.row, a.col} < std::pair{b.row, b.col};
    });
  }

  for (const ann::Note& n : workbook.notes(sheet))
    if (inside(range, n.row, n.col)) out.notes.push_back(n);
  for (const ann::Thread& t : workbook.threads(sheet))
    if (inside(range, t.row, t.col)) out.threads.push_back(t);
  // A hyperlink covers a rectangle, so overlap is enough: a link over columns 0 to 4 meets a range
  // over columns 3 to 8, since 0 <= 8 and 4 >= 3. The link is copied whole, not cut to the range.
  for (const ann::Hyperlink& h : workbook.hyperlinks(sheet))
    if (h.r0 <= r1 && h.r1 >= r0 && h.c0 <= c1 && h.c1 >= c0) out.hyperlinks.push_back(h);
  return out;
}

std::expected<std::vector<SheetThreads>, CalcError> CalcDocument::all_comments(std::optional<SheetId> sheet) const {
  std::vector<SheetThreads> out;
  auto of = [&](SheetId id) {
    std::span<const ann::Thread> threads = workbook.threads(id);
    return SheetThreads{id, std::vector<ann::Thread>(threads.begin(), threads.end())};
  };
  // A named sheet gives exactly one entry, even with no threads; without a name, sheets that have
  // no threads are left out.
  if (sheet) {
    if (auto live = this->sheet(*sheet); !live) return std::unexpected(std::move(live.error()));
    out.push_back(of(*sheet));
    return out;
  }
  for (SheetId id : workbook.engine.sheet_order())
    if (!workbook.threads(id).empty()) out.push_back(of(id));
  return out;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> CalcDocument::annotated_cells(const RangeRef& range) const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  // Both lists are sorted by cell: a merge keeps the result ordered.
  std::span<const ann::Note> notes = workbook.notes(range.sheet);
  std::span<const ann::Thread> threads = workbook.threads(range.sheet);
  auto first_row = [&](auto list) {
    // Skips straight to the first item at or below the range's top row. Columns cannot be skipped
    // this way, so `take` filters them.
    return std::ranges::lower_bound(list, range.r0, {}, [](const auto& x) { return x.row; });
  };
  auto n = first_row(notes);
  auto t = first_row(threads);
  auto take = [&](std::uint32_t row, std::uint32_t col) {
    if (!inside(range, row, col)) return;
    // Comparing with the last cell is enough to drop duplicates, because the merge brings equal
    // cells one after the other.
    if (out.empty() || out.back() != std::pair{row, col}) out.emplace_back(row, col);
  };
  while (n != notes.end() || t != threads.end()) {
    // On a tie the note goes first and the thread's equal cell is then dropped by `take`. Notes at
    // (2,1), (4,3) and threads at (2,1), (3,0) give (2,1), (3,0), (4,3) when all lie in the range.
    // Testing for the end of the threads first keeps `t` from being read there.
    const bool note_first =
        t == threads.end() || (n != notes.end() && std::pair{n->row, n->col} <= std::pair{t->row, t->col});
    const auto& [row, col] = note_first ? std::pair{n->row, n->col} : std::pair{t->row, t->col};
    // Rows never decrease in the merge, so nothing later can be inside. A column outside the range
    // must not stop the loop, as the next row may hold a match.
    if (row > range.r1) break;
    take(row, col);
    if (note_first)
      ++n;
    else
      ++t;
  }
  return out;
}

}  // namespace calc_core
