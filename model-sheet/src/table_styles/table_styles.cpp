// Built-in table style names, the check and lookups of the workbook's table
// styles, storing them, and pointing tables at renamed or surviving styles.
#include "model_sheet/table_styles/table_styles.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <unordered_set>

#include "engine_formula/value/text.h"
#include "model_sheet/tables/table.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace ev = engine_formula::value;

namespace {

// A position in this array is the numeric value of the element type, since from_file_name casts
// the index straight to the enum. Its order must match the enumerators, and the four stripes must
// stay last for is_stripe.
constexpr std::array<std::string_view, 9> kElementFileNames = {
    "wholeTable",     "headerRow",       "totalRow",          "firstColumn",        "lastColumn",
    "firstRowStripe", "secondRowStripe", "firstColumnStripe", "secondColumnStripe"};
constexpr std::array<std::string_view, 9> kElementEnumerators = {
    "WholeTable",     "HeaderRow",       "TotalRow",          "FirstColumn",        "LastColumn",
    "FirstRowStripe", "SecondRowStripe", "FirstColumnStripe", "SecondColumnStripe"};

constexpr std::string_view kFallbackStyle = "TableStyleMedium2";

}  // namespace

namespace table_style_element_type {

std::optional<TableStyleElementType> from_file_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kElementFileNames.size(); ++i)
    if (kElementFileNames[i] == name) return static_cast<TableStyleElementType>(i);
  return std::nullopt;
}

// Indexes without a range check, so the value must be one of the nine kinds.
std::string_view enumerator_name(TableStyleElementType t) noexcept {
  return kElementEnumerators[static_cast<std::size_t>(t)];
}

bool is_stripe(TableStyleElementType t) noexcept { return t >= TableStyleElementType::FirstRowStripe; }

}  // namespace table_style_element_type

namespace table_styles {

// Matches case exactly: prefix, then a kind's word, then nothing but a number from 1 to that
// kind's highest. With a kind whose word is "Medium", "TableStyleMedium2" leaves "Medium2", then
// "2", and gives 2 if highest is at least 2.
std::optional<std::uint32_t> builtin_number(std::string_view name, std::string_view prefix,
                                            std::span<const BuiltinKind> kinds) noexcept {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  for (const BuiltinKind& k : kinds) {
    if (!name.starts_with(k.word)) continue;
    const std::string_view digits = name.substr(k.word.size());
    // Three digits at most keep the value within 999, so the parse cannot overflow. A leading zero
    // is refused, so "Medium02" is not another spelling of "Medium2". A failed candidate goes on
    // to the next kind, whose word may still fit.
    if (digits.empty() || digits.size() > 3 || digits.front() == '0') continue;
    bool all_digits = true;
    // from_chars stops at the first non-digit and would read "2x" as 2, so the whole tail is
    // tested first.
    for (char c : digits) all_digits = all_digits && c >= '0' && c <= '9';
    if (!all_digits) continue;
    std::uint32_t n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (n >= 1 && n <= k.highest) return n;
  }
  return std::nullopt;
}

bool is_builtin_table_style(std::string_view name) noexcept {
  return builtin_number(name, "TableStyle", kTableStyleKinds).has_value();
}

bool is_builtin_style(std::string_view name) noexcept {
  return is_builtin_table_style(name) || builtin_number(name, "PivotStyle", kPivotStyleKinds).has_value();
}

}  // namespace table_styles

// The pointer leads into elements and is valid only while that vector is unchanged. If a kind
// occurs twice the first wins, which check() rules out.
const TableStyleElement* CustomTableStyle::element(TableStyleElementType type) const noexcept {
  for (const TableStyleElement& e : elements)
    if (e.kind == type) return &e;
  return nullptr;
}

