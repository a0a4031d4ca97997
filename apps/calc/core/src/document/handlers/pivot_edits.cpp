// The pivot arms over the workbook's create, update, delete, move and copy,
// grouping and calculated fields: the table is looked up and edited as a
// copy where the command names a part of it, and the workbook validates,
// renders and takes back its own partial work.
#include <algorithm>
#include <set>

#include "document/handlers/pivot_arms.h"

namespace calc_core::handlers::pivots::arms {
namespace {

using model_sheet::pivot::PivotTable;

// A helper of the same name stands in pivot_arms.cpp; the unnamed namespaces keep the two apart at
// link time.
InnerResult recalc_only(std::expected<Recalc, model_sheet::Error> done) {
  if (!done) return std::unexpected(CalcError(std::move(done.error())));
  return Inner{std::move(*done), {}, std::nullopt};
}

// Callers edit this copy and hand it to update_pivot. A refusal halfway through the edits
// therefore leaves the stored table as it was.
std::expected<PivotTable, CalcError> table_copy(const CalcDocument& doc, std::uint32_t id) {
  const auto found = doc.workbook.pivot(id);
  if (!found) return std::unexpected(unknown(id));
  return *found->second;
}

// Where a target puts a table: the cell, or A3 of a new sheet in front of
// `reference`.
struct Place {
  SheetId sheet;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  // Set only when place made the sheet. It carries the undo and the patch of that creation on to
  // placed, which uses one or the other depending on the outcome.
  std::optional<NewSheet> added;
};

std::expected<Place, CalcError> place(CalcDocument& doc, const PivotTarget& target, std::optional<SheetId> reference) {
  // For a cell target only the sheet is checked here; row and column go on to the workbook as
  // given.
  if (const auto* cell = std::get_if<PivotTarget::Cell>(&target)) {
    const SheetId sheet{cell->sheet};
    if (!doc.workbook.engine.sheet_name(sheet)) return std::unexpected(CalcError::unknown_sheet(sheet));
    return Place{sheet, cell->row, cell->col, std::nullopt};
  }
  auto added = new_pivot_sheet(doc, reference);
  if (!added) return std::unexpected(std::move(added.error()));
  // The id is copied out before added is moved into the result.
  const SheetId sheet = added->sheet;
  // Indices are zero-based, so row 2 and column 0 are A3.
  return Place{sheet, 2, 0, std::move(*added)};
}

// The result of a command that may have added a sheet: on failure the sheet
// goes again.
InnerResult placed(CalcDocument& doc, Place& at, std::expected<Recalc, model_sheet::Error> done) {
  // The added sheet is removed before the error is returned, and the answer of that removal is
  // dropped so that the caller sees the workbook's own error. A target on an existing sheet has
  // nothing to remove.
  if (!done) {
    if (at.added) (void)apply_cmd(doc, at.added->undo);
    return std::unexpected(CalcError(std::move(done.error())));
  }
  Inner out{std::move(*done), {}, std::nullopt};
  if (at.added) {
    // From here the sheet's removal becomes part of the command's undo, and its patch is merged
    // with that of the renderings in pivot_cmd.
    out.extra.push_back(std::move(at.added->undo));
    out.patch = std::move(at.added->patch);
  }
  return out;
}

}  // namespace

InnerResult create(CalcDocument& doc, const CreatePivot& cmd) {
  auto source = source_of(doc, cmd.source);
  if (!source) return std::unexpected(std::move(source.error()));
  // A new sheet goes in front of the one holding the source data. When the source resolves to no
  // range, the reference stays empty and the sheet goes to the end.
  std::optional<SheetId> reference;
  if (auto range = doc.workbook.pivot_source_range(*source)) reference = range->sheet;
  auto at = place(doc, cmd.target, reference);
  if (!at) return std::unexpected(std::move(at.error()));
  auto made = doc.workbook.create_pivot(*source, at->sheet, at->row, at->col, cmd.fields);
  // A refusal also passes through placed, since place may already have added a sheet that has to
  // go again.
  if (!made) return placed(doc, *at, std::unexpected(std::move(made.error())));
  return placed(doc, *at, std::move(made->second));
}

InnerResult move(CalcDocument& doc, const MovePivot& cmd) {
  // An id that is not found is not refused at this point; it only leaves the reference empty. If
  // move_pivot then fails, placed removes the sheet that was added for it.
  std::optional<SheetId> reference;
  if (auto found = doc.workbook.pivot(cmd.id)) reference = found->first;
  auto at = place(doc, cmd.target, reference);
  if (!at) return std::unexpected(std::move(at.error()));
  return placed(doc, *at, doc.workbook.move_pivot(cmd.id, at->sheet, at->row, at->col));
}

InnerResult update(CalcDocument& doc, const UpdatePivot& cmd) {
  auto table = table_copy(doc, cmd.id);
  if (!table) return std::unexpected(std::move(table.error()));
  // Parts missing from the patch keep their present value, and a part that is given replaces the
  // whole list or option set rather than being merged into it.
  const PivotPatch& p = cmd.patch;
  if (p.name) table->name = *p.name;
  if (p.rows) table->rows = *p.rows;
  if (p.cols) table->cols = *p.cols;
  if (p.values) table->values = *p.values;
  if (p.filters) table->filters = *p.filters;
  if (p.options) table->options = *p.options;
  // This has to follow the assignment of rows: the layout is written into each row field, and rows
  // assigned afterwards would overwrite it. It reaches the new rows when the patch gives them,
  // else the present ones.
  if (p.layout)
    for (auto& row : table->rows) row.layout = *p.layout;
  return recalc_only(doc.workbook.update_pivot(cmd.id, std::move(*table)));
}

// The trailing underscore is there because delete is a C++ keyword.
InnerResult delete_(CalcDocument& doc, const DeletePivot& cmd) { return recalc_only(doc.workbook.delete_pivot(cmd.id)); }

InnerResult expand_collapse(CalcDocument& doc, const ExpandCollapse& cmd) {
  auto table = table_copy(doc, cmd.id);
  if (!table) return std::unexpected(std::move(table.error()));
  // The number of distinct items of the field. It stays 0 when the cache is missing or the field
  // index is past its fields, so a named item is then refused and a command without an item
  // changes nothing.
  std::uint32_t count = 0;
  if (const auto* cache = doc.workbook.pivot_cache(table->cache_id); cache && cmd.field < cache->fields.size())
    count = static_cast<std::uint32_t>(cache->fields[cmd.field].shared_items->size());
  // Gives a pointer into the list of the table copy, or null. It holds only while that list is not
  // resized and the copy has not been moved away.
  auto on = [&](std::vector<model_sheet::pivot::AxisField>& list) {
    auto it = std::ranges::find(list, cmd.field, &model_sheet::pivot::AxisField::field);
    return it == list.end() ? nullptr : &*it;
  };
  // Rows are searched before columns, and the first match is the one edited.
  model_sheet::pivot::AxisField* axis = on(table->rows);
  if (!axis) axis = on(table->cols);
  if (!axis) return std::unexpected(bad("the field is not on rows or columns"));
  // This check also keeps item + 1 below from overflowing, since the item is less than a 32-bit
  // count.
  if (cmd.item && *cmd.item >= count) return std::unexpected(bad("no such item"));
  // A half-open range of items: with 4 items, item 2 gives 2 to 3 and touches one, while no item
  // gives 0 to 4 and touches them all.
  const std::uint32_t first = cmd.item.value_or(0);
  const std::uint32_t last = cmd.item ? *cmd.item + 1 : count;
  for (std::uint32_t i = first; i < last; ++i) {
    if (cmd.collapsed)
      axis->collapsed_items.insert(i);
    else
      axis->collapsed_items.erase(i);
  }
  return recalc_only(doc.workbook.update_pivot(cmd.id, std::move(*table)));
}

InnerResult set_page_filter(CalcDocument& doc, const SetPageFilter& cmd) {
  auto table = table_copy(doc, cmd.id);
  if (!table) return std::unexpected(std::move(table.error()));
  auto it = std::ranges::find(table->filters, cmd.field, &model_sheet::pivot::PageField::field);
  if (it == table->filters.end()) return std::unexpected(bad("the field is not a filter"));
  // A list that is given but empty still becomes an Items selection, with nothing in it; only a
  // missing list means All.
  if (cmd.selected)
    it->selected = model_sheet::pivot::PageSelection::Items{
        model_sheet::pivot::ItemSet(cmd.selected->begin(), cmd.selected->end())};
  else
    it->selected = model_sheet::pivot::PageSelection::All{};
  return recalc_only(doc.workbook.update_pivot(cmd.id, std::move(*table)));
}

InnerResult report_pages(CalcDocument& doc, const ShowReportFilterPages& cmd) {
  const auto found = doc.workbook.pivot(cmd.id);
  if (!found) return std::unexpected(unknown(cmd.id));
  const SheetId home = found->first;
  // A copy, because the loop below adds sheets and pivot tables to the workbook. The filter, the
  // selection and the location are read from this copy throughout.
  const PivotTable table = *found->second;
  auto filter = std::ranges::find(table.filters, cmd.field, &model_sheet::pivot::PageField::field);
  if (filter == table.filters.end()) return std::unexpected(bad("the field is not a report filter"));
  const model_sheet::PivotCache* cache = doc.workbook.pivot_cache(table.cache_id);
  if (!cache) return std::unexpected(bad("no cache"));
  // Items that occur in the records. An item the field lists but no record holds gets no page, and
  // records without an item are skipped.
  std::set<std::uint32_t> used;
  for (std::uint32_t item : cache->record_items(cmd.field))
    if (item != model_sheet::pivot::kNoItem) used.insert(item);
  const auto* chosen = std::get_if<model_sheet::pivot::PageSelection::Items>(&filter->selected);
  std::vector<std::pair<std::uint32_t, std::string>> pages;
  // The table's item order decides the order of the pages; the set serves only as a membership
  // test.
  for (std::uint32_t item : table.item_order(*cache, cmd.field)) {
    if (!used.contains(item)) continue;
    if (chosen && chosen->items.size() != 1 && !chosen->items.contains(item)) continue;
    // Every page is a sheet and a rendered table: refused before any is made.
    if (pages.size() == kMaxReportPages) return std::unexpected(bad("the report filter has too many items"));
    // The limit is tested before each addition, so 1000 pages pass and the 1001st is refused. A
    // filter set to exactly one item still gives a page for each used item: with items 1, 3 and 5
    // used, selecting 3 gives three pages, while selecting 1 and 3 gives two. The labels are kept
    // as strings of their own for the loop that changes the workbook.
    pages.emplace_back(item, cache->fields[cmd.field].item_label(item));
  }
  if (pages.empty()) return std::unexpected(bad("the report filter has no items"));

  Inner out;
  CalcPatch patch;
  std::optional<SheetId> first;
  for (const auto& [item, label] : pages) {
    // Each sheet is put directly in front of the pivot table's sheet, so the pages end up left to
    // right in the order of the list.
    auto added = named_pivot_sheet(doc, label, home);
    if (!added) {
      undo_all(doc, out.extra);
      return std::unexpected(std::move(added.error()));
    }
    // Recorded before the copy is tried, so that a failed copy removes this sheet together with
    // the earlier ones.
    out.extra.push_back(std::move(added->undo));
    patch.merge(std::move(added->patch));
    if (!first) first = added->sheet;
    // The copy stands at the same top left cell as the original, and the pair names the field and
    // the item this page is for.
    auto copied = doc.workbook.copy_pivot(cmd.id, added->sheet, table.location.r0, table.location.c0,
                                          std::pair{cmd.field, item});
    if (!copied) {
      undo_all(doc, out.extra);
      return std::unexpected(CalcError(std::move(copied.error())));
    }
    out.recalc.changed.insert(out.recalc.changed.end(), copied->second.changed.begin(), copied->second.changed.end());
  }
  // The loop only appended, so the list is sorted here and repeats are dropped once; unique needs
  // equal cells to be neighbours.
  std::ranges::sort(out.recalc.changed);
  out.recalc.changed.erase(std::unique(out.recalc.changed.begin(), out.recalc.changed.end()), out.recalc.changed.end());
  // pivot_applied keeps the order it is given, so the list is turned round to have the undo remove
  // the sheet added last first. The failure paths above need no turning, as undo_all already runs
  // backwards.
  std::ranges::reverse(out.extra);
  patch.sheets = doc.sheet_infos();
  patch.activate_sheet = first;
  out.patch = std::move(patch);
  return out;
}

// This arm and the three after it check nothing themselves: the command's parts go straight to the
// workbook, and its refusal comes back as a CalcError.
InnerResult group(CalcDocument& doc, const GroupPivotField& cmd) {
  return recalc_only(doc.workbook.group_pivot_field(cmd.id, cmd.field, cmd.group));
}

InnerResult ungroup(CalcDocument& doc, const UngroupPivotField& cmd) {
  return recalc_only(doc.workbook.ungroup_pivot_field(cmd.id, cmd.field, cmd.items));
}

InnerResult calculated_field(CalcDocument& doc, const SetCalculatedField& cmd) {
  return recalc_only(doc.workbook.set_calculated_field(cmd.id, cmd.field, cmd.name, cmd.formula));
}

InnerResult calculated_item(CalcDocument& doc, const SetCalculatedItem& cmd) {
  return recalc_only(doc.workbook.set_calculated_item(cmd.id, cmd.field, cmd.item, cmd.name, cmd.formula));
}

}  // namespace calc_core::handlers::pivots::arms
