// Sorting and filtering beside LibreOffice: the same cells sorted through
// its XSortable (numbers, texts, blanks, case, header, by columns) and
// filtered through a filter descriptor (rows' IsVisible) must come out as
// ours. Booleans are numbers there, so no case holds one. LibreOffice runs
// as a child process on a private profile and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine_formula/value/value.h"
#include "model_sheet/sortfilter/sort.h"
#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
using sortfilter::Criterion;
using sortfilter::Filter;
using sortfilter::FilterOp;
constexpr SheetId S0{0};

struct SortCase {
  std::vector<std::pair<std::uint32_t, bool>> keys;  // (column or row, ascending)
  bool header = false, case_sensitive = false, columns = false;
};
struct FilterCase {
  std::uint32_t field = 0;
  const char* op = "equal";  // equal, greater, top, contains
  const char* value = "";
};
struct Case {
  const char* desc;
  std::vector<std::vector<std::string>> cells;  // typed inputs, "" empty
  std::optional<SortCase> sort;
  std::optional<FilterCase> filter;
};

std::string json_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string json_cell(const std::string& input) {
  if (input.empty()) return "null";
  if (engine_formula::value::parse_number_text(input)) return input;
  return json_text(input);
}

std::string cases_json(const std::vector<Case>& cases) {
  std::string out = "[";
  for (const Case& c : cases) {
    if (out.size() > 1) out += ",";
    out += "{\"cells\":[";
    for (std::size_t r = 0; r < c.cells.size(); ++r) {
      out += r ? ",[" : "[";
      for (std::size_t k = 0; k < c.cells[r].size(); ++k) out += (k ? "," : "") + json_cell(c.cells[r][k]);
      out += "]";
    }
    out += "]";
    if (c.sort) {
      out += ",\"sort\":{\"keys\":[";
      for (std::size_t k = 0; k < c.sort->keys.size(); ++k)
        out += (k ? ",[" : "[") + std::to_string(c.sort->keys[k].first) + "," +
               (c.sort->keys[k].second ? "true" : "false") + "]";
      out += std::string("],\"header\":") + (c.sort->header ? "true" : "false") +
             ",\"caseSensitive\":" + (c.sort->case_sensitive ? "true" : "false") +
             ",\"columns\":" + (c.sort->columns ? "true" : "false") + "}";
    } else {
      const bool numeric = engine_formula::value::parse_number_text(c.filter->value).has_value();
      out += ",\"filter\":{\"field\":" + std::to_string(c.filter->field) + ",\"op\":" + json_text(c.filter->op) +
             ",\"value\":" + (numeric ? std::string(c.filter->value) : json_text(c.filter->value)) + "}";
    }
    out += "}";
  }
  return out + "]";
}

Workbook typed(const Case& c) {
  Workbook wb;
  for (std::uint32_t r = 0; r < c.cells.size(); ++r)
    for (std::uint32_t k = 0; k < c.cells[r].size(); ++k)
      if (!c.cells[r][k].empty()) {
        EXPECT_TRUE(wb.set_input(CellCoord{S0, r, k}, c.cells[r][k]).has_value());
      }
  return wb;
}

std::string cell_text(const Workbook& wb, std::uint32_t r, std::uint32_t c) {
  const engine_formula::Value v = wb.value(CellCoord{S0, r, c});
  if (v.is_empty()) return "-";
  if (const double* n = v.if_number()) {
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, *n, std::chars_format::general, 15).ptr;
    return "n:" + std::string(buf, end);
  }
  if (const std::string* t = v.if_text()) return "t:" + *t;
  return "?";
}