std::expected<void, Error> TableStyles::check() const {
  // Stored names folded once: each style is compared with those before it.
  std::unordered_set<std::string> earlier;
  for (const CustomTableStyle& style : custom) {
    const std::string_view trimmed = ev::trim_unicode(style.name);
    // The limit counts bytes of the trimmed name, not letters.
    if (trimmed.empty() || trimmed.size() > 255) return std::unexpected(tables::invalid("a table style needs a name"));
    if (table_styles::is_builtin_style(trimmed))
      return std::unexpected(tables::invalid(fmt::format("{} is a built-in style", tables::quoted(trimmed))));
    if (earlier.contains(ev::ascii_lower(trimmed)))
      return std::unexpected(tables::invalid(fmt::format("duplicate table style {}", tables::quoted(trimmed))));
    earlier.insert(ev::ascii_lower(style.name));
    // Starts afresh for each style, so two styles may both format the header row, but one style
    // may not do so twice.
    std::array<bool, 9> seen{};
    for (const TableStyleElement& e : style.elements) {
      const auto kind = static_cast<std::size_t>(e.kind);
      if (seen[kind])
        return std::unexpected(tables::invalid(fmt::format(
            "{}: duplicate element {}", trimmed, table_style_element_type::enumerator_name(e.kind))));
      seen[kind] = true;
      // Only stripes may span more than one row or column: size 2 passes for FirstRowStripe and
      // fails for HeaderRow, while 0 and 10 fail for every kind.
      const bool fits = e.size >= 1 && e.size <= 9 && (e.size == 1 || table_style_element_type::is_stripe(e.kind));
      if (!fits) return std::unexpected(tables::invalid(fmt::format("{}: invalid stripe size {}", trimmed, e.size)));
    }
  }
  // No default at all is accepted. Being a built-in pivot style is not enough, as only table
  // built-ins and the custom list are asked.
  if (default_style && !table_styles::is_builtin_table_style(*default_style) && !get(*default_style))
    return std::unexpected(
        tables::invalid(fmt::format("unknown default table style {}", tables::quoted(*default_style))));
  return {};
}

// Built-in names must match in case, while custom ones match with ASCII case ignored.
bool TableStyles::exists(std::string_view name) const {
  return table_styles::is_builtin_table_style(name) || get(name) != nullptr;
}

const CustomTableStyle* TableStyles::get(std::string_view name) const {
  for (const CustomTableStyle& s : custom)
    if (ev::ascii_ieq(s.name, name)) return &s;
  return nullptr;
}

// The check runs before the move, so a refused set leaves the current styles in place. Tables are
// not touched here; retarget_table_styles judges them against the styles stored at the time it is
// called.
std::expected<void, Error> Workbook::set_table_styles(TableStyles styles) {
  if (auto checked = styles.check(); !checked) return checked;
  table_styles = std::move(styles);
  return {};
}

// Every sheet's new list is built and checked before any is stored, so that
// a refusal leaves every sheet as it was.
std::expected<std::vector<SheetId>, Error> Workbook::retarget_table_styles(std::span<const StyleRename> renames) {
  const std::string fallback = table_styles.default_style ? *table_styles.default_style : std::string(kFallbackStyle);
  std::unordered_set<std::string> custom_names;
  // Folded once, so that each table costs a set lookup instead of a scan of the custom styles.
  for (const CustomTableStyle& s : table_styles.custom) custom_names.insert(ev::ascii_lower(s.name));
  auto keeps = [&](std::string_view style) {
    return table_styles::is_builtin_table_style(style) || custom_names.contains(ev::ascii_lower(style));
  };

  std::vector<std::pair<SheetId, std::vector<tables::Table>>> changed;
  for (const auto& [sheet, name] : sheets()) {
    const tables::TableList& now = sheet_data(sheet).tables;
    std::vector<tables::Table> list;
    bool any = false;
    for (std::size_t i = 0; i < now.size(); ++i) {
      const tables::Table& t = now[i];
      if (t.style.empty()) continue;
      std::string style = t.style;
      // Only the first matching rename applies and its result is not renamed again, so A to B
      // together with B to A swaps the two styles.
      for (const StyleRename& r : renames) {
        if (ev::ascii_ieq(r.from, style)) {
          style = r.to;
          break;
        }
      }
      // Tested after the rename, so a new name that does not exist also ends at the fallback.
      if (!keeps(style)) style = fallback;
      if (style == t.style) continue;
      // The sheet's list is copied at its first changed table only; copying again would lose the
      // changes already made to it.
      if (!any) list = now.to_vector();
      any = true;
      list[i].style = std::move(style);
    }
    if (any) changed.emplace_back(sheet, std::move(list));
  }
  for (const auto& [sheet, list] : changed)
    if (auto checked = validate_tables(sheet, list); !checked) return std::unexpected(std::move(checked.error()));
  std::vector<SheetId> out;
  for (auto& [sheet, list] : changed) {
    store_tables(sheet, std::move(list));
    out.push_back(sheet);
  }
  // Run once, after all the sheets are stored, because it rebuilds the engine's definitions from
  // every table in the workbook.
  if (!out.empty()) (void)sync_tables();
  return out;
}

}  // namespace model_sheet
