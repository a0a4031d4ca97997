// Pivot caches and pivot tables in XLSX files: every cache definition with
// its records and every pivot table part read into the workbook's pivot
// model (what the model cannot represent kept read-only with its text), and
// the parts written back from the model on save.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::pivot {

// The most items a cache read from a file may hold (records times fields);
// a larger cache is kept read-only ("too many records").
inline constexpr std::uint64_t kMaxCacheItems = 16'777'216;

// Reads the pivot caches the workbook part lists (cache id, relationship id)
// and the pivot tables of every worksheet, installs them, refreshes the
// caches marked for refresh on load that a table uses, and adds every part
// reached to `consumed`. `num_fmts` are the styles part's custom number
// formats by id. A part that is not well-formed XML, or a relationship
// target that does not resolve, ends the load; everything else warns.
[[nodiscard]] std::expected<std::vector<warn::Note>, Error> load(
    const fmt_ooxml::Package& pkg, const fmt_ooxml::PartName& book, model_sheet::Workbook& wb,
    std::span<const std::pair<std::uint32_t, std::string>> caches, std::span<const tables::SheetRef> sheets,
    const std::map<std::uint32_t, std::string>& num_fmts, std::set<fmt_ooxml::PartName>& consumed);

// A pivot cache field a slicer filters: (cache id, field index).
using SlicerUse = std::pair<std::uint32_t, std::uint32_t>;

// The pivot writer state of one save: pivot table parts numbered over the
// workbook, and the caches the written parts use, in order of first use.
class PivotParts {
 public:
  // One part per pivot table of the sheet with its relationships; a table
  // whose cache is missing is left out. Fails only on a refused part name.
  [[nodiscard]] std::expected<void, Error> write_tables(fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels,
                                                        const model_sheet::Workbook& wb, engine_formula::SheetId sheet);

  // Records that slicers use these caches, so that a cache no pivot table
  // uses is written all the same. Call before write_caches.
  void use_slicer_caches(std::span<const SlicerUse> uses);

  // The definition and records parts of every cache in use, with the
  // workbook's relationships to them; the (cache id, relationship id) pairs
  // for the workbook's "pivotCaches".
  [[nodiscard]] std::expected<std::vector<std::pair<std::uint32_t, std::string>>, Error> write_caches(
      fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& book_rels, const model_sheet::Workbook& wb);

  std::uint32_t table_count = 0;
  std::vector<std::uint32_t> cache_ids;
  std::vector<SlicerUse> slicer_uses;
};

// The number formats of pivot cache fields and value fields that are not
// built in, in a fixed order. The styles part lists them after the cells'
// codes, so that a format no cell uses keeps an id to be named by.
std::vector<std::string> format_codes(const model_sheet::Workbook& wb);

// The (cache id, field) pairs the workbook's pivot slicer caches filter, in
// cache order: a pivot cache only slicers use is written all the same, its
// field with shared items for the slicer's item list.
std::vector<SlicerUse> slicer_uses(const model_sheet::Workbook& wb);

}  // namespace fmt_xlsx::pivot