std::string ours(const Case& c) {
  Workbook wb = typed(c);
  const auto rows = static_cast<std::uint32_t>(c.cells.size());
  const auto cols = static_cast<std::uint32_t>(c.cells[0].size());
  const RangeRef range(S0, 0, 0, rows - 1, cols - 1);
  if (c.sort) {
    SortSpec spec;
    for (const auto& [line, ascending] : c.sort->keys) {
      SortKey k;
      k.col = line;
      k.ascending = ascending;
      spec.keys.push_back(k);
    }
    spec.has_header = c.sort->header;
    spec.case_sensitive = c.sort->case_sensitive;
    spec.columns = c.sort->columns;
    EXPECT_TRUE(wb.sort_range(range, spec).has_value()) << c.desc;
    std::string out;
    for (std::uint32_t r = 0; r < rows; ++r) {
      for (std::uint32_t k = 0; k < cols; ++k) out += (k ? "\t" : "") + cell_text(wb, r, k);
      out += r + 1 < rows ? "\n" : "";
    }
    return out;
  }
  const std::string_view op = c.filter->op;
  Filter f = Filter::Top10{true, false, 0};
  if (op == "equal") f = Filter::Custom{{Criterion{FilterOp::Eq, c.filter->value}}, false};
  if (op == "greater") f = Filter::Custom{{Criterion{FilterOp::Gt, c.filter->value}}, false};
  if (op == "contains") f = Filter::Custom{{Criterion{FilterOp::Contains, c.filter->value}}, false};
  if (op == "top") f = Filter::Top10{true, false, std::stod(c.filter->value)};
  AutoFilter af;
  af.r1 = rows - 1;
  af.c1 = cols - 1;
  af.columns.push_back(FilterColumn{c.filter->field, f});
  EXPECT_TRUE(wb.apply_filter(S0, af).has_value()) << c.desc;
  std::string out;
  for (std::uint32_t r = 1; r < rows; ++r) out += wb.row_info(S0, r).hidden ? "0" : "1";
  return out;
}

TEST(SortFilterPeer, LibreOfficeSortsAndFiltersAlike) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  const std::vector<Case> cases = {
      {"numbers before texts, blanks last, header kept",
       {{"h", "x"}, {"3", "b"}, {"b", "a"}, {"", "c"}, {"A", "d"}, {"1", "e"}, {"apple", "f"}, {"Apple", "g"}},
       SortCase{{{0, true}}, true, false, false}, std::nullopt},
      {"descending, blanks still last",
       {{"3", "1"}, {"", "2"}, {"b", "3"}, {"10", "4"}, {"A", "5"}},
       SortCase{{{0, false}}, false, false, false}, std::nullopt},
      {"case-sensitive: lower case first",
       {{"b"}, {"B"}, {"a"}, {"A"}, {"c"}}, SortCase{{{0, true}}, false, true, false}, std::nullopt},
      {"two keys", {{"2", "x"}, {"1", "y"}, {"2", "a"}, {"1", "b"}},
       SortCase{{{0, true}, {1, false}}, false, false, false}, std::nullopt},
      {"by columns, a row as the key", {{"c", "a", "b"}, {"1", "2", "3"}},
       SortCase{{{0, true}}, false, false, true}, std::nullopt},
      {"filter equal", {{"k"}, {"x"}, {"y"}, {"5"}, {"X"}}, std::nullopt, FilterCase{0, "equal", "x"}},
      {"filter greater than a number", {{"k"}, {"3"}, {"9"}, {"t"}, {"5"}}, std::nullopt, FilterCase{0, "greater", "4"}},
      {"filter top values", {{"k"}, {"5"}, {"9"}, {"9"}, {"7"}, {"1"}}, std::nullopt, FilterCase{0, "top", "2"}},
      {"filter contains", {{"k"}, {"apple"}, {"grape"}, {"kiwi"}, {"APPLY"}}, std::nullopt,
       FilterCase{0, "contains", "pp"}},
  };
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "cases.json", out = dir.path() / "out.txt";
  std::ofstream(in) << cases_json(cases);
  const fs::path script = fs::path(MOLVANE_SORTFILTER_PEERS) / "lo_sortfilter.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "log.txt", 240),
            0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  std::vector<std::string> theirs;
  std::string all = text.str();
  for (std::size_t at = 0;;) {
    const std::size_t sep = all.find("\n===\n", at);
    theirs.push_back(all.substr(at, sep == std::string::npos ? all.size() - at - 1 : sep - at));
    if (sep == std::string::npos) break;
    at = sep + 5;
  }
  ASSERT_EQ(theirs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ours(cases[i]), theirs[i]) << cases[i].desc;
}

}  // namespace
}  // namespace model_sheet
