// The charts of a sheet in the workbook: adding, replacing, updating,
// anchoring and removing them with their checks, fresh ids and default
// names, and the chart-sheet flag.
#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "model_sheet/chart/chart_object.h"
#include "model_sheet/chart/stacking.h"
#include "model_sheet/workbook/workbook.h"
#include "workbook/fresh_ids.h"

namespace model_sheet {
namespace {

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidChart, std::move(detail)); }

Error duplicate_id(std::uint32_t id) { return invalid(fmt::format("duplicate chart id {}", id)); }

// A sheet counts as known when the engine has a name for it.
bool knows(const Workbook& wb, SheetId sheet) { return wb.engine.sheet_name(sheet).has_value(); }

// The anchor is tested first, so its error is the one reported when the chart is bad too.
std::expected<void, Error> check_object(const ChartObject& o) {
  if (auto ok = o.anchor.check(); !ok) return ok;
  return chart::check_chart(o.chart);
}

void name_if_empty(ChartObject& o) {
  if (o.name.empty()) o.name = fmt::format("Chart {}", o.id);
}

// Gives end() when no chart has the id; callers turn the iterator into an index to reach the same
// chart in sheets_.
std::vector<ChartObject>::const_iterator find_chart(const std::vector<ChartObject>& list, std::uint32_t id) {
  return std::find_if(list.begin(), list.end(), [&](const ChartObject& o) { return o.id == id; });
}

}  // namespace

std::expected<std::uint32_t, Error> Workbook::add_chart(SheetId sheet, ChartObject object) {
  if (auto ok = check_object(object); !ok) return std::unexpected(std::move(ok.error()));
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  const std::vector<ChartObject>& list = charts(sheet);
  // Id 0 means "none given yet", so it skips the duplicate test and gets a fresh id below.
  if (object.id != 0 && find_chart(list, object.id) != list.end())
    return std::unexpected(duplicate_id(object.id));
  if (object.id == 0) {
    std::vector<std::uint32_t> used;
    used.reserve(list.size());
    for (const ChartObject& o : list) used.push_back(o.id);
    object.id = FreshIds(std::move(used)).take();
  }
  // The id must be settled by now, because the default name is built from it: id 3 gives "Chart
  // 3".
  name_if_empty(object);
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  // The z-index the caller passed is overwritten, and the new one is worked out before the chart
  // joins the list.
  object.z_index = chart::top_z_index(**data);
  // The id and the pivot flag are read here because the object is moved into the list next.
  const std::uint32_t id = object.id;
  const bool pivot = object.pivot.has_value();
  (*data)->charts.push_back(std::move(object));
  // Runs after the push so that the new chart is already in the sheet when pivot charts are
  // synchronised.
  if (pivot) sync_pivot_charts();
  return id;
}

// Replaces all charts of the sheet or none: every check comes before the assignment, so an error
// leaves the old list in place.
std::expected<void, Error> Workbook::set_charts(SheetId sheet, std::vector<ChartObject> list) {
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  std::vector<std::uint32_t> used;
  // A set beside the list: one pass however many charts a drawing holds.
  std::unordered_set<std::uint32_t> seen;
  for (const ChartObject& o : list) {
    if (auto ok = check_object(o); !ok) return ok;
    // Zeros are passed over, so several charts without an id do not count as duplicates of each
    // other.
    if (o.id == 0) continue;
    if (!seen.insert(o.id).second) return std::unexpected(duplicate_id(o.id));
    used.push_back(o.id);
  }
  // Fresh ids are drawn only after the whole list has been read. For ids 0, 7, 0 the generator
  // knows of 7 before either zero is filled, even though one stands ahead of it.
  FreshIds fresh(std::move(used));
  for (ChartObject& o : list) {
    if (o.id == 0) o.id = fresh.take();
    name_if_empty(o);
  }
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->charts = std::move(list);
  return {};
}

std::expected<core_model::chart::Chart, Error> Workbook::update_chart(SheetId sheet, std::uint32_t id,
                                                                      core_model::chart::Chart model) {
  if (auto ok = chart::check_chart(model); !ok) return std::unexpected(std::move(ok.error()));
  const std::vector<ChartObject>& list = charts(sheet);
  const auto it = find_chart(list, id);
  if (it == list.end()) return std::unexpected(Error::with_id(Error::Kind::UnknownChart, id));
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  // The search ran on the read-only list, so its index picks the chart to change; charts(sheet)
  // and this vector must be the same list.
  ChartObject& o = sheets_[sheet.id].charts[static_cast<std::size_t>(it - list.begin())];
  // After the swap `model` holds the former chart, which is returned. The object's id, name,
  // anchor and z-index stay as they were.
  std::swap(o.chart, model);
  return model;
}

// Works like update_chart, but swaps the anchor alone and hands back the former one.
std::expected<ChartAnchor, Error> Workbook::set_chart_anchor(SheetId sheet, std::uint32_t id, ChartAnchor anchor) {
  if (auto ok = anchor.check(); !ok) return std::unexpected(std::move(ok.error()));
  const std::vector<ChartObject>& list = charts(sheet);
  const auto it = find_chart(list, id);
  if (it == list.end()) return std::unexpected(Error::with_id(Error::Kind::UnknownChart, id));
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  ChartObject& o = sheets_[sheet.id].charts[static_cast<std::size_t>(it - list.begin())];
  std::swap(o.anchor, anchor);
  return anchor;
}

std::expected<ChartObject, Error> Workbook::remove_chart(SheetId sheet, std::uint32_t id) {
  const std::vector<ChartObject>& list = charts(sheet);
  const auto it = find_chart(list, id);
  if (it == list.end()) return std::unexpected(Error::with_id(Error::Kind::UnknownChart, id));
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  std::vector<ChartObject>& own = sheets_[sheet.id].charts;
  const auto at = own.begin() + (it - list.begin());
  // The chart is moved out before erase closes the gap, since erasing shifts the later charts down
  // over its place.
  ChartObject removed = std::move(*at);
  own.erase(at);
  return removed;
}

// The pointer aims into the sheet's list and is good only until charts there are added, removed or
// replaced.
const ChartObject* Workbook::chart(SheetId sheet, std::uint32_t id) const noexcept {
  const std::vector<ChartObject>& list = charts(sheet);
  const auto it = find_chart(list, id);
  return it == list.end() ? nullptr : &*it;
}

std::expected<void, Error> Workbook::set_chart_sheet(SheetId sheet, bool flag) {
  // Refused before sheet_data_mut is called, so an unknown sheet never gets that far.
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->chart_sheet = flag;
  return {};
}

}  // namespace model_sheet
