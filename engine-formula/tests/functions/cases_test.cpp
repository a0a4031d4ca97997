// Runs every cases file under cases/<family>/ as one test instance: setup
// cells are typed into a fresh workbook, each formula is evaluated and
// compared, and a mismatch is reported at its file and line (sum.cases:3).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "case_file.h"

namespace engine_formula::testing {
namespace {

namespace fs = std::filesystem;

struct CaseFile {
  fs::path path;
  std::string family;
};

std::vector<CaseFile> case_files() {
  std::vector<CaseFile> out;
  const fs::path root = MOLVANE_CASES_DIR;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->path().extension() != ".cases") continue;
    out.push_back({it->path(), it->path().parent_path().filename().string()});
  }
  std::sort(out.begin(), out.end(), [](const CaseFile& a, const CaseFile& b) { return a.path < b.path; });
  return out;
}

std::string instance_name(const ::testing::TestParamInfo<CaseFile>& info) {
  std::string name = info.param.family + "_" + info.param.path.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

void PrintTo(const CaseFile& file, std::ostream* os) { *os << file.path.filename().string(); }

class FunctionCases : public ::testing::TestWithParam<CaseFile> {};

TEST_P(FunctionCases, File) {
  const CaseFile& file = GetParam();
  std::ifstream in(file.path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << file.path;
  std::stringstream content;
  content << in.rdbuf();
  const std::string shown = file.path.filename().string();

  auto lines = parse_cases(content.str());
  ASSERT_TRUE(lines.has_value()) << shown << ": " << lines.error();
  std::size_t formulas = 0;
  CaseBook book;
  for (const CaseLine& c : *lines) {
    switch (c.kind) {
      case CaseLine::Kind::Reset:
        book.reset();
        break;
      case CaseLine::Kind::Setup:
        if (auto r = book.set(c.cell, c.text); !r) {
          ADD_FAILURE_AT(shown.c_str(), static_cast<int>(c.line)) << "setup: " << r.error();
        }
        break;
      case CaseLine::Kind::Formula: {
        ++formulas;
        auto actual = book.evaluate(c.text, c.cell);
        if (!actual) {
          ADD_FAILURE_AT(shown.c_str(), static_cast<int>(c.line)) << c.text << ": " << actual.error();
        } else if (!matches(*actual, c.expected)) {
          ADD_FAILURE_AT(shown.c_str(), static_cast<int>(c.line))
              << c.text << " gave " << show(*actual) << ", expected " << c.expected_text;
        }
        break;
      }
    }
  }
  EXPECT_GT(formulas, 0u) << shown << " holds no formula";
}

INSTANTIATE_TEST_SUITE_P(Cases, FunctionCases, ::testing::ValuesIn(case_files()), instance_name);

// The reader itself: what a malformed file says, and the comparison rules
// the files rely on.
TEST(CaseFileReader, LinesAndErrors) {
  auto ok = parse_cases("# comment\nA1: 5\n@B2 =A1+1\t6\n---\n=\"a  b\"   \"a  b\"\n=1/3  0.333333333333333 \n");
  ASSERT_TRUE(ok.has_value()) << ok.error();
  ASSERT_EQ(ok->size(), 5u);
  EXPECT_EQ((*ok)[0].kind, CaseLine::Kind::Setup);
  EXPECT_EQ((*ok)[0].text, "5");
  EXPECT_EQ((*ok)[1].cell, (CellCoord{SheetId{0}, 1, 1}));
  EXPECT_EQ((*ok)[1].line, 3u);
  EXPECT_EQ((*ok)[2].kind, CaseLine::Kind::Reset);
  EXPECT_EQ((*ok)[3].text, "=\"a  b\"");  // two spaces inside a text do not split

  const std::pair<const char*, const char*> bad[] = {
      {"=SUM(1)\n", "line 1: formula without an expected value"},
      {"\n=1  A1\n", "line 2: not a constant: A1"},
      {"ZZZZ1: 4\n", "line 1: neither a formula nor a setup cell"},
      {"@Q =1  1\n", "line 1: bad @cell"},
  };
  for (const auto& [text, why] : bad) {
    auto r = parse_cases(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error(), why);
  }
}

TEST(CaseFileReader, Comparison) {
  const auto expect = [](std::string_view text, bool exact = false) {
    auto v = parse_expected(text);
    EXPECT_TRUE(v.has_value()) << text;
    return Expected{v.value_or(Value()), exact};
  };
  EXPECT_TRUE(matches(Value::number(1.0 + 1e-13), expect("1")));
  EXPECT_FALSE(matches(Value::number(1.0 + 1e-13), expect("1", true)));
  EXPECT_FALSE(matches(Value::number(1.0 + 1e-11), expect("1")));
  EXPECT_FALSE(matches(Value::from_text("1"), expect("1")));
  EXPECT_TRUE(matches(Value::from_error(ErrorKind::NA), expect("#N/A")));
  EXPECT_FALSE(matches(Value::from_bool(true), expect("1")));
  auto arr = Array::make(1, 2, {Value::number(-1), Value::from_text("a")});
  ASSERT_TRUE(arr.has_value());
  EXPECT_TRUE(matches(Value::from_array(*arr), expect("{-1,\"a\"}")));
  EXPECT_FALSE(matches(Value::from_array(*arr), expect("{-1;\"a\"}")));
  EXPECT_EQ(show(Value::from_array(*arr)), "{-1,\"a\"}");
}

}  // namespace
}  // namespace engine_formula::testing
