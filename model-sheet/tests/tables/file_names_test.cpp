// The built-in table and pivot style names we accept, the element types we
// read and the totals functions are the file format's: openpyxl lists them.
// Skipped where Debian's python3 with openpyxl is not installed.
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "model_sheet/table_styles/table_styles.h"
#include "model_sheet/tables/table.h"

namespace model_sheet {
namespace {

constexpr const char* kScript = R"(
from openpyxl.worksheet.table import TABLESTYLES, PIVOTSTYLES, TableColumn
from openpyxl.styles.table import TableStyleElement
print("tableStyles", " ".join(TABLESTYLES))
print("pivotStyles", " ".join(PIVOTSTYLES))
print("elements", " ".join(v for v in TableStyleElement.type.values if v))
print("totals", " ".join(v for v in TableColumn.totalsRowFunction.values if v))
)";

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

// Every name of the built-in form, numbers 0 to 40, that we accept.
template <class Accept>
std::set<std::string> accepted(std::string_view prefix, Accept accept) {
  std::set<std::string> out;
  for (const char* word : {"Light", "Medium", "Dark"})
    for (int n = 0; n <= 40; ++n) {
      const std::string name = std::string(prefix) + word + std::to_string(n);
      if (accept(name)) out.insert(name);
    }
  return out;
}

TEST(TableFileNames, MatchOpenpyxl) {
  if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  const auto theirs = openpyxl_names();
  if (theirs.empty()) GTEST_SKIP() << "no openpyxl";

  EXPECT_EQ(accepted("TableStyle", table_styles::is_builtin_table_style), theirs.at("tableStyles"));
  EXPECT_EQ(accepted("PivotStyle", [](std::string_view n) {
              return table_styles::is_builtin_style(n) && !table_styles::is_builtin_table_style(n);
            }),
            theirs.at("pivotStyles"));
  // Our nine element types are table elements of the format; its others
  // belong to pivot styles.
  int ours = 0;
  for (const std::string& name : theirs.at("elements")) ours += table_style_element_type::from_file_name(name) ? 1 : 0;
  EXPECT_EQ(ours, 9);
  // "custom" is a formula of its own here (a Custom totals cell).
  std::set<std::string> functions = theirs.at("totals");
  EXPECT_EQ(functions.erase("custom"), 1u);
  for (const std::string& name : functions) EXPECT_TRUE(tables::totals::from_file_name(name)) << name;
  EXPECT_EQ(functions.size(), 8u);
}

}  // namespace
}  // namespace model_sheet
