// Our names of rule types, operators, periods, icon sets, validation types
// and error styles are the file format's: openpyxl's validators list them.
// Skipped where Debian's python3 with openpyxl is not installed.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "model_sheet/condfmt/cf_kind.h"
#include "model_sheet/condfmt/validation.h"

namespace model_sheet {
namespace {

constexpr const char* kScript = R"(
from openpyxl.formatting.rule import Rule, IconSet
from openpyxl.worksheet.datavalidation import DataValidation
for name, values in [("ruleTypes", Rule.type.values), ("ruleOperators", Rule.operator.values),
                     ("periods", Rule.timePeriod.values), ("iconSets", IconSet.iconSet.values),
                     ("validationTypes", DataValidation.type.values),
                     ("validationOperators", DataValidation.operator.values),
                     ("errorStyles", DataValidation.errorStyle.values)]:
    print(name, " ".join(sorted(v for v in values if v is not None)))
)";

// Each line of the script's output: a list name, then its names.
std::map<std::string, std::set<std::string>> openpyxl_names() {
  std::map<std::string, std::set<std::string>> out;
  const std::string command = std::string("/usr/bin/python3 -c '") + kScript + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  std::string text;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  if (pclose(pipe) != 0) return {};
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key, word;
    words >> key;
    while (words >> word) out[key].insert(word);
  }
  return out;
}

template <class Names>
std::set<std::string> set_of(const Names& names) {
  return {names.begin(), names.end()};
}

TEST(CondfmtFileNames, MatchOpenpyxl) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const auto theirs = openpyxl_names();
  if (theirs.empty()) GTEST_SKIP() << "no openpyxl";

  const auto kind_tags = CfKind::json.table.tags();
  EXPECT_EQ(set_of(kind_tags), theirs.at("ruleTypes"));
  // Rule operators also hold the text tests, which are rule types here.
  for (std::string_view op : compare_op::kNames)
    EXPECT_TRUE(theirs.at("ruleOperators").contains(std::string(op))) << op;
  EXPECT_EQ(set_of(time_period::kNames), theirs.at("periods"));
  EXPECT_EQ(set_of(icon_set::kNames), theirs.at("iconSets"));
  // "any" is the file format's absent type.
  auto validation_tags = set_of(ValidationKind::json.table.tags());
  EXPECT_EQ(validation_tags.erase("any"), 1u);
  EXPECT_EQ(validation_tags, theirs.at("validationTypes"));
  EXPECT_EQ(set_of(compare_op::kNames), theirs.at("validationOperators"));
  EXPECT_EQ(set_of(json_description(codec::json::type_t<ErrorStyle>{}).names),
            theirs.at("errorStyles"));
}

}  // namespace
}  // namespace model_sheet
