// Calculated fields and calculated items of pivot tables on the workbook:
// the common checks, then the change on a copy of the cache, installed for
// every pivot table on it.
#include <utility>

#include "workbook/pivot_edit.h"

namespace model_sheet {

std::expected<Recalc, Error> Workbook::set_calculated_field(std::uint32_t id, std::optional<std::uint32_t> field,
                                                            std::string_view name,
                                                            const std::optional<std::string>& formula) {
  auto target = pivots::edit_target(*this, id);
  if (!target) return std::unexpected(target.error());
  auto edit = pivot::calc::field_edit(std::move(target->cache), field, name, formula);
  if (!edit) return std::unexpected(edit.error());
  return pivots::install(*this, id, std::move(*edit));
}

std::expected<Recalc, Error> Workbook::set_calculated_item(std::uint32_t id, std::uint32_t field,
                                                           std::optional<std::uint32_t> item, std::string_view name,
                                                           const std::optional<std::string>& formula) {
  auto target = pivots::edit_target(*this, id);
  if (!target) return std::unexpected(target.error());
  auto edit = pivot::calc::item_edit(std::move(target->cache), field, item, name, formula);
  if (!edit) return std::unexpected(edit.error());
  return pivots::install(*this, id, std::move(*edit));
}

}  // namespace model_sheet
