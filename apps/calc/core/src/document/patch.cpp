// Merging a later step's patch into an earlier one, and the patch's JSON
// text. Each lookup that the merge makes (an id in a sheet-id list, a sheet's
// group or entry, an item inside a group) goes through an index over the
// earlier patch's current list, so a merge costs the size of both patches
// rather than their product; the result is exactly that of scanning the lists
// for every item. A fold keeps the item index between steps, so a long run of
// small steps costs the size of the run.
#include "calc_core/document/patch.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "codec/json.h"

namespace calc_core {
namespace {

template <class T>
void take_if_present(std::optional<T>& into, std::optional<T>& from) {
  if (from) into = std::move(from);
}
template <class T>
void take_if_present(std::unique_ptr<T>& into, std::unique_ptr<T>& from) {
  if (from) into = std::move(from);
}

// Appends the ids of `later` that `earlier` (as it grows) lacks; the
// earlier entries keep their order and their repeats.
void merge_ids(std::vector<SheetId>& earlier, std::vector<SheetId>& later) {
  if (later.empty()) return;
  std::unordered_set<SheetId> held(earlier.begin(), earlier.end());
  for (SheetId id : later)
    if (held.insert(id).second) earlier.push_back(id);
}

// Per-sheet replacement: the first entry of the same sheet in `earlier`
// takes `later`'s entry in place; otherwise it is appended.
template <class E>
void merge_per_sheet(std::vector<E>& earlier, std::vector<E>& later) {
  if (later.empty()) return;
  std::unordered_map<SheetId, std::size_t> first;
  for (std::size_t i = 0; i < earlier.size(); ++i) first.try_emplace(earlier[i].sheet, i);
  for (E& entry : later) {
    auto [it, fresh] = first.try_emplace(entry.sheet, earlier.size());
    if (fresh)
      earlier.push_back(std::move(entry));
    else
      earlier[it->second] = std::move(entry);
  }
}

// The key of a view inside its group: (row, col) for cells, the line for
// columns and rows.
inline std::uint64_t item_key(const CellView& v) { return (std::uint64_t{v.row} << 32) | v.col; }
inline std::uint64_t item_key(const CellViewTexts::Item& v) { return (std::uint64_t{v.row} << 32) | v.col; }
inline std::uint64_t item_key(const ColView& v) { return v.col; }
inline std::uint64_t item_key(const RowView& v) { return v.row; }

// Maps the first view of each key of `items`.
template <class V>
void map_items(PatchViewIndex::Items& index, const std::vector<V>& items) {
  index.mapped = true;
  for (std::size_t i = 0; i < items.size(); ++i) index.at.try_emplace(item_key(items[i]), i);
}

// Starts the index of a group from its items as they stand.
template <class V>
void index_items(PatchViewIndex::Items& index, const std::vector<V>& items) {
  index = {};
  bool ascending = true;
  for (const V& view : items) {
    const std::uint64_t key = item_key(view);
    if (index.last && key <= *index.last) {
      ascending = false;
      break;
    }
    index.last = key;
  }
  if (ascending) return;
  // Not ascending throughout: the first view of each key.
  map_items(index, items);
}

// Where the first view of `key` sits in `items`, or nothing; `items` is the
// list the index describes.
template <class V>
std::optional<std::size_t> find_item(PatchViewIndex::Items& index, const std::vector<V>& items, std::uint64_t key) {
  if (!index.mapped) {
    if (!index.last || key > *index.last) return std::nullopt;
    map_items(index, items);
  }
  const auto it = index.at.find(key);
  return it == index.at.end() ? std::nullopt : std::optional<std::size_t>(it->second);
}

template <class V>
void append_item(PatchViewIndex::Items& index, std::vector<V>& items, V&& view) {
  const std::uint64_t key = item_key(view);
  if (index.mapped)
    index.at.try_emplace(key, items.size());
  else
    index.last = key;
  items.push_back(std::move(view));
}

// Per-item views: `items` is the list member of the group (cells, cols,
// rows). Each of `later`'s views replaces the first view of the same item in
// the earlier group of its sheet, or is appended to it; a group of a sheet
// the earlier patch lacks is appended whole. `index` locates items in
// `earlier`'s groups; a sheet it lacks is indexed when first met.
template <class G, class V>
void merge_views(std::vector<G>& earlier, std::vector<G>& later, std::vector<V> G::*items,
                 std::unordered_map<SheetId, PatchViewIndex::Items>& index) {
  if (later.empty()) return;
  std::unordered_map<SheetId, std::size_t> first;
  for (std::size_t i = 0; i < earlier.size(); ++i) first.try_emplace(earlier[i].sheet, i);
  for (G& group : later) {
    auto [it, fresh_group] = first.try_emplace(group.sheet, earlier.size());
    auto [at, fresh_index] = index.try_emplace(group.sheet);
    if (fresh_group) {
      // Appended whole, repeats included.
      earlier.push_back(std::move(group));
      index_items(at->second, earlier.back().*items);
      continue;
    }
    std::vector<V>& into = earlier[it->second].*items;
    if (fresh_index) index_items(at->second, into);
    for (V& view : group.*items) {
      if (const auto slot = find_item(at->second, into, item_key(view)))
        into[*slot] = std::move(view);
      else
        append_item(at->second, into, std::move(view));
    }
  }
}

// A list of records as written views (their bytes as the list writes
// them); false, with the list as it was, when one cannot be written.
bool to_texts(CellViewList& list) {
  if (!list.texts.empty() || list.empty()) return true;
  CellViewTexts texts;
  texts.items.reserve(list.size());
  codec::json::Writer w(texts.bytes);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CellView& v = list[i];
    const std::size_t begin = texts.bytes.size() + (i > 0);
    write_cell_view(w, v);
    const std::size_t size = texts.bytes.size() - begin;
    if (size > CellViewTexts::Item::kMostSize) return false;
    texts.items.push_back({v.row, v.col, begin, size});
  }
  if (w.failed()) return false;
  list.clear();
  list.shrink_to_fit();
  list.texts = std::move(texts);
  return true;
}

// Written views as records again, read back from their bytes.
void to_records(CellViewList& list) {
  if (list.texts.empty()) return;
  std::vector<CellView> views;
  views.reserve(list.texts.size());
  for (const CellViewTexts::Item& item : list.texts.items) {
    auto view = codec::json::read<CellView>(list.texts.text(item));
    views.push_back(view ? std::move(*view) : CellView{});
  }
  list.texts = {};
  static_cast<std::vector<CellView>&>(list) = std::move(views);
}

// Brings two lists to one form: written views where either is written.
void same_form(CellViewList& a, CellViewList& b) {
  if (a.texts.empty() == b.texts.empty() || (a.count() == 0 && b.count() == 0)) return;
  if (!to_texts(a) || !to_texts(b)) {
    to_records(a);
    to_records(b);
  }
}

// A view of `from` put at `slot` of `into` (or appended): its bytes go to
// the end of `into`'s, so the list is no longer joined unless appended.
void put_text(CellViewTexts& into, const CellViewTexts& from, const CellViewTexts::Item& item,
              std::optional<std::size_t> slot) {
  const bool append = !slot;
  const bool keeps_joined = into.joined && append;
  if (keeps_joined && !into.items.empty()) into.bytes += ',';
  CellViewTexts::Item placed = item;
  placed.begin = into.bytes.size();
  into.bytes += from.text(item);
  if (append)
    into.items.push_back(placed);
  else
    into.items[*slot] = placed;
  into.joined = keeps_joined;
}

// The cell groups' merge (see merge_views) for lists in either form: two
// lists of records merge as records, otherwise as written views.
void merge_cells(std::vector<SheetCells>& earlier, std::vector<SheetCells>& later,
                 std::unordered_map<SheetId, PatchViewIndex::Items>& index) {
  if (later.empty()) return;
  std::unordered_map<SheetId, std::size_t> first;
  for (std::size_t i = 0; i < earlier.size(); ++i) first.try_emplace(earlier[i].sheet, i);
  for (SheetCells& group : later) {
    auto [it, fresh_group] = first.try_emplace(group.sheet, earlier.size());
    auto [at, fresh_index] = index.try_emplace(group.sheet);
    if (fresh_group) {
      // Appended whole, repeats included.
      earlier.push_back(std::move(group));
      const CellViewList& added = earlier.back().cells;
      if (added.texts.empty())
        index_items(at->second, static_cast<const std::vector<CellView>&>(added));
      else
        index_items(at->second, added.texts.items);
      continue;
    }
    CellViewList& into = earlier[it->second].cells;
    // Either form holds the views in the same places, so the index serves
    // a list that changes its form.
    same_form(into, group.cells);
    if (fresh_index) {
      if (into.texts.empty())
        index_items(at->second, static_cast<const std::vector<CellView>&>(into));
      else
        index_items(at->second, into.texts.items);
    }
    if (into.texts.empty() && group.cells.texts.empty()) {
      std::vector<CellView>& records = into;
      for (CellView& view : group.cells) {
        if (const auto slot = find_item(at->second, records, item_key(view)))
          records[*slot] = std::move(view);
        else
          append_item(at->second, records, std::move(view));
      }
      continue;
    }
    CellViewTexts& texts = into.texts;
    for (const CellViewTexts::Item& item : group.cells.texts.items) {
      const std::uint64_t key = item_key(item);
      const auto slot = find_item(at->second, texts.items, key);
      if (!slot) {
        if (at->second.mapped)
          at->second.at.try_emplace(key, texts.items.size());
        else
          at->second.last = key;
      }
      put_text(texts, group.cells.texts, item, slot);
    }
  }
}

template <class G>
void drop_sheets(std::vector<G>& groups, const std::unordered_set<SheetId>& sheets) {
  std::erase_if(groups, [&](const G& g) { return sheets.contains(g.sheet); });
}

}  // namespace

