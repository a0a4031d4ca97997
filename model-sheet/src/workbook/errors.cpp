// The texts and wire codes of model_sheet::Error, one row per kind.
#include "model_sheet/workbook/error.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace model_sheet {
namespace {

struct KindRow {
  Error::Kind kind;
  std::string_view code;
  // "{}" stands for the payload where the kind has one.
  std::string_view text;
};

using K = Error::Kind;
constexpr KindRow kKinds[] = {
    {K::FromEngine, "", ""},
    {K::UnknownSheet, "unknown_sheet", "unknown sheet SheetId({})"},
    {K::InvalidRange, "invalid_range", "invalid range"},
    {K::RangeTooLarge, "range_too_large", "range has more than 4194304 cells"},
    {K::UnknownStyle, "unknown_style", "unknown style StyleId({})"},
    {K::InvalidDimension, "invalid_dimension", "invalid width/height {}"},
    {K::LastVisibleSheet, "last_visible_sheet", "a workbook needs at least one visible sheet"},
    {K::InvalidMerge, "invalid_merge", "invalid merge range"},
    {K::MergeOverlap, "merge_overlap", "merge range overlaps an existing merged range"},
    {K::InvalidView, "invalid_view", "invalid sheet view: {}"},
    {K::InvalidSnapshot, "invalid_snapshot", "invalid snapshot: {}"},
    {K::CannotSortMerged, "cannot_sort_merged", "cannot sort a range containing merged cells"},
    {K::NoAutoFilter, "no_auto_filter", "the sheet has no AutoFilter"},
    {K::InvalidRule, "invalid_rule", "invalid rule: {}"},
    {K::UnknownRule, "unknown_rule", "unknown rule {}"},
    {K::InvalidChart, "invalid_chart", "invalid chart: {}"},
    {K::UnknownChart, "unknown_chart", "unknown chart {}"},
    {K::InvalidAnnotation, "invalid_annotation", "invalid annotation: {}"},
    {K::PivotCellEdit, "pivot_cell", "cannot change this part of a pivot table"},
    {K::UnknownPivot, "unknown_pivot", "unknown pivot table {}"},
    {K::InvalidPivot, "invalid_pivot", "invalid pivot table: {}"},
    {K::PivotOverlap, "pivot_overlap", "a pivot table cannot overwrite the cells {}"},
    {K::InvalidTable, "invalid_table", "invalid table: {}"},
    {K::UnknownTable, "unknown_table", "unknown table {}"},
    {K::InvalidSlicer, "invalid_slicer", "invalid slicer: {}"},
    {K::ShiftMerged, "shift_merged", "We can't do that to a merged cell."},
    {K::ShiftTable, "shift_table",
     "This operation is not allowed. The operation is attempting to shift cells in a table or "
     "filtered range on your worksheet."},
    {K::SheetProtected, "sheet_protected",
     "The cell or chart you're trying to change is on a protected sheet. To make a change, "
     "unprotect the sheet. You might be requested to enter a password."},
    {K::WorkbookProtected, "workbook_protected",
     "The workbook is protected and cannot be changed."},
    {K::WrongPassword, "wrong_password",
     "The password you supplied is not correct. Verify that the CAPS LOCK key is off and be sure "
     "to use the correct capitalization."},
    {K::SpillPart, "spill_part", "You can't change part of an array."},
};

constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < std::size(kKinds); ++i)
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  return true;
}
static_assert(rows_in_kind_order(), "one row per kind, in the order of Error::Kind");
static_assert(std::size(kKinds) == 31);

// By the alternatives of EngineError::Variant.
constexpr std::string_view kEngineCodes[] = {
    "invalid_formula", "duplicate_sheet", "unknown_sheet",        "invalid_coord", "last_sheet",
    "invalid_sheet_index", "invalid_name", "duplicate_name", "unknown_name"};
static_assert(std::size(kEngineCodes) == std::variant_size_v<EngineError::Variant>);

const KindRow& row_of(Error::Kind k) { return kKinds[static_cast<std::size_t>(k)]; }

std::string payload_text(const Error::Payload& p) {
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const EngineError& e) const { return e.fmt(); }
    std::string operator()(std::uint32_t id) const { return fmt::format("{}", id); }
    std::string operator()(double v) const { return errors::dimension_text(v); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const CellRect& r) const {
      auto one = [](std::uint32_t v) { return std::uint64_t{v} + 1; };
      return fmt::format("R{}C{}:R{}C{}", one(r.r0), one(r.c0), one(r.r1), one(r.c1));
    }
  };
  return std::visit(Visit{}, p);
}

}  // namespace

std::string Error::to_string() const {
  if (kind_ == Kind::FromEngine) return std::get<EngineError>(payload_).fmt();
  const std::string_view text = row_of(kind_).text;
  const std::size_t at = text.find("{}");
  if (at == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, at));
  out += payload_text(payload_);
  out += text.substr(at + 2);
  return out;
}

std::string_view Error::code() const noexcept {
  if (const EngineError* e = engine_error()) return kEngineCodes[e->v.index()];
  return row_of(kind_).code;
}

namespace errors {

std::string dimension_text(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // Whole numbers below 2^53 print as their integer: each neighbour differs
  // by at most 1, so no shorter digits round-trip. This is the common case of
  // a snapshot's numbers.
  constexpr double kExact = 9007199254740992.0;  // 2^53
  if (v > -kExact && v < kExact && v == std::trunc(v) && !(v == 0 && std::signbit(v))) {
    std::array<char, 24> digits;
    const auto r =
        std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<std::int64_t>(v));
    return std::string(digits.data(), r.ptr);
  }
  // Between 1e-4 and 1e16 fmt's shortest form is positional and has the same
  // digits as the shortest fixed form, found about twice as fast; beyond,
  // it takes an exponent and the fixed form is written instead.
  const double size = std::fabs(v);
  if (size >= 1e-4 && size < 1e16) {
    // No double's shortest form is longer than 24 characters.
    std::array<char, 32> digits;
    const std::string_view text(digits.data(), fmt::format_to(digits.data(), FMT_COMPILE("{}"), v));
    if (text.find('e') == std::string_view::npos) return std::string(text);
  }
  // The fixed form of the largest doubles has 309 digits.
  std::array<char, 400> buf;
  const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed);
  return std::string(buf.data(), r.ptr);
}

}  // namespace errors
}  // namespace model_sheet
