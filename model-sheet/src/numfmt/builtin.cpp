// The built-in number format ids of the spreadsheet file format and their
// codes, with the substitutes readers use for ids that have no code.
#include "model_sheet/numfmt/numfmt.h"

#include <array>
#include <utility>

#include "engine_formula/value/text.h"

namespace model_sheet::numfmt {
namespace {

struct Builtin {
  std::uint16_t id;
  std::string_view code;
};

constexpr std::array<Builtin, 36> kBuiltins = {{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, R"("$"#,##0_);\("$"#,##0\))"},
    {6, R"("$"#,##0_);[Red]\("$"#,##0\))"},
    {7, R"("$"#,##0.00_);\("$"#,##0.00\))"},
    {8, R"("$"#,##0.00_);[Red]\("$"#,##0.00\))"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},  // escaped: "??/" would read as a trigraph
    {14, "mm-dd-yy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yy h:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {41, R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))"},
    {42, R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))"},
    {43, R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))"},
    {44, R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
}};

}  // namespace

std::optional<std::uint16_t> builtin_id(std::string_view code) noexcept {
  if (code.size() == 7 && engine_formula::value::ascii_ieq(code, "General")) return 0;
  for (const Builtin& b : kBuiltins) {
    if (b.code == code) return b.id;
  }
  return std::nullopt;
}

std::optional<std::string_view> builtin_code(std::uint16_t id) noexcept {
  for (const Builtin& b : kBuiltins) {
    if (b.id == id) return b.code;
  }
  if (id >= 23 && id <= 26) return "General";
  if (id == 32 || id == 33) return "h:mm:ss";
  if ((id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58)) {
    return "m/d/yyyy";
  }
  return std::nullopt;
}

}  // namespace model_sheet::numfmt
