// StructRef: a structured table reference as it sits in a formula tree
// (Sales[Amount], [@Qty], T[[#Headers],[A]:[B]]), its two written forms and
// the pieces its bracket text is read with. Resolution against a table lives
// in table_def.h.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine_formula/ast/parse_error.h"

namespace engine_formula {

// An item specifier; the declaration order is also the sort order of items.
enum class TableItem : std::uint8_t {
  All = 0,      // "#All"
  Headers = 1,  // "#Headers"
  Data = 2,     // "#Data"
  Totals = 3,   // "#Totals"
  ThisRow = 4,  // "#This Row"
};

// The keyword as written: "#All", "#Headers", "#Data", "#Totals", "#This Row".
std::string_view table_item_keyword(TableItem item) noexcept;

struct StructRef {
  std::optional<std::string> table;       // none: the table holding the formula cell
  std::vector<TableItem> items;           // empty: the data rows
  // First (or only) column, unescaped. Named with a trailing underscore
  // because `column` is the factory below.
  std::optional<std::string> column_;
  std::optional<std::string> column_end;  // last column of a span; only with `column_`
  bool for_file = false;                  // false: "@" shorthand; true: [#This Row] written out

  // Reads the bracket text (outer brackets included) of one structured
  // reference token. Fails with "invalid structured reference: {reason}" at
  // `position`.
  [[nodiscard]] static std::expected<StructRef, ParseError> parse(
      std::optional<std::string> table, std::string_view bracket_text, std::size_t position);

  // The reference to one whole data column (no items, no span, display form).
  static StructRef column(std::optional<std::string> table, std::string name);

  bool is_this_row() const noexcept;

  // A copy with for_file false.
  StructRef display_form() const;

  // A copy with for_file true whose table is its own table name, else
  // `fallback_table`.
  StructRef file_form(std::optional<std::string_view> fallback_table) const;

  // Sorts items by TableItem order, drops repeats, and reduces a list holding
  // All to [All].
  void normalize();

  // The written text: the table name as stored, then the brackets.
  std::string to_string() const;

  bool operator==(const StructRef&) const = default;
};

// The item for a keyword: white-space runs count as one space, the ends are
// trimmed, ASCII case is ignored. Anything else gives none.
std::optional<TableItem> table_item_from_keyword(std::string_view text);

namespace structured {

// One part of a bracket list: a bracketed text (unescaped, untrimmed) or a
// colon. `literal_start` records that the first non-blank character of the
// text was written escaped, so that a column named "#x" (written '#x) is
// not taken for an item keyword.
struct Part {
  bool is_colon = false;
  std::string text;
  bool literal_start = false;

  bool operator==(const Part&) const = default;
};

// Splits "[a],[#Data],[b]:[c]" into its parts; none for unbalanced or stray
// characters.
std::optional<std::vector<Part>> split_parts(std::string_view text);

// A single column part, or column, colon, column. Texts starting with an
// unescaped "#" are not columns. Anything else gives none.
struct ColumnSpec {
  std::string column;
  std::optional<std::string> column_end;

  bool operator==(const ColumnSpec&) const = default;
};
std::optional<ColumnSpec> column_spec(const std::vector<Part>& parts);

// An apostrophe before every "#", "'", "[" and "]".
std::string escape(std::string_view text);

// Drops each apostrophe and takes the character after it literally; a final
// apostrophe is dropped.
std::string unescape(std::string_view text);

}  // namespace structured
}  // namespace engine_formula
