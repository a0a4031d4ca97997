// AutoFilter and sort state elements: FilterReader takes the "autoFilter"
// and "sortState" elements of a worksheet or table part tag by tag into the
// model's AutoFilter and SortState (what the model cannot hold becomes a
// note), finish_filter stores them on the sheet, and the writers give the
// same elements back.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/xml.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/sortfilter/auto_filter.h"
#include "model_sheet/sortfilter/sort_state.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx {

namespace read {

using model_sheet::AutoFilter;
using model_sheet::DxfStyle;
using model_sheet::sortfilter::Criterion;
using model_sheet::sortfilter::Filter;
using model_sheet::sortfilter::SortState;

class FilterReader {
 public:
  // `dxfs`: the styles part's differential formats, in file order.
  explicit FilterReader(std::vector<DxfStyle> dxfs) : dxfs_(std::move(dxfs)) {}

  // Offers a start or empty-element tag by local name; true when it was an
  // element of the filter or sort state and is consumed here.
  bool start(std::string_view name, const codec::xml::Event& tag, bool empty);
  // The end tag of "autoFilter", "filterColumn" or "sortState".
  void end(std::string_view name);

  std::vector<warn::Note>& notes() { return notes_; }
  std::optional<AutoFilter>& auto_filter() { return auto_filter_; }
  std::optional<SortState>& sort_state() { return sort_state_; }

 private:
  void start_sort_condition(const codec::xml::Event& tag);
  void start_filter_element(std::string_view name, const codec::xml::Event& tag);

  std::vector<warn::Note> notes_;
  std::vector<DxfStyle> dxfs_;
  std::optional<AutoFilter> auto_filter_;
  std::optional<SortState> sort_state_;
  bool in_column_ = false;
  std::optional<Filter> filter_;  // inside a column: the filter being built
  std::uint32_t column_ = 0;
  bool unsupported_ = false;
  bool in_sort_state_ = false;
  bool in_auto_filter_ = false;
};

// The text of a wildcard pattern's plain part: "~x" gives x; none when the
// text is empty, holds an unescaped "*" or "?", or ends in a lone "~".
std::optional<std::string> literal(std::string_view text);
// A custom filter's operator and value as a criterion; none for an unknown
// operator.
std::optional<Criterion> filter_op(std::string_view op, std::string_view value);

// Stores what the reader found on the sheet: its notes (with "sheet") into
// the warnings, the AutoFilter without the columns outside its range (rows
// hidden below the header then marked filtered), the sort state when it has
// keys. A model refusal is Error::Model.
[[nodiscard]] std::expected<void, Error> finish_filter(model_sheet::Workbook& workbook, model_sheet::SheetId sheet,
                                                       std::string_view sheet_name, FilterReader&& reader,
                                                       warn::Warnings& warnings);

}  // namespace read

namespace write {

// "autoFilter" with its columns and, when given, the sort state inside it;
// colours as the index of an equal differential format (a colour filter
// without one is left out).
void auto_filter_xml(fmt_ooxml::xml::XmlOut& out, const model_sheet::AutoFilter& filter,
                     std::span<const model_sheet::DxfStyle> dxfs,
                     const model_sheet::sortfilter::SortState* sort_state = nullptr);
// "sortState" with one "sortCondition" per key.
void sort_state_xml(fmt_ooxml::xml::XmlOut& out, const model_sheet::sortfilter::SortState& state,
                    std::span<const model_sheet::DxfStyle> dxfs);

// The differential formats a save writes, each once in first-seen order:
// the formats of the conditional-format rules (sheets in tab order, rules in
// stored order), then per sheet the colours of the AutoFilter's colour
// filters (as font colour or fill) and of the sort state's colour keys.
std::vector<model_sheet::DxfStyle> collect_dxfs(const model_sheet::Workbook& workbook);

}  // namespace write

}  // namespace fmt_xlsx
