// Pivot values beside LibreOffice's DataPilot: the same records summarised
// by the eleven summary functions both have and shown as the reference
// modes both have, compared by (row item, column item), not by cell
// position, since the two lay out their headers differently. LibreOffice
// runs as a child process on a private profile and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_sheet/pivot/compute/output.h"
#include "peer_run.h"

namespace model_sheet::pivot {
namespace {

namespace fs = std::filesystem;
using engine_formula::Value;

// One mode named twice: type goes into the JSON for the peer, show into our own data field. Both
// must mean the same mode, or the comparison fails for reasons unrelated to the arithmetic.
struct Ref {
  const char* type;  // the reference type's name there
  ShowAs show;       // ours
};
// An empty ref asks for the plain summary, written as null in the JSON and left at the data
// field's default on our side.
struct Case {
  const char* func;  // the function's name there
  AggFunc ours;
  std::optional<Ref> ref;
};

// Region, City, Year, Sales, Units.
std::vector<std::vector<std::string>> fixture() {
  std::vector<std::vector<std::string>> rows = {{"Region", "City", "Year", "Sales", "Units"}};
  const char* cities[] = {"A", "B", "C", "D"};
  // Cities cycle every record and years every four, so each city has three records in 2023 and two
  // in 2024. No city and year pair is empty or holds a single record, which sample deviation and
  // variance need. Sales run from -3 to 7: city A in 2023 takes records 0, 8 and 16, giving -3, -2
  // and -1.
  for (int i = 0; i < 20; ++i) {
    const int c = i % 4;
    rows.push_back({c < 2 ? "East" : "West", cities[c], std::to_string(2023 + (i / 4) % 2),
                    std::to_string((i * 7) % 11 - 3), std::to_string(i % 3 + 1)});
  }
  return rows;
}

// Succeeds as soon as a number is found at the start of the string, without checking that it
// reaches the end. Fixture strings must therefore be a whole number or not begin with one.
bool numeric(const std::string& s) {
  double x = 0;
  return std::from_chars(s.data(), s.data() + s.size(), x).ec == std::errc{};
}

// Ten significant digits let results that differ only in their last bits compare equal as strings;
// a third becomes 0.3333333333, and 2023 stays 2023.
std::string g10(double x) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 10).ptr;
  return std::string(buf, end);
}

// Labels become map keys, so the numeric year 2023 turns into the text 2023, and the grand total
// gets the key * on either axis.
std::string label_text(const Value& v) {
  if (const double* n = v.if_number()) return g10(*n);
  if (const std::string* t = v.if_text()) return *t == "Grand Total" ? "*" : *t;
  return "?";
}

// The prefix keeps kinds apart: the number 5 gives n:5 and the text 5 gives t:5. Errors all
// collapse to e, so their kind isn't compared.
std::string value_text(const Value& v) {
  if (v.is_empty()) return "-";
  if (const double* n = v.if_number()) return "n:" + g10(*n);
  if (v.is_error()) return "e";
  if (const std::string* t = v.if_text()) return "t:" + *t;
  return "?";
}

using Body = std::map<std::pair<std::string, std::string>, std::string>;

// A failed compute records a test failure and returns an empty body, which the caller then reports
// as a size mismatch too.
Body ours(const PivotCache& cache, const Case& c) {
  PivotTable t(1, "P", 1, 0, 0);
  AxisField row, col;
  row.field = 1;
  col.field = 2;
  t.rows = {row};
  t.cols = {col};
  DataField d;
  d.field = 3;
  d.func = c.ours;
  if (c.ref) d.show_as = c.ref->show;
  t.values = {d};
  auto out = t.compute(cache);
  EXPECT_TRUE(out.has_value());
  Body body;
  if (!out) return body;
  // With the table placed at row 0, column 0, the corners of body_rect serve directly as loop
  // bounds, both inclusive. Row labels are read from column 0 and column labels from the last
  // header row, h - 1, so there must be at least one header row.
  const std::uint32_t h = out->header_rows, l = out->label_cols;
  for (std::uint32_t r = h; r <= out->body_rect.r1; ++r)
    for (std::uint32_t k = l; k <= out->body_rect.c1; ++k)
      body[{label_text(out->cell(r, 0)->value), label_text(out->cell(h - 1, k)->value)}] =
          value_text(out->cell(r, k)->value);
  return body;
}

Body parse(const std::string& text) {
  Body body;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const auto a = line.find('\t'), b = line.find('\t', a + 1);
    // Lines without two tabs are skipped. When the first tab is missing, a + 1 wraps to 0 and the
    // second search finds nothing either. A line of A, 2023 and n:-6 split by tabs is stored under
    // (A, 2023).
    if (a == std::string::npos || b == std::string::npos) continue;
    body[{line.substr(0, a), line.substr(a + 1, b - a - 1)}] = line.substr(b + 1);
  }
  return body;
}

// Nothing is escaped, so the text must hold no quotes, backslashes or control characters.
std::string json_text(std::string_view s) { return "\"" + std::string(s) + "\""; }

