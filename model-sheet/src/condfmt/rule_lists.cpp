// The conditional-format and validation lists of each sheet: reading them,
// adding, replacing, removing and moving one format, clearing an area, and
// setting one validation or a whole list.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "model_sheet/condfmt/rule_ranges.h"
#include "model_sheet/workbook/workbook.h"
#include "rect_index.h"

namespace model_sheet {

namespace {

using engine_formula::CellRect;

CellRect rect_of(const RangeRef& r) { return CellRect{r.r0, r.c0, r.r1, r.c1}; }

std::unexpected<Error> duplicate_id(std::uint32_t id) {
  return std::unexpected(Error::with_detail(Error::Kind::InvalidRule, fmt::format("duplicate rule id {}", id)));
}

std::unexpected<Error> unknown_rule(std::uint32_t id) {
  return std::unexpected(Error::with_id(Error::Kind::UnknownRule, id));
}

// The position a priority asks for among `size` rules.
std::size_t insertion_position(std::uint32_t priority, std::size_t size) {
  // Priorities are one-based and the result is clamped to the end. Among 5 rules, priority 3 gives
  // index 2, priority 9 gives index 5 (append), and 0 counts as 1, so it gives index 0.
  return std::min<std::size_t>(std::max<std::uint32_t>(priority, 1) - 1, size);
}

// Position in the vector is the real order; the stored priority only mirrors it as 1, 2, 3 and so
// on. Every insert, erase or move has to be followed by this call, or the numbers show gaps or
// repeats.
void renumber(std::vector<CfRule>& list) {
  for (std::size_t i = 0; i < list.size(); ++i)
    list[i].priority = static_cast<std::uint32_t>(std::min<std::size_t>(i + 1, UINT32_MAX));
}

std::optional<std::size_t> find_id(std::span<const CfRule> list, std::uint32_t id) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].id == id) return i;
  return std::nullopt;
}

// A list of validations under construction with an index of its ranges, so
// that each new validation is cut out only of the ones it meets. Slots keep
// their order; removed ones are left empty until the list is taken.
class ValidationBuilder {
 public:
  // Where two validations overlap, the later one wins: the shared cells are cut out of the earlier
  // entry before the new one is stored.
  void add(DataValidation v) {
    std::vector<std::uint32_t> met;
    for (const CellRect& r : v.ranges) index_.visit(r, [&](std::uint32_t slot) { met.push_back(slot); });
    // One slot is reported once per rectangle that meets it, so repeats are dropped to cut each
    // slot once.
    std::sort(met.begin(), met.end());
    met.erase(std::unique(met.begin(), met.end()), met.end());
    // Cutting comes before the new ranges enter the index; the slot list is already fixed, and the
    // new validation must not be cut by itself.
    for (std::uint32_t slot : met) cut(slot, v.ranges);
    const auto slot = static_cast<std::uint32_t>(slots_.size());
    // The ranges are indexed while v still owns them, as the next step moves v away. The slot
    // number is the index that push_back is about to fill.
    for (const CellRect& r : v.ranges) index_.insert(slot, r);
    slots_.push_back(std::move(v));
  }

  // Moves the entries out in the order they were added and skips emptied slots. The builder is
  // spent afterwards, since its slots hold moved-from values.
  std::vector<DataValidation> take() {
    std::vector<DataValidation> out;
    out.reserve(slots_.size());
    for (auto& v : slots_)
      if (v) out.push_back(std::move(*v));
    return out;
  }

 private:
  // Cuts the rectangles, in order, out of one validation they meet.
  void cut(std::uint32_t slot, std::span<const CellRect> rects) {
    // The dereference relies on the index naming live slots only, which holds because an emptied
    // slot has its rectangles erased below.
    DataValidation& v = *slots_[slot];
    // subtract_ranges replaces v.ranges, yet the index must be cleared of exactly the rectangles
    // that were inserted, hence the copy.
    const std::vector<CellRect> before = v.ranges;
    bool changed = false;
    bool kept = true;
    for (const CellRect& r : rects) {
      // False means no cell is left. If a piece remains but the top-left anchor moves, the formula
      // texts are re-anchored in the same call.
      if (!rules::subtract_ranges(v, r, changed)) {
        kept = false;
        break;
      }
    }
    if (!changed) return;
    for (const CellRect& r : before) index_.erase(slot, r);
    // A failed subtraction leaves the old ranges in v, so the whole slot is emptied instead of
    // being indexed again.
    if (!kept) {
      slots_[slot].reset();
      return;
    }
    for (const CellRect& r : v.ranges) index_.insert(slot, r);
  }