namespace {

void fold(CalcPatch& into, CalcPatch& L, PatchViewIndex& index) {
  take_if_present(into.sheets, L.sheets);
  take_if_present(into.styles, L.styles);
  take_if_present(into.cycle, L.cycle);
  take_if_present(into.activate_sheet, L.activate_sheet);
  take_if_present(into.names, L.names);
  take_if_present(into.calc, L.calc);
  take_if_present(into.persons, L.persons);
  take_if_present(into.stale_pivots, L.stale_pivots);
  take_if_present(into.duplicates, L.duplicates);
  take_if_present(into.workbook_protection, L.workbook_protection);
  take_if_present(into.table_styles, L.table_styles);

  merge_ids(into.picture_sheets, L.picture_sheets);
  merge_ids(into.pivot_sheets, L.pivot_sheets);
  merge_per_sheet(into.annotations, L.annotations);
  merge_per_sheet(into.merges, L.merges);
  merge_ids(into.cf_sheets, L.cf_sheets);
  merge_ids(into.chart_sheets, L.chart_sheets);
  merge_ids(into.sparkline_sheets, L.sparkline_sheets);

  if (!L.structural.empty()) {
    std::unordered_set<SheetId> moved;
    for (const StructuralChange& s : L.structural) moved.insert(s.sheet);
    drop_sheets(into.cells, moved);
    drop_sheets(into.cols, moved);
    drop_sheets(into.rows, moved);
    for (SheetId sheet : moved) {
      index.cells.erase(sheet);
      index.cols.erase(sheet);
      index.rows.erase(sheet);
    }
    into.structural.insert(into.structural.end(), std::make_move_iterator(L.structural.begin()),
                           std::make_move_iterator(L.structural.end()));
  }

  merge_cells(into.cells, L.cells, index.cells);
  merge_views(into.cols, L.cols, &SheetCols::cols, index.cols);
  merge_views(into.rows, L.rows, &SheetRows::rows, index.rows);
}

}  // namespace

void CalcPatch::merge(CalcPatch&& later) {
  PatchViewIndex index;
  fold(*this, later, index);
}

void PatchFold::add(CalcPatch&& later) { fold(patch_, later, index_); }

bool CalcPatch::is_empty() const noexcept {
  return !sheets && cells.empty() && cols.empty() && rows.empty() && !styles && !cycle && structural.empty() &&
         merges.empty() && !activate_sheet && cf_sheets.empty() && chart_sheets.empty() && sparkline_sheets.empty() &&
         !names && annotations.empty() && !persons && pivot_sheets.empty() && !stale_pivots && !duplicates &&
         picture_sheets.empty() && !workbook_protection && !table_styles && !calc;
}

void write_patch(std::string& out, const CalcPatch& patch) {
  codec::json::Writer w(out);
  codec::json::write_value(w, patch);
}

}  // namespace calc_core