TEST(PivotPeer, LibreOfficeDataPilotSummarisesAlike) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  const auto rows = fixture();
  PivotCache cache;
  cache.id = 1;
  cache.source = PivotSource::Name{"N"};
  for (const std::string& n : rows[0]) cache.fields.emplace_back(n);
  std::vector<Record> records;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    Record rec;
    // The same numeric test decides the JSON below, so both sides see the years and sales as
    // numbers.
    for (const std::string& s : rows[r]) rec.push_back(numeric(s) ? Item::number(std::stod(s)) : Item::text(s));
    records.push_back(std::move(rec));
  }
  cache.records = std::move(records);
  cache.normalize();
  // City B (item 1) and year 2023 (item 0) as the named bases.
  std::vector<Case> cases = {
      {"SUM", AggFunc::Sum, {}},           {"COUNT", AggFunc::Count, {}},
      {"AVERAGE", AggFunc::Average, {}},   {"MAX", AggFunc::Max, {}},
      {"MIN", AggFunc::Min, {}},           {"PRODUCT", AggFunc::Product, {}},
      {"COUNTNUMS", AggFunc::CountNums, {}}, {"STDEV", AggFunc::StdDev, {}},
      {"STDEVP", AggFunc::StdDevP, {}},    {"VAR", AggFunc::Var, {}},
      {"VARP", AggFunc::VarP, {}},
      {"SUM", AggFunc::Sum, Ref{"ROW_PERCENTAGE", show_as::PercentOfRow{}}},
      {"SUM", AggFunc::Sum, Ref{"COLUMN_PERCENTAGE", show_as::PercentOfColumn{}}},
      {"SUM", AggFunc::Sum, Ref{"TOTAL_PERCENTAGE", show_as::PercentOfTotal{}}},
      {"SUM", AggFunc::Sum, Ref{"INDEX", show_as::Index{}}},
      {"SUM", AggFunc::Sum, Ref{"RUNNING_TOTAL", show_as::RunningTotal{1}}},
      {"SUM", AggFunc::Sum, Ref{"ITEM_DIFFERENCE", show_as::DifferenceFrom{2, BaseItem::Item{0}}}},
      {"SUM", AggFunc::Sum, Ref{"ITEM_PERCENTAGE", show_as::PercentOf{1, BaseItem::Item{1}}}},
      {"SUM", AggFunc::Sum, Ref{"ITEM_PERCENTAGE_DIFFERENCE", show_as::PercentDifferenceFrom{2, BaseItem::Item{0}}}},
  };
  std::string json = "{\"cells\":[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    json += r ? ",[" : "[";
    for (std::size_t k = 0; k < rows[r].size(); ++k)
      json += (k ? "," : "") + (r > 0 && numeric(rows[r][k]) ? rows[r][k] : json_text(rows[r][k]));
    json += "]";
  }
  json += "],\"cases\":[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The row, column and data fields here must match those set in ours().
    json += std::string(i ? "," : "") + "{\"row\":1,\"col\":2,\"data\":3,\"func\":" + json_text(c.func) + ",\"ref\":";
    if (!c.ref) {
      json += "null}";
      continue;
    }
    // Modes without a base field send 1 as a filler.
    const std::optional<std::uint32_t> base = c.ref->show.base_field();
    std::string item = "null";
    // Our side picks the base item by index and the peer by name, so these names must change
    // together with the indices in the case table.
    if (std::holds_alternative<show_as::DifferenceFrom>(c.ref->show)) item = "\"2023\"";
    if (std::holds_alternative<show_as::PercentOf>(c.ref->show)) item = "\"B\"";
    if (std::holds_alternative<show_as::PercentDifferenceFrom>(c.ref->show)) item = "\"2023\"";
    json += "{\"type\":" + json_text(c.ref->type) + ",\"field\":" + std::to_string(base.value_or(1)) +
            ",\"item\":" + item + "}}";
  }
  json += "]}";

  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "cases.json", out = dir.path() / "out.txt";
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the child process reads it.
  std::ofstream(in) << json;
  const fs::path script = fs::path(MOLVANE_PIVOT_PEERS) / "lo_pivot.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "log.txt", 300),
            0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  const std::string all = text.str();
  std::vector<std::string> theirs;
  // Separators stand between blocks, not after the last: two blocks have one separator, and a
  // trailing one would add an empty block and fail the count below.
  for (std::size_t at = 0;;) {
    const std::size_t sep = all.find("\n===\n", at);
    theirs.push_back(all.substr(at, sep == std::string::npos ? all.size() - at : sep - at));
    if (sep == std::string::npos) break;
    at = sep + 5;
  }
  // Blocks are paired with cases by position alone, so a differing count must stop the test here.
  ASSERT_EQ(theirs.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Body mine = ours(cache, cases[i]);
    const Body peer_body = parse(theirs[i]);
    const std::string desc = std::string(cases[i].func) + (cases[i].ref ? std::string(" ") + cases[i].ref->type : "");
    // Equal sizes, together with finding each peer key in ours, prove that the key sets are the
    // same. A mismatch doesn't stop the test, so the loop can still name a missing key.
    EXPECT_EQ(mine.size(), peer_body.size()) << desc;
    for (const auto& [key, v] : peer_body) {
      const auto it = mine.find(key);
      // Must be fatal, since the iterator is dereferenced next.
      ASSERT_NE(it, mine.end()) << desc << " " << key.first << "/" << key.second;
      EXPECT_EQ(it->second, v) << desc << " " << key.first << "/" << key.second;
    }
  }
}

}  // namespace
}  // namespace model_sheet::pivot
