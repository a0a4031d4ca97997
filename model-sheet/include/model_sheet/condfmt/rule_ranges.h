// The rectangles of conditional-format rules and data validations, and the
// list operations both rule types share: cutting and merging rectangles,
// giving a rule new ranges (its formulas re-anchored to the new anchor
// cell), cutting an area out of a list, clipping a list to an area, placing
// a rule into a list (merging it into an equivalent one), and making rules
// follow sorted lines and inserted or deleted cells.
//
// The anchor cell of a list of rectangles is (smallest r0, smallest c0),
// the two minima taken apart; a rule's formula texts are written as seen
// from it. Rectangles are expected with r0 <= r1 and c0 <= c1 (the rule
// checks put them so). Nothing here fails: a rule left without cells is
// reported by a false or empty result and is then left as it was.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_formula/parser/structural.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"

namespace model_sheet::rules {

using engine_formula::CellRect;
using engine_formula::CellShift;
using Rects = std::vector<CellRect>;
// (line before, line after) of a sort.
using LineMove = std::pair<std::uint32_t, std::uint32_t>;

// The two record types bound to rectangles of one sheet. Each gives its
// ranges, visits its formula texts (CfKind / ValidationKind), compares as
// the merge of `place` needs (same_rule) and finishes a list (finish).
template <class R>
concept RuleLike = std::same_as<R, CfRule> || std::same_as<R, DataValidation>;

// ---- rectangles ------------------------------------------------------------------

// (row, column) of the anchor cell; none for an empty list.
std::optional<std::pair<std::uint32_t, std::uint32_t>> anchor(std::span<const CellRect> rects);

// The cells of r outside cut: [r] when they do not overlap, else up to four
// disjoint pieces (top and bottom over r's full width, then left and right
// over the rows r shares with cut).
Rects rect_subtract(const CellRect& r, const CellRect& cut);

// The same cells, with every rectangle that lies in another, or continues
// another over the same rows or the same columns, merged into it, sorted
// by (c0, r0) keeping the order of equal keys. Merges happen in the order of
// a scan that restarts at the first pair after every merge; an index over
// the rectangles' first cells finds each next pair instead of rescanning.
Rects coalesce(Rects list);

// Pieces of r on each side of the band edges of a cell shift (r itself
// when the shift has no band, when r lies before the edit, past the axis,
// beside the band or wholly inside it).
Rects split_at_band(const CellShift& shift, const CellRect& r);

// The rectangles after a sort moved lines (rows; columns when `columns`)
// within the band lo..hi of the other dimension: the moved lines' cells in
// the band are cut out and put back at their lines' new places. Ordered by
// (c0, r0) for rows, (r0, c0) for columns.
Rects permute_ranges(std::span<const CellRect> rects, bool columns, std::uint32_t lo,
                     std::uint32_t hi, std::span<const LineMove> moves);

// ---- one rule ----------------------------------------------------------------------

// Equal in everything `place` compares: a CfRule in every member but id and
// priority, a DataValidation in every member.
bool same_rule(const CfRule& a, const CfRule& b);
bool same_rule(const DataValidation& a, const DataValidation& b);

// Replaces the ranges by `next` (as given), re-anchoring every formula text
// by the move of the anchor cell (texts stay byte for byte when it does not
// move; texts that do not parse stay). False, with nothing changed, when
// the rule or `next` has no ranges.
template <RuleLike R>
bool set_ranges(R& rule, Rects next);

// A copy of the rule (id and priority included) on `next`; none when
// set_ranges refuses.
template <RuleLike R>
std::optional<R> with_ranges(const R& rule, Rects next);

// Cuts `area` out of the rule's ranges (pieces not coalesced), setting
// `changed` when a range met the area. False when nothing would be left;
// the rule is then unchanged.
template <RuleLike R>
bool subtract_ranges(R& rule, const CellRect& area, bool& changed);

// subtract_ranges on every rule in order, removing the ones left empty.
template <RuleLike R>
void remove_area(std::vector<R>& list, const CellRect& area, bool& changed);

// (index, copy clipped to the area) for every rule that meets the area.
template <RuleLike R>
std::vector<std::pair<std::size_t, R>> parts_in(const std::vector<R>& list, const CellRect& area);

// Merges the rule into the first rule of the list (the hint first) that it
// equals once both are anchored at the anchor cell of their joined ranges,
// that rule keeping its place, id and priority and covering both; else
// inserts it at `position` (when at most the list's length) or appends it.
// The index of the entry that now holds the rule.
template <RuleLike R>
std::size_t place(std::vector<R>& list, R rule, std::optional<std::size_t> hint,
                  std::optional<std::size_t> position);

// After a series of place calls. Conditional formats: a rule with id 0 or
// with an id met earlier in the list gets one above the largest (the
// smallest unused id from 1 once the largest is 4294967295), and every
// priority becomes the rule's 1-based position. Validations: nothing.
void finish(std::vector<CfRule>& list);
void finish(std::vector<DataValidation>& list);

// The id a new rule of `list` gets: one above the largest, 1 for an empty
// list, the smallest unused from 1 when the largest is 4294967295.
std::uint32_t new_id(std::span<const CfRule> list);

// Every rule with a range that crosses the band lo..hi and holds a moved
// line gets the ranges permute_ranges gives, when they cover other cells
// than before (texts re-anchored when the anchor moved). Order, ids and
// priorities stay.
template <RuleLike R>
void permute_list(std::vector<R>& list, bool columns, std::uint32_t lo, std::uint32_t hi,
                  std::span<const LineMove> moves);

// The rule after cells, rows or columns of `shifted_sheet` were inserted or
// deleted. On the shifted sheet its ranges are split at the band's edges and
// mapped through the shift (pieces not coalesced), and its texts are moved
// by the part of the anchor's move the shift does not explain, then adjusted
// to the edit; false when no cell is left (the rule is then unchanged). On
// another sheet only references into the shifted sheet change; always true.
template <RuleLike R>
bool shift_rule(R& rule, const CellShift& shift, bool on_shifted_sheet, std::string_view sheet_name,
                std::string_view shifted_sheet);

}  // namespace model_sheet::rules

namespace model_sheet::validation {

// Cuts each rectangle, in order, out of every validation of the list, in
// list order, setting `changed` when one met a rectangle; a validation left
// without a range is removed at once, the others keep their order. Only the
// rectangles that meet a validation are tried on it.
void remove_ranges(std::vector<DataValidation>& list, std::span<const engine_formula::CellRect> rects,
                   bool& changed);

}  // namespace model_sheet::validation
