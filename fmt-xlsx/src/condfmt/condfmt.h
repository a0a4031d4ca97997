// The conditional-format and data-validation parts of a worksheet: the
// shared readers and writers (numbers, flags, formulas, range lists,
// thresholds, quoted texts, the x14 id of a rule), the reader that turns a
// worksheet's rule, validation and extension elements into model lists, and
// the writers of the plain elements and of the x14 extension entries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/context.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::condfmt {

using fmt_ooxml::xml::El;
using fmt_ooxml::xml::XmlOut;

// ---- shared readers ----------------------------------------------------------------
// The attribute, trimmed, as an unsigned decimal (an optional leading "+");
// none when absent, empty, signed, not all digits or past `max`.
std::optional<std::uint32_t> num(const El& el, std::string_view attr, std::uint32_t max = 0xFFFFFFFFu);
// The attribute as the file format's boolean; none when absent or not one.
std::optional<bool> flag(const El& el, std::string_view attr);
// The text of the child `f`, else the element's own text; trimmed, the
// future-function prefixes taken off.
std::string formula_text(const El& el);
// Every white-space separated range of the text; none when one piece does
// not read.
std::optional<std::vector<engine_formula::CellRect>> sqref(std::string_view text);
// One threshold element; none for an unknown or missing type.
std::optional<model_sheet::CfValue> cfvo(const El& el);

// ---- shared writers ----------------------------------------------------------------
// The ranges' A1 names joined by single spaces.
std::string sqref_text(std::span<const engine_formula::CellRect> ranges);
// The text in double quotes, each double quote inside doubled.
std::string quote(std::string_view text);
// "{SSSSSSSS-0000-4000-8000-RRRRRRRRRRRR}": the sheet id + 1 and the rule id,
// upper-case hexadecimal.
std::string x14_id(engine_formula::SheetId sheet, std::uint32_t rule_id);

// ---- reading -------------------------------------------------------------------------
// One validation element (plain or x14), or the text of why it is refused.
std::variant<model_sheet::DataValidation, std::string> data_validation(const El& el);
// The items of a quoted list ("a,b"), or none when the text is not one.
std::optional<std::vector<std::string>> literal_list(std::string_view text);
// Merges an x14 data bar element into a data bar read from the plain form.
void merge_x14_bar(model_sheet::CfKind::DataBar& bar, const El& el);

// The worksheet's rule, validation and extension elements, given one at a
// time in document order; `finish` stores every sheet list once.
class Loader {
 public:
  Loader(model_sheet::Workbook& workbook, engine_formula::SheetId sheet, std::span<const model_sheet::DxfStyle> dxfs)
      : workbook_(workbook), sheet_(sheet), dxfs_(dxfs) {}
  // One of the worksheet's `conditionalFormatting`, `dataValidations` or
  // `extLst` elements; other names are passed over. `raw`: the element's
  // bytes, of which an extension list keeps the rules it cannot read.
  void add(const El& el, std::string_view raw = {});
  // The extension-list rules kept as read (after finish: with the
  // validations the model refused), taken.
  std::vector<std::string> take_kept_formats() { return std::move(kept_formats_); }
  std::vector<std::string> take_kept_validations() { return std::move(kept_validations_); }
  // Merges the x14 bars, orders the rules by file priority, checks each
  // rule and validation (a refusal drops it with a warning) and stores both
  // lists; the warnings in the order they arose, without the sheet name.
  std::vector<warn::Note> finish() &&;

 private:
  struct Pending {
    std::uint32_t priority;
    std::size_t index;
    model_sheet::CfRule rule;
    std::optional<std::string> x14;
  };
  void formatting(const El& el);
  void validations(const El& el);
  void extension(const El& el, std::string_view raw);
  void store_rules(std::vector<model_sheet::CfRule> list, std::size_t kept);
  void store_validations(std::vector<model_sheet::DataValidation> list, std::size_t kept);

  model_sheet::Workbook& workbook_;
  engine_formula::SheetId sheet_;
  std::span<const model_sheet::DxfStyle> dxfs_;
  std::vector<Pending> rules_;
  std::vector<std::pair<std::string, El>> bars_;
  std::vector<model_sheet::DataValidation> validations_;
  // Beside each of validations_: its element as read when it came from the
  // extension list (kept as read should the model refuse it).
  std::vector<std::optional<std::string>> validation_raw_;
  std::int32_t dropped_x14_ = 0;
  std::vector<std::string> kept_formats_;
  std::vector<std::string> kept_validations_;
  std::vector<warn::Note> warnings_;
};

// ---- writing -------------------------------------------------------------------------
// The first place of each differential format in a list, found by a hash of
// its written form, so that looking up every rule's format costs one probe.
class DxfIndex {
 public:
  explicit DxfIndex(std::span<const model_sheet::DxfStyle> dxfs);
  // The first position of an equal entry; none when the list has none.
  std::optional<std::size_t> find(const model_sheet::DxfStyle& dxf) const;
  // Adds the entry when no equal one is there; whether it was added.
  bool add(const model_sheet::DxfStyle& dxf, std::size_t place);

 private:
  std::unordered_map<std::string, std::size_t> places_;
};

// The sheet's rules, each in its own `conditionalFormatting`, then the
// plain `dataValidations` element (nothing for a sheet without either).
void write_sheet_rules(XmlOut& out, const model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
                       std::span<const model_sheet::DxfStyle> dxfs);
// One validation in the plain form, or the x14 form when `x14`.
void validation_xml(XmlOut& out, const model_sheet::DataValidation& v, bool x14);
// Whether a formula of the validation names another sheet.
bool needs_x14(const model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
               const model_sheet::DataValidation& v);
// Whether the sheet's extension list has an entry of these parts.
bool has_ext(const model_sheet::Workbook& workbook, engine_formula::SheetId sheet);
// The data bar entry, then the validations entry, of the extension list.
void sheet_ext_xml(XmlOut& out, const model_sheet::Workbook& workbook, engine_formula::SheetId sheet,
                   const KeptExtensions* kept = nullptr);

}  // namespace fmt_xlsx::condfmt
