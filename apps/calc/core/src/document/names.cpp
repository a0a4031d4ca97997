// Defined names as the document shows them.
#include <algorithm>
#include <utility>

#include "calc_core/document/document.h"

namespace calc_core {

// Pairs two lists by position: the model's names give the texts and flags, the engine's entry at
// the same index gives the range.
std::vector<NameInfo> CalcDocument::name_infos() const {
  const std::vector<model_sheet::DefinedName> names = workbook.names();
  const auto entries = workbook.engine.names();
  // Stops at the shorter list, so neither index can run past its end.
  const std::size_t n = std::min(names.size(), entries.size());
  const auto order = workbook.engine.sheet_order();
  // Workbook-wide names have no sheet of their own, so their ranges are resolved from the first
  // sheet, or from id 0 if there is none.
  const SheetId first = order.empty() ? SheetId{0} : order.front();
  std::vector<NameInfo> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const model_sheet::DefinedName& d = names[i];
    NameInfo info;
    info.name = d.name;
    info.sheet = d.scope.sheet();
    info.refers_to = d.refers_to;
    info.comment = d.comment;
    info.hidden = d.hidden;
    info.builtin = d.builtin;
    // A range another workbook cached is read, but is no sheet to go to.
    if (auto r = workbook.engine.name_range(entries[i], info.sheet.value_or(first)); r && workbook.engine.sheet_name(r->sheet))
      info.range = SheetRect{r->sheet.id, r->r0, r->c0, r->r1, r->c1};
    out.push_back(std::move(info));
  }
  return out;
}

std::expected<std::vector<names::NameRow>, CalcError> CalcDocument::name_rows(SheetId sheet) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  std::vector<NameInfo> infos = name_infos();
  // name_infos makes at most one row per engine entry and skips none, so index i means the same
  // name in both lists.
  const auto entries = workbook.engine.names();
  std::vector<names::NameRow> out;
  out.reserve(infos.size());
  for (std::size_t i = 0; i < infos.size(); ++i) {
    // Evaluated as if from the top left cell of the name's own sheet, or of the asked sheet for a
    // workbook-wide name.
    const CellCoord at{infos[i].sheet.value_or(sheet), 0, 0};
    std::string value = names::preview_value(workbook.engine.name_value(entries[i], at));
    out.push_back(names::NameRow{std::move(infos[i]), std::move(value)});
  }
  return out;
}

std::expected<std::optional<std::string>, CalcError> CalcDocument::name_at(SheetId sheet, const Rect& rect) const {
  if (auto s = this->sheet(sheet); !s) return std::unexpected(std::move(s.error()));
  const std::vector<NameInfo> infos = name_infos();
  // Only an exact match counts: a name over rows 0 to 4 is not found for rows 0 to 3. A name
  // without a range never matches.
  const SheetRect wanted{sheet.id, rect.r0, rect.c0, rect.r1, rect.c1};
  auto search = [&](std::optional<SheetId> scope) -> std::optional<std::string> {
    for (const NameInfo& info : infos)
      if (info.sheet == scope && !info.hidden && info.range == wanted) return info.name;
    return std::nullopt;
  };
  // A name scoped to this sheet wins over a workbook-wide one for the same range; within a scope
  // the first in list order is taken.
  if (auto own = search(sheet)) return own;
  return search(std::nullopt);
}

}  // namespace calc_core
