// The workbook aggregate: per-sheet access, calculation settings, and the
// cell-content operations forwarded to the engine.
#include "model_sheet/workbook/workbook.h"

#include <functional>

#include "workbook/door.h"

namespace model_sheet {

using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

CalcMode calc::mode_from_file_name(std::string_view name) noexcept {
  if (name == "autoNoTable") return CalcMode::AutomaticNoTables;
  if (name == "manual") return CalcMode::Manual;
  return CalcMode::Automatic;
}

std::size_t NameKeyHash::operator()(const NameKey& k) const noexcept {
  const std::size_t h = std::hash<std::string>{}(k.lower_name);
  const std::uint64_t scope = std::hash<NameScope>{}(k.scope);
  return engine_formula::coord::mix(h ^ (scope << 1));
}

Workbook::Workbook() { sheets_.emplace_back(); }
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

const SheetData& Workbook::sheet_data(SheetId sheet) const noexcept {
  return sheet.id < sheets_.size() ? sheets_[sheet.id] : default_sheet();
}

std::expected<SheetData*, Error> Workbook::sheet_data_mut(SheetId sheet) {
  if (!engine.sheet_name(sheet)) return std::unexpected(Error::unknown_sheet(sheet));
  if (sheet.id >= sheets_.size()) sheets_.resize(std::size_t{sheet.id} + 1);
  return &sheets_[sheet.id];
}

Recalc Workbook::set_calc_settings(const CalcSettings& settings) {
  calc = settings;
  return engine.set_manual(settings.mode == CalcMode::Manual);
}

std::expected<void, Error> Workbook::check_coord(std::uint32_t row, std::uint32_t col) {
  if (row > LAST_ROW || col > LAST_COL) return std::unexpected(Error::out_of_range());
  return {};
}

std::expected<Recalc, Error> Workbook::set_input(const CellCoord& cell, std::string_view text) {
  std::string repaired;
  auto r = engine.set_input(cell, door::text(text, repaired));
  if (!r) return std::unexpected(Error(std::move(r.error())));
  return std::move(*r);
}

std::expected<Recalc, Error> Workbook::set_content(const CellCoord& cell, CellContent content) {
  if (const CellContent::Formula* f = content.if_formula();
      f && !engine_formula::value::utf8::is_valid(f->text)) {
    // The tree came from the ill-formed text: the repaired text is entered
    // as typed, so that text and tree agree.
    return set_input(cell, f->text);
  }
  if (auto* v = content.if_value_mut()) {
    if (const std::string* t = v->if_text(); t && !engine_formula::value::utf8::is_valid(*t)) {
      *v = engine_formula::Value::from_text(engine_formula::value::utf8::make_valid(*t));
    }
  }
  auto r = engine.set_content(cell, std::move(content));
  if (!r) return std::unexpected(Error(std::move(r.error())));
  return std::move(*r);
}

std::expected<Recalc, Error> Workbook::clear(const CellCoord& cell) {
  auto r = engine.clear(cell);
  if (!r) return std::unexpected(Error(std::move(r.error())));
  return std::move(*r);
}

engine_formula::Value Workbook::value(const CellCoord& cell) const { return engine.value(cell); }

std::optional<std::string> Workbook::formula_text(const CellCoord& cell) const {
  return engine.formula_text(cell);
}

std::vector<std::pair<SheetId, std::string>> Workbook::sheets() const {
  std::vector<std::pair<SheetId, std::string>> out;
  for (SheetId id : engine.sheet_order()) {
    if (const std::optional<std::string_view> name = engine.sheet_name(id))
      out.emplace_back(id, std::string(*name));
  }
  return out;
}

std::optional<SheetProtection> Workbook::active_protection(SheetId sheet) const {
  const std::optional<SheetProtection>& p = sheet_data(sheet).protection;
  if (p && p->sheet) return p;
  return std::nullopt;
}

std::expected<void, Error> Workbook::set_sheet_protection(SheetId sheet,
                                                          std::optional<SheetProtection> p) {
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(std::move(data.error()));
  (*data)->protection = std::move(p);
  return {};
}

}  // namespace model_sheet