  // A slot's number is its position here and is stored in index_, so slots are never erased or
  // reordered, only reset. Between calls, index_ holds exactly the ranges of the filled slots.
  std::vector<std::optional<DataValidation>> slots_;
  rules::RectIndex index_;
};

}  // namespace

namespace validation {

// Sets changed to true when something is cut but never back to false, so the caller initialises
// it. The list is rebuilt in its old order without the validations that lost all their cells.
void remove_ranges(std::vector<DataValidation>& list, std::span<const CellRect> rects, bool& changed) {
  if (rects.empty() || list.empty()) return;
  // With many rectangles, an index finds the ones that meet each validation;
  // a piece never leaves its validation's first cells, so no other one can
  // meet it later.
  constexpr std::size_t kDirect = 8;
  rules::RectIndex index;
  // Up to 8 rectangles are tried one after another; from 9 on they are indexed by their position
  // in rects.
  if (rects.size() > kDirect)
    for (std::size_t i = 0; i < rects.size(); ++i) index.insert(static_cast<std::uint32_t>(i), rects[i]);
  std::vector<DataValidation> kept;
  kept.reserve(list.size());
  std::vector<std::uint32_t> met;
  for (DataValidation& v : list) {
    bool alive = true;
    if (rects.size() <= kDirect) {
      for (const CellRect& r : rects)
        if (alive = rules::subtract_ranges(v, r, changed); !alive) break;
    } else {
      met.clear();
      for (const CellRect& range : v.ranges) index.visit(range, [&](std::uint32_t i) { met.push_back(i); });
      // Ascending order makes the cuts run in the same sequence as the direct path, so both leave
      // the same pieces in the same order.
      std::sort(met.begin(), met.end());
      met.erase(std::unique(met.begin(), met.end()), met.end());
      for (std::uint32_t i : met)
        if (alive = rules::subtract_ranges(v, rects[i], changed); !alive) break;
    }
    if (alive) kept.push_back(std::move(v));
  }
  list = std::move(kept);
}

}  // namespace validation

// Returns each validation that touches the area once, as a full copy with its ranges not clipped,
// paired with its position in the sheet's list.
std::vector<std::pair<std::size_t, DataValidation>> Workbook::validations_in(const RangeRef& range) const {
  const CellRect area = rect_of(range);
  std::vector<std::pair<std::size_t, DataValidation>> out;
  const auto& list = sheet_data(range.sheet).validations;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& rs = list[i].ranges;
    if (std::any_of(rs.begin(), rs.end(), [&](const CellRect& r) { return r.intersects(area); }))
      out.emplace_back(i, list[i]);
  }
  return out;
}

std::expected<std::uint32_t, Error> Workbook::add_cf_rule(SheetId sheet, CfRule rule) {
  if (auto ok = rule.check(); !ok) return std::unexpected(std::move(ok.error()));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::vector<CfRule>& list = (*data)->cf_rules;
  if (rule.id != 0 && find_id(list, rule.id)) return duplicate_id(rule.id);
  // Id 0 asks for a new id: one above the largest in use, or a free one when the largest is
  // already the 32-bit maximum.
  if (rule.id == 0) rule.id = rules::new_id(list);
  const std::uint32_t id = rule.id;
  // With three rules, priority 2 inserts at index 1 and the former second and third become 3 and
  // 4. Priority 0 puts the new rule first.
  const std::size_t at = insertion_position(rule.priority, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(rule));
  renumber(list);
  return id;
}

std::expected<CfRule, Error> Workbook::update_cf_rule(SheetId sheet, CfRule rule) {
  // The position found in the read-only list is reused on the mutable one below, so nothing may
  // reorder the rules in between.
  const std::optional<std::size_t> found = find_id(cf_rules(sheet), rule.id);
  if (!found) return unknown_rule(rule.id);
  if (auto ok = rule.check(); !ok) return std::unexpected(std::move(ok.error()));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::vector<CfRule>& list = (*data)->cf_rules;
  CfRule old = std::move(list[*found]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*found));
  // Here priority 0 means "keep the place", unlike in add_cf_rule. The old index stays valid after
  // the erase: for the last of 5 rules it is 4, the end of the remaining 4.
  const std::size_t at = rule.priority == 0 ? *found : insertion_position(rule.priority, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(rule));
  renumber(list);
  return old;
}

