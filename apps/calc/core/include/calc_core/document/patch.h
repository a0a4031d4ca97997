// CalcPatch: what one edit changed, as the front end must see it after the
// step (changed cells, columns and rows per sheet, sheet tabs, styles, the
// circular-reference message, structural edits and the per-feature members),
// with its JSON form and the merging of a later step's patch into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "calc_core/document/feature_views.h"
#include "calc_core/document/name_info.h"
#include "calc_core/document/views.h"
#include "codec/json/record.h"
#include "model_sheet/protection/protection.h"
#include "model_sheet/style/cell_style.h"
#include "model_sheet/workbook/object_kinds.h"

namespace calc_core {

struct CalcPatch {
  // Every sheet in tab order, when the set, order or state of sheets changed.
  std::optional<std::vector<SheetInfo>> sheets;
  std::vector<SheetCells> cells;
  std::vector<SheetCols> cols;
  std::vector<SheetRows> rows;
  // The whole style list, position = StyleId, when styles were added.
  std::optional<std::vector<model_sheet::CellStyle>> styles;
  // The circular-reference message to show after this edit.
  std::optional<std::string> cycle;
  std::vector<StructuralChange> structural;  // in the order made
  std::vector<SheetMerges> merges;
  std::optional<SheetId> activate_sheet;
  std::vector<SheetId> cf_sheets;
  std::vector<SheetId> chart_sheets;
  std::vector<SheetId> sparkline_sheets;
  std::optional<std::vector<NameInfo>> names;
  std::vector<SheetAnnotations> annotations;
  std::optional<std::vector<model_sheet::Person>> persons;
  std::vector<SheetId> pivot_sheets;
  std::optional<std::vector<std::uint32_t>> stale_pivots;
  std::optional<DuplicatesResult> duplicates;
  std::vector<SheetId> picture_sheets;
  std::unique_ptr<model_sheet::WorkbookProtection> workbook_protection;
  std::unique_ptr<model_sheet::TableStyles> table_styles;
  std::optional<calc_tools::CalcState> calc;

  // Folds `later` (the patch of the step after this one's) into this patch,
  // consuming it: single values are replaced when `later` has them; sheet-id
  // lists gain the ids they lack, in `later`'s order; annotations and merges
  // replace this patch's entry of the same sheet; each structural edit of
  // `later` drops this patch's cells, columns and rows of its sheet and is
  // appended; cell, column and row views replace the earlier view of the
  // same item or are appended to their sheet's group. Cannot fail.
  void merge(CalcPatch&& later);

  // Whether nothing is set: every list empty, every optional member absent.
  bool is_empty() const noexcept;

  static constexpr auto json = [] {
    using namespace codec::json;
    using P = CalcPatch;
    return members("CalcPatch", required("sheets", &P::sheets), required("cells", &P::cells),
                   required("cols", &P::cols), required("rows", &P::rows), required("styles", &P::styles),
                   required("cycle", &P::cycle), required("structural", &P::structural),
                   defaulted("merges", &P::merges).skip_if_empty(),
                   optional("activateSheet", &P::activate_sheet).skip_if_empty(),
                   defaulted("cfSheets", &P::cf_sheets).skip_if_empty(),
                   defaulted("chartSheets", &P::chart_sheets).skip_if_empty(),
                   defaulted("sparklineSheets", &P::sparkline_sheets).skip_if_empty(),
                   optional("names", &P::names).skip_if_empty(),
                   defaulted("annotations", &P::annotations).skip_if_empty(),
                   optional("persons", &P::persons).skip_if_empty(),
                   defaulted("pivotSheets", &P::pivot_sheets).skip_if_empty(),
                   optional("stalePivots", &P::stale_pivots).skip_if_empty(),
                   optional("duplicates", &P::duplicates).skip_if_empty(),
                   defaulted("pictureSheets", &P::picture_sheets).skip_if_empty(),
                   optional("workbookProtection", &P::workbook_protection).with<ProtectionViewMember>().skip_if_empty(),
                   optional("tableStyles", &P::table_styles).skip_if_empty(),
                   optional("calc", &P::calc).skip_if_empty());
  }();
};

// Where the first view of each item sits in its sheet's group (cells by
// (row, col), columns and rows by line), per sheet.
struct PatchViewIndex {
  struct Items {
    // While a group's keys have only ascended, a key above the last one is
    // new and no map is needed; the map is built at the first key that is
    // not, and then holds every key.
    std::unordered_map<std::uint64_t, std::size_t> at;
    bool mapped = false;
    std::optional<std::uint64_t> last;
  };
  std::unordered_map<SheetId, Items> cells, cols, rows;
};

// Folds the patches of a run of steps into one, exactly as merging each into
// the one before would. The index of the views folded so far is kept between
// steps, so n single-cell steps cost O(n) rather than O(n²).
class PatchFold {
 public:
  void add(CalcPatch&& later);
  [[nodiscard]] CalcPatch take() && noexcept { return std::move(patch_); }

 private:
  CalcPatch patch_;
  PatchViewIndex index_;
};

// The compact JSON text of the patch, written straight into `out`.
void write_patch(std::string& out, const CalcPatch& patch);

}  // namespace calc_core
