// The workbook's slicers: inserting, numbering and naming, the checked
// install of a whole slicer state, pruning after edits, the look-ups, and
// the anchors following row and column edits.
#include <algorithm>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "engine_formula/ast/expr.h"
#include "engine_formula/value/text.h"
#include "model_sheet/chart/stacking.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/fresh_ids.h"

namespace model_sheet {
namespace {

namespace ev = engine_formula::value;
using slicer::SlicerSource;
using slicer::SlicerState;

// Wraps a reason as an InvalidSlicer error, so insert_slicer and set_slicer_state report every
// refusal of their own checks, apart from an unknown sheet, under one kind.
std::unexpected<Error> refused(std::string detail) {
  return std::unexpected(Error::with_detail(Error::Kind::InvalidSlicer, std::move(detail)));
}

// True only for a pivot that exists, is built on the given cache and has no raw set. A pivot that
// moved to another cache fails here even though its id is still valid.
bool pivot_usable(const Workbook& wb, std::uint32_t id, std::uint32_t cache) {
  const auto hit = wb.pivot(id);
  return hit && hit->second->cache_id == cache && !hit->second->raw;
}

// A source's existence tested against a cache list given apart, so that a
// state is checked before it is installed.
bool source_exists(const Workbook& wb, const SlicerSource& source) {
  if (const auto* t = source.as_table()) {
    const auto hit = wb.table(t->table);
    if (!hit) return false;
    return std::ranges::any_of(hit->table->columns, [&](const tables::TableColumn& c) { return c.id == t->column; });
  }
  // A source that is not a table is taken to be a pivot source, so as_pivot is dereferenced
  // without a test.
  const auto& p = *source.as_pivot();
  const PivotCache* cache = wb.pivot_cache(p.cache);
  if (!cache || p.field >= cache->fields.size()) return false;
  // With an empty pivot list all_of is true, so a source connected to no pivot still exists as
  // long as its cache has the field.
  return std::ranges::all_of(p.pivots, [&](std::uint32_t id) { return pivot_usable(wb, id, p.cache); });
}

}  // namespace

bool Workbook::slicer_source_exists(const SlicerSource& source) const { return source_exists(*this, source); }

// Gives the current name of the table column or pivot cache field, or an empty string when any
// step of the look-up fails. Columns are matched by id, so a moved or renamed column is still
// found, while a pivot field is a position in the cache's list.
std::string Workbook::slicer_source_name(const SlicerSource& source) const {
  if (const auto* t = source.as_table()) {
    const auto hit = table(t->table);
    if (!hit) return {};
    for (const tables::TableColumn& c : hit->table->columns)
      if (c.id == t->column) return c.name;
    return {};
  }
  const auto& p = *source.as_pivot();
  const PivotCache* cache = pivot_cache(p.cache);
  if (!cache || p.field >= cache->fields.size()) return {};
  return cache->fields[p.field].name;
}

// Ids are gathered from every sheet, not just the target one, because set_slicer_state refuses an
// id that appears twice anywhere in the workbook.
std::uint32_t Workbook::next_slicer_id() const {
  std::vector<std::uint32_t> used;
  for (const auto& [sheet, name] : sheets())
    for (const Slicer& s : sheet_data(sheet).slicers) used.push_back(s.id);
  return FreshIds(std::move(used)).take();
}

// Names are compared without ASCII case across all sheets, the same test set_slicer_state applies.
// With "region" and "Region 1" taken, base "Region" gives "Region 2".
std::string Workbook::fresh_slicer_name(std::string_view base) const {
  std::unordered_set<std::string> taken;
  for (const auto& [sheet, s] : all_slicers()) taken.insert(ev::ascii_lower(s.name));
  if (!taken.contains(ev::ascii_lower(base))) return std::string(base);
  // Each taken candidate is one slicer's name, so one of the first
  // (slicers + 1) numbers is free.
  for (std::uint64_t n = 1;; ++n) {
    std::string candidate = fmt::format("{} {}", base, n);
    if (!taken.contains(ev::ascii_lower(candidate))) return candidate;
  }
}

// Cache names share one space with defined names of any scope, so both lists count as taken. For
// base "Unit Price" the first candidate is "Slicer_Unit_Price", then "Slicer_Unit_Price1" and so
// on, with no space before the number.
std::string Workbook::fresh_slicer_cache_name(std::string_view base) const {
  std::unordered_set<std::string> taken;
  for (const SlicerCache& c : slicer_caches) taken.insert(ev::ascii_lower(c.name));
  for (const DefinedName& n : names()) taken.insert(ev::ascii_lower(n.name));
  const auto is_taken = [&](const std::string& candidate) {
    return taken.contains(ev::ascii_lower(candidate)) || !engine_formula::ast::is_valid_name(candidate);
  };
  const std::string first = "Slicer_" + slicer::cache_name_stem(base);
  if (!is_taken(first)) return first;
  // The stem is short enough for every numbered candidate to be a valid
  // name, so each taken one is a cache's or a defined name's: within
  // (caches + names + 1) tries one is free.
  const std::uint64_t tries = std::uint64_t{taken.size()} + 1;
  for (std::uint64_t n = 1; n <= tries; ++n) {
    std::string candidate = fmt::format("{}{}", first, n);
    if (!is_taken(candidate)) return candidate;
  }
  return fmt::format("{}{}", first, tries + 1);
}

// Builds a slicer with a cache of its own and installs it through set_slicer_state, which also
// checks the sheet and the anchor. The new records are added to a copy of the state, so a refusal
// leaves the present slicers as they were.
std::expected<std::uint32_t, Error> Workbook::insert_slicer(SheetId sheet, SlicerSource source, ChartAnchor anchor) {
  if (!slicer_source_exists(source)) return refused("the source does not exist");
  const std::string name = slicer_source_name(source);
  SlicerCache cache;
  cache.name = fresh_slicer_cache_name(name);
  cache.source_name = name;
  // The source is moved from here on; its name had to be read above.
  cache.source = std::move(source);
  const std::uint32_t id = next_slicer_id();
  Slicer s;
  s.id = id;
  s.name = fresh_slicer_name(name);
  s.cache = cache.name;
  s.caption = name;
  s.style = std::string(slicer::kDefaultStyle);
  s.anchor = std::move(anchor);
  s.z_index = chart::top_z_index(sheet_data(sheet));
  SlicerState state = slicer_state();
  state.caches.push_back(std::move(cache));
  // slicer_state leaves out sheets without slicers, so the first slicer of a sheet needs a new
  // entry.
  auto at = std::ranges::find(state.sheets, sheet, [](const auto& e) { return e.first; });
  if (at == state.sheets.end()) {
    state.sheets.emplace_back(sheet, std::vector<Slicer>{std::move(s)});
  } else {
    at->second.push_back(std::move(s));
  }
  if (auto ok = set_slicer_state(std::move(state)); !ok) return std::unexpected(std::move(ok.error()));
  return id;
}

SlicerState Workbook::slicer_state() const {
  SlicerState out;
  out.caches.reserve(slicer_caches.size());
  for (const SlicerCache& c : slicer_caches) out.caches.push_back(c.clone());
  for (const auto& [sheet, name] : sheets()) {
    const std::vector<Slicer>& list = sheet_data(sheet).slicers;
    if (!list.empty()) out.sheets.emplace_back(sheet, list);
  }
  return out;
}

// Replaces all caches and slicers of the workbook, never merging: a sheet absent from the state
// ends with no slicers. The checks come first and the assignments last, so a refused state changes
// no cache or slicer. Cache names, slicer names and slicer ids must each be unique across the
// workbook, names without regard to ASCII case.
std::expected<void, Error> Workbook::set_slicer_state(SlicerState state) {
  std::unordered_set<std::string> cache_names;
  for (const SlicerCache& c : state.caches) {
    if (!engine_formula::ast::is_valid_name(c.name))
      return refused(fmt::format("invalid cache name {}", tables::quoted(c.name)));
    if (!cache_names.insert(ev::ascii_lower(c.name)).second)
      return refused(fmt::format("duplicate cache {}", tables::quoted(c.name)));
    if (!source_exists(*this, c.source)) return refused(fmt::format("{}: the source does not exist", c.name));
  }
  std::unordered_set<std::uint32_t> ids;
  std::unordered_set<std::string> names;
  for (const auto& [sheet, list] : state.sheets) {
    if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
    for (const Slicer& s : list) {
      // Id 0 is refused along with repeats.
      if (s.id == 0 || !ids.insert(s.id).second) return refused(fmt::format("duplicate slicer id {}", s.id));
      if (ev::trim_unicode(s.name).empty() || !names.insert(ev::ascii_lower(s.name)).second)
        return refused(fmt::format("duplicate slicer name {}", tables::quoted(s.name)));
      // The cache is looked up among the incoming ones, not those installed now, so a state must
      // carry every cache its slicers use.
      if (!cache_names.contains(ev::ascii_lower(s.cache)))
        return refused(fmt::format("{}: unknown cache {}", s.name, tables::quoted(s.cache)));
      if (s.columns < 1 || s.columns > slicer::kMaxColumns || s.row_height <= 0 || s.row_height > chart::kMaxEmu)
        return refused(fmt::format("{}: invalid columns or height", s.name));
      if (!s.anchor.check()) return refused(fmt::format("{}: invalid anchor", s.name));
    }
  }
  // Every sheet data the install touches exists before anything changes.
  for (const auto& [sheet, list] : state.sheets) {
    if (auto data = sheet_data_mut(sheet); !data) return std::unexpected(std::move(data.error()));
  }
  slicer_caches = std::move(state.caches);
  for (const auto& [sheet, name] : sheets()) {
    // The engine may list a sheet whose id lies past the end of sheets_; it has no slicers to
    // clear.
    if (sheet.id < sheets_.size()) sheets_[sheet.id].slicers.clear();
  }
  // Indexing needs no bounds test because sheet_data_mut succeeded for each of these sheets above.
  for (auto& [sheet, list] : state.sheets) sheets_[sheet.id].slicers = std::move(list);
  return {};
}

// Drops what edits have left without a source, in dependent order: lost pivots from each cache's
// list, caches whose source is gone, caches no slicer uses, then slicers whose cache went. Returns
// whether anything changed.
bool Workbook::prune_slicers() {
  if (slicer_caches.empty()) return false;
  const SlicerState before = slicer_state();
  std::vector<SlicerCache> caches = before.caches;
  for (SlicerCache& c : caches) {
    if (auto* p = c.source.as_pivot()) {
      // Losing one pivot only shortens the list; the cache and its slicers stay for the remaining
      // pivots.
      std::erase_if(p->pivots, [&](std::uint32_t id) {
        const auto hit = pivot(id);
        return !hit || hit->second->cache_id != p->cache;
      });
    }
  }
  std::erase_if(caches, [&](const SlicerCache& c) { return !source_exists(*this, c.source); });
  std::unordered_set<std::string> used;
  for (const auto& [sheet, list] : before.sheets) {
    // Slicers of a sheet the engine no longer knows do not keep a cache alive.
    if (!engine.sheet_name(sheet)) continue;
    for (const Slicer& s : list) used.insert(ev::ascii_lower(s.cache));
  }
  std::erase_if(caches, [&](const SlicerCache& c) { return !used.contains(ev::ascii_lower(c.name)); });
  std::unordered_set<std::string> kept;
  for (const SlicerCache& c : caches) kept.insert(ev::ascii_lower(c.name));
  SlicerState after{std::move(caches), {}};
  for (const auto& [sheet, list] : before.sheets) {
    if (!engine.sheet_name(sheet)) continue;
    std::vector<Slicer> left;
    for (const Slicer& s : list)
      if (kept.contains(ev::ascii_lower(s.cache))) left.push_back(s);
    after.sheets.emplace_back(sheet, std::move(left));
  }
  // The loop above adds an entry even for a sheet left with no slicers, so empty entries are
  // removed before comparing; otherwise they could count as a difference.
  const auto without_empty = [](const SlicerState& s) {
    SlicerState out{s.caches, {}};
    for (const auto& e : s.sheets)
      if (!e.second.empty()) out.sheets.push_back(e);
    return out;
  };
  if (without_empty(after) == without_empty(before)) return false;
  (void)set_slicer_state(std::move(after));
  return true;
}

std::vector<std::pair<SheetId, Slicer>> Workbook::all_slicers() const {
  std::vector<std::pair<SheetId, Slicer>> out;
  for (const auto& [sheet, name] : sheets())
    for (const Slicer& s : sheet_data(sheet).slicers) out.emplace_back(sheet, s);
  return out;
}

std::optional<std::pair<SheetId, Slicer>> Workbook::slicer(std::uint32_t id) const {
  for (const auto& [sheet, name] : sheets())
    for (const Slicer& s : sheet_data(sheet).slicers)
      if (s.id == id) return std::pair{sheet, s};
  return std::nullopt;
}

// Matches without ASCII case. The pointer leads into slicer_caches, so it must not be kept across
// set_slicer_state, which replaces that list.
const SlicerCache* Workbook::slicer_cache(std::string_view name) const noexcept {
  for (const SlicerCache& c : slicer_caches)
    if (ev::ascii_ieq(c.name, name)) return &c;
  return nullptr;
}

void Workbook::shift_slicers(SheetId sheet, const engine_formula::CellShift& shift) {
  // Slicers float over the grid: a cell shift inside a band leaves them.
  if (shift.band || !engine.sheet_name(sheet) || sheet.id >= sheets_.size()) return;
  for (Slicer& s : sheets_[sheet.id].slicers) s.anchor.shift(shift.op);
}

}  // namespace model_sheet
