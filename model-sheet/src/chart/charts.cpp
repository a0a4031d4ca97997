// The charts of a sheet in the workbook: adding, replacing, updating,
// anchoring and removing them with their checks, fresh ids and default
// names, and the chart-sheet flag.
#include <algorithm>

#include <fmt/format.h>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

Error invalid(std::string detail) { return Error::with_detail(Error::Kind::InvalidChart, std::move(detail)); }

Error duplicate_id(std::uint32_t id) { return invalid(fmt::format("duplicate chart id {}", id)); }

bool knows(const Workbook& wb, SheetId sheet) { return wb.engine.sheet_name(sheet).has_value(); }

std::expected<void, Error> check_object(const ChartObject& o) {
  if (auto ok = o.anchor.check(); !ok) return ok;
  return chart::check_chart(o.chart);
}

// Hands out fresh ids after `largest`: in 64 bits, so that a list holding
// 4,294,967,295 does not wrap to 0; past the top, the smallest unused ids.
class FreshIds {
 public:
  explicit FreshIds(std::vector<std::uint32_t> used) : used_(std::move(used)) {
    std::sort(used_.begin(), used_.end());
    next_ = used_.empty() ? 1 : std::uint64_t{used_.back()} + 1;
  }
  std::uint32_t take() {
    if (next_ <= UINT32_MAX) return static_cast<std::uint32_t>(next_++);
    // Ids given out from here on are below every used one that the cursor
    // has not passed, so the sorted list stays a valid guide.
    while (true) {
      while (at_ < used_.size() && used_[at_] < low_) ++at_;
      if (at_ < used_.size() && used_[at_] == low_) {
        ++low_;
        continue;
      }
      return low_++;
    }
  }

 private:
  std::vector<std::uint32_t> used_;
  std::uint64_t next_ = 1;
  std::uint32_t low_ = 1;
  std::size_t at_ = 0;
};

void name_if_empty(ChartObject& o) {
  if (o.name.empty()) o.name = fmt::format("Chart {}", o.id);
}

std::vector<ChartObject>::const_iterator find_chart(const std::vector<ChartObject>& list, std::uint32_t id) {
  return std::find_if(list.begin(), list.end(), [&](const ChartObject& o) { return o.id == id; });
}

}  // namespace

std::expected<std::uint32_t, Error> Workbook::add_chart(SheetId sheet, ChartObject object) {
  if (auto ok = check_object(object); !ok) return std::unexpected(std::move(ok.error()));
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  const std::vector<ChartObject>& list = charts(sheet);
  if (object.id != 0 && find_chart(list, object.id) != list.end())
    return std::unexpected(duplicate_id(object.id));
  if (object.id == 0) {
    std::vector<std::uint32_t> used;
    used.reserve(list.size());
    for (const ChartObject& o : list) used.push_back(o.id);
    object.id = FreshIds(std::move(used)).take();
  }
  name_if_empty(object);
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  const std::uint32_t id = object.id;
  const bool pivot = object.pivot.has_value();
  (*data)->charts.push_back(std::move(object));
  if (pivot) sync_pivot_charts();
  return id;
}

std::expected<void, Error> Workbook::set_charts(SheetId sheet, std::vector<ChartObject> list) {
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  std::vector<std::uint32_t> used;
  for (const ChartObject& o : list) {
    if (auto ok = check_object(o); !ok) return ok;
    if (o.id == 0) continue;
    if (std::find(used.begin(), used.end(), o.id) != used.end()) return std::unexpected(duplicate_id(o.id));
    used.push_back(o.id);
  }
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
  ChartObject& o = sheets_[sheet.id].charts[static_cast<std::size_t>(it - list.begin())];
  std::swap(o.chart, model);
  return model;
}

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
  ChartObject removed = std::move(*at);
  own.erase(at);
  return removed;
}

const ChartObject* Workbook::chart(SheetId sheet, std::uint32_t id) const noexcept {
  const std::vector<ChartObject>& list = charts(sheet);
  const auto it = find_chart(list, id);
  return it == list.end() ? nullptr : &*it;
}

std::expected<void, Error> Workbook::set_chart_sheet(SheetId sheet, bool flag) {
  if (!knows(*this, sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->chart_sheet = flag;
  return {};
}

void Workbook::sync_pivot_charts() {}

}  // namespace model_sheet
