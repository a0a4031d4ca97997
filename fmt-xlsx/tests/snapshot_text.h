// The snapshot text of a workbook for round-trip comparisons.
#pragma once

#include <string>
#include <string_view>

#include "model_sheet/snapshot/snapshot.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::test {

// The snapshot text without the legacy-formula marks. A formula whose result
// is one value is saved in the plain form, and every plain formula reads back
// marked legacy; the mark changes nothing for such a formula, so the round
// trips compare everything else.
inline std::string without_legacy_marks(std::string text) {
  static constexpr std::string_view kMark = ",\"legacy\":true";
  for (auto at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at))
    text.erase(at, kMark.size());
  return text;
}

inline std::string compared_snapshot(const model_sheet::Workbook& wb) {
  return without_legacy_marks(model_sheet::snapshot::write(wb.to_snapshot()));
}

// The whole snapshot text, legacy marks included: what a load of a saved
// load must give back exactly (a formula that reads back legacy was saved
// plain and reads back legacy again).
inline std::string full_snapshot(const model_sheet::Workbook& wb) {
  return model_sheet::snapshot::write(wb.to_snapshot());
}

}  // namespace fmt_xlsx::test