std::expected<CfRule, Error> Workbook::remove_cf_rule(SheetId sheet, std::uint32_t id) {
  const std::optional<std::size_t> found = find_id(cf_rules(sheet), id);
  if (!found) return unknown_rule(id);
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::vector<CfRule>& list = (*data)->cf_rules;
  CfRule old = std::move(list[*found]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*found));
  renumber(list);
  return old;
}

std::expected<std::uint32_t, Error> Workbook::move_cf_rule(SheetId sheet, std::uint32_t id,
                                                           std::uint32_t priority) {
  const std::optional<std::size_t> found = find_id(cf_rules(sheet), id);
  if (!found) return unknown_rule(id);
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::vector<CfRule>& list = (*data)->cf_rules;
  CfRule rule = std::move(list[*found]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(*found));
  // The position counts among the remaining rules. Moving the first of 4 to priority 4 gives index
  // 3 of 3, the end.
  const std::size_t at = insertion_position(priority, list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(rule));
  renumber(list);
  // Returns the former one-based position; passing it back as the priority undoes the move if the
  // list has not changed since.
  return static_cast<std::uint32_t>(*found + 1);
}

std::expected<bool, Error> Workbook::clear_cf(const RangeRef& range) {
  auto data = sheet_data_mut(range.sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  bool changed = false;
  // Rules covered entirely are dropped and others keep their remaining pieces, so numbering may
  // have gaps to close afterwards.
  rules::remove_area((*data)->cf_rules, rect_of(range), changed);
  renumber((*data)->cf_rules);
  return changed;
}

std::expected<void, Error> Workbook::set_cf_rules(SheetId sheet, std::vector<CfRule> rules) {
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::unordered_set<std::uint32_t> seen;
  seen.reserve(rules.size());
  // The whole input is checked before the stored list is assigned, so an error leaves the sheet's
  // rules as they were. Several rules may carry id 0; only given ids must be unique.
  for (CfRule& r : rules) {
    if (auto ok = r.check(); !ok) return std::unexpected(std::move(ok.error()));
    if (r.id != 0 && !seen.insert(r.id).second) return duplicate_id(r.id);
  }
  // Sorted as (priority, position) pairs, the records moved once.
  std::vector<std::pair<std::uint32_t, std::size_t>> order;
  order.reserve(rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) order.emplace_back(rules[i].priority, i);
  // The position breaks ties, so equal priorities keep their input order without a stable sort:
  // priorities 2, 1, 2 are taken from positions 1, 0, 2.
  std::sort(order.begin(), order.end());
  std::vector<CfRule> sorted;
  sorted.reserve(rules.size());
  for (const auto& [priority, i] : order) sorted.push_back(std::move(rules[i]));
  rules = std::move(sorted);
  // Ids 0 are numbered in sorted order after the largest given id; finish
  // does exactly that once no id repeats.
  rules::finish(rules);
  (*data)->cf_rules = std::move(rules);
  return {};
}

std::expected<void, Error> Workbook::set_validation(SheetId sheet, DataValidation validation) {
  if (auto ok = validation.check(); !ok) return std::unexpected(std::move(ok.error()));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  bool changed = false;
  // Must run before the push_back, or the new validation would be cut out of the list too. The
  // parameter does not hide the namespace, because a name before :: is looked up among namespaces
  // and types only.
  validation::remove_ranges((*data)->validations, validation.ranges, changed);
  (*data)->validations.push_back(std::move(validation));
  return {};
}

std::expected<void, Error> Workbook::set_validations(SheetId sheet, std::vector<DataValidation> validations) {
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  // Built aside, so a validation that fails its check leaves the stored list untouched. An empty
  // input clears the list.
  ValidationBuilder built;
  for (DataValidation& v : validations) {
    if (auto ok = v.check(); !ok) return std::unexpected(std::move(ok.error()));
    built.add(std::move(v));
  }
  (*data)->validations = built.take();
  return {};
}

std::expected<bool, Error> Workbook::remove_validation(const RangeRef& range) {
  auto data = sheet_data_mut(range.sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  std::vector<DataValidation>& list = (*data)->validations;
  // The answer comes from comparing whole lists, so this copy has to be taken before remove_ranges
  // moves the entries.
  const std::vector<DataValidation> before = list;
  bool changed = false;
  const CellRect area = rect_of(range);
  validation::remove_ranges(list, std::span(&area, 1), changed);
  return list != before;
}

}  // namespace model_sheet
