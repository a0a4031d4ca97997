// The table of lifting rules, built once on first use.
#include "engine_formula/functions/lift.h"

#include <string>
#include <unordered_map>

#include "engine_formula/value/text.h"

namespace engine_formula {

bool Lift::lifts(std::size_t position) const noexcept {
  switch (kind) {
    case Kind::All:
      return true;
    case Kind::Only:
      for (std::uint32_t p : positions) {
        if (p == position) return true;
      }
      return false;
    case Kind::From:
      return position >= from;
    case Kind::First:
      return position == 0;
  }
  return false;
}

namespace lift {

namespace {

constexpr std::uint32_t kPos0[] = {0};
constexpr std::uint32_t kPos1[] = {1};
constexpr std::uint32_t kPos12[] = {1, 2};
constexpr std::uint32_t kPos02[] = {0, 2};

constexpr std::string_view kFirst[] = {"IF", "IFERROR", "IFNA", "CHOOSE"};
constexpr std::string_view kOnly0[] = {"VLOOKUP", "HLOOKUP", "MATCH", "XMATCH", "XLOOKUP", "LOOKUP"};
constexpr std::string_view kOnly1[] = {"COUNTIF",        "SUMIF",          "AVERAGEIF",
                                       "LARGE",          "SMALL",          "PERCENTILE",
                                       "PERCENTILE.INC", "PERCENTILE.EXC", "QUARTILE",
                                       "QUARTILE.INC",   "QUARTILE.EXC"};
constexpr std::string_view kOnly12[] = {"INDEX"};
constexpr std::string_view kOnly02[] = {"RANK", "RANK.EQ", "RANK.AVG"};
constexpr std::string_view kAll[] = {
    "ABS",      "ACOS",        "ASIN",      "ATAN",       "ATAN2",     "CEILING",   "CEILING.MATH",
    "COMBIN",   "COS",         "COSH",      "DEGREES",    "EVEN",      "EXP",       "FACT",
    "FACTDOUBLE", "FLOOR",     "FLOOR.MATH", "INT",       "LN",        "LOG",       "LOG10",
    "MOD",      "MROUND",      "ODD",       "PERMUT",     "POWER",     "QUOTIENT",  "RADIANS",
    "RANDBETWEEN", "ROUND",    "ROUNDDOWN", "ROUNDUP",    "SIGN",      "SIN",       "SINH",
    "SQRT",     "SQRTPI",      "TAN",       "TANH",       "TRUNC",     "MUNIT",     "CHAR",
    "CLEAN",    "CODE",        "CONCATENATE", "EXACT",    "FIND",      "FIXED",     "LEFT",
    "LEN",      "LOWER",       "MID",       "NUMBERVALUE", "PROPER",   "REPLACE",   "REPT",
    "RIGHT",    "SEARCH",      "SUBSTITUTE", "TEXT",      "TRIM",      "UNICHAR",   "UNICODE",
    "UPPER",    "VALUE",       "ISBLANK",   "ISERR",      "ISERROR",   "ISEVEN",    "ISLOGICAL",
    "ISNA",     "ISNONTEXT",   "ISNUMBER",  "ISODD",      "ISTEXT",    "N",         "T",
    "NOT",      "DATE",        "DATEDIF",   "DATEVALUE",  "DAY",       "DAYS",      "EDATE",
    "EOMONTH",  "HOUR",        "ISOWEEKNUM", "MINUTE",    "MONTH",     "SECOND",    "TIME",
    "TIMEVALUE", "WEEKDAY",    "WEEKNUM",   "YEAR",       "YEARFRAC",  "DB",        "DDB",
    "EFFECT",   "FV",          "IPMT",      "NOMINAL",    "NPER",      "PMT",       "PPMT",
    "PV",       "SLN",         "SYD",       "ADDRESS"};

const std::unordered_map<std::string, Lift>& specs() {
  // A function-local static is initialised exactly once, also when first
  // reached from several threads at once.
  static const std::unordered_map<std::string, Lift> table = [] {
    std::unordered_map<std::string, Lift> t;
    auto add = [&](std::span<const std::string_view> names, Lift rule) {
      for (std::string_view n : names) t.emplace(std::string(n), rule);
    };
    add(kFirst, Lift{.kind = Lift::Kind::First, .positions = {}});
    add(kOnly0, Lift{Lift::Kind::Only, kPos0});
    add(kOnly1, Lift{Lift::Kind::Only, kPos1});
    add(kOnly12, Lift{Lift::Kind::Only, kPos12});
    add(kOnly02, Lift{Lift::Kind::Only, kPos02});
    add(kAll, Lift{.kind = Lift::Kind::All, .positions = {}});
    return t;
  }();
  return table;
}

}  // namespace

std::optional<Lift> lift_spec(std::string_view name) {
  const auto& t = specs();
  auto it = t.find(value::ascii_upper(name));
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::size_t spec_count() { return specs().size(); }

}  // namespace lift
}  // namespace engine_formula
