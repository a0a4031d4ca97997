// The records behind pivot value cells beside LibreOffice's drill-down data
// of the same DataPilot table, cell by cell by (row item, column item),
// totals included. LibreOffice runs as a child process on a private profile
// and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
using engine_formula::Value;
using pivot::Item;

// Region, City, Year, Sales.
std::vector<std::vector<std::string>> fixture() {
  // City repeats every four records and year every three, so the 22 records reach all twelve pairs
  // and no inner value cell lacks records. City A with 2022 gets i = 0 and i = 12, with sales of
  // -2 and 4.
  std::vector<std::vector<std::string>> rows = {{"Region", "City", "Year", "Sales"}};
  const char* cities[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 22; ++i) {
    const int c = (i * 3) % 4;
    rows.push_back({c < 2 ? "East" : "West", cities[c], std::to_string(2022 + i % 3), std::to_string((i * 7) % 13 - 2)});
  }
  return rows;
}

bool numeric(const std::string& s) {
  double x = 0;
  // The whole string must be consumed, so a text that merely starts with digits stays text, and an
  // empty string fails with an error code.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), x);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

std::string g10(double x) {
  char buf[64];
  // Ten significant digits hide the last-bit noise of a double: 0.1 + 0.2 gives "0.3" and 2022
  // stays "2022". to_chars writes no terminator, hence the string built from the end pointer.
  const auto end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 10).ptr;
  return std::string(buf, end);
}

std::string label_text(const Value& v) {
  if (const double* n = v.if_number()) return g10(*n);
  // Totals are keyed "*" on both axes, so the corner cell becomes ("*", "*").
  if (const std::string* t = v.if_text()) return *t == "Grand Total" ? "*" : *t;
  return "";
}

std::string value_text(const Value& v) {
  // The prefixes keep types apart: the number 5 gives "n:5" and the text "5" gives "t:5", so a
  // value that changed type shows up as a difference.
  if (v.is_empty()) return "-";
  if (const double* n = v.if_number()) return "n:" + g10(*n);
  if (const bool* b = v.if_bool()) return std::string("b:") + (*b ? "True" : "False");
  if (const std::string* t = v.if_text()) return "t:" + *t;
  return "?";
}

// Nothing is escaped, so the fixture's strings must hold no quotes, backslashes or control
// characters.
std::string json_text(std::string_view s) { return "\"" + std::string(s) + "\""; }

// (row item, column item) to the detail lines, header first; the record
// lines sorted, as the two need not list records in one order.
using Details = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

void settle(std::vector<std::string>& lines) {
  // Index 0 is the header and keeps its place. The size check also keeps begin() + 1 from being
  // formed on an empty vector.
  if (lines.size() > 2) std::sort(lines.begin() + 1, lines.end());
}

Details parse(const std::string& all) {
  Details out;
  std::size_t at = 0;
  for (;;) {
    const std::size_t sep = all.find("\n===\n", at);
    std::istringstream block(all.substr(at, sep == std::string::npos ? all.size() - at : sep - at));
    std::string first, line;
    std::getline(block, first);
    // A block whose first line has no tab is dropped, so an empty result file yields an empty map,
    // which the test then rejects.
    const auto tab = first.find('\t');
    if (tab != std::string::npos) {
      std::vector<std::string> lines;
      while (std::getline(block, line))
        if (!line.empty()) lines.push_back(line);
      settle(lines);
      out[{first.substr(0, tab), first.substr(tab + 1)}] = std::move(lines);
    }
    if (sep == std::string::npos) break;
    // Five is the length of the separator, both newlines included.
    at = sep + 5;
  }
  return out;
}

TEST(PivotDetailsPeer, LibreOfficeDrillDownListsTheSameRecords) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  const auto rows = fixture();
  Workbook wb;
  pivot::PivotCache cache;
  cache.id = 1;
  // The bounds are inclusive and count the header: 23 rows give a last row of 22, and column 3 is
  // Sales.
  cache.source = pivot::PivotSource::range("Sheet1", 0, 0, static_cast<std::uint32_t>(rows.size() - 1), 3);
  for (const std::string& n : rows[0]) cache.fields.emplace_back(n);
  std::vector<pivot::Record> records;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    pivot::Record rec;
    for (const std::string& s : rows[r]) rec.push_back(numeric(s) ? Item::number(std::stod(s)) : Item::text(s));
    records.push_back(std::move(rec));
  }
  cache.records = std::move(records);
  wb.set_pivot_caches({cache});
  PivotTable t(1, "P", 1, 0, 6);
  pivot::AxisField row, col;
  // These field indices (City, Year, Sales) must agree with "row", "col" and "data" in the JSON
  // below, or the two sides build different tables.
  row.field = 1;
  col.field = 2;
  t.rows = {row};
  t.cols = {col};
  pivot::DataField d;
  d.field = 3;
  t.values = {d};
  ASSERT_TRUE(wb.set_pivots(SheetId{0}, {t}));
  const std::vector<std::pair<SheetId, std::uint32_t>> one = {{SheetId{0}, 1}};
  ASSERT_TRUE(wb.render_pivots(one));
  const PivotOutput& out = *wb.pivot_output(1);

  Details mine;
  const std::uint32_t h = out.header_rows;
  const std::uint32_t first = out.table_rect.c0;
  for (std::uint32_t r = h + out.table_rect.r0; r <= out.body_rect.r1; ++r) {
    for (std::uint32_t k = first + out.label_cols; k <= out.body_rect.c1; ++k) {
      auto details = wb.pivot_details(1, r, k);
      ASSERT_TRUE(details) << r << "," << k << ": " << details.error().to_string();
      std::vector<std::string> lines;
      std::string head;
      for (const std::string& name : details->headers) head += (head.empty() ? "" : "\t") + value_text(Value::from_text(name));
      lines.push_back(head);
      for (const std::vector<Value>& rec : details->rows) {
        std::string line;
        for (std::size_t i = 0; i < rec.size(); ++i) line += (i ? "\t" : "") + value_text(rec[i]);
        lines.push_back(line);
      }
      settle(lines);
      // The row label comes from the first column of the table and the column label from the last
      // header row.
      mine[{label_text(out.cell(r, first)->value), label_text(out.cell(out.table_rect.r0 + h - 1, k)->value)}] =
          std::move(lines);
    }
  }

  std::string json = "{\"row\":1,\"col\":2,\"data\":3,\"cells\":[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    json += r ? ",[" : "[";
    // Below the header, numbers are written bare so that they arrive as numbers; header names are
    // always quoted.
    for (std::size_t k = 0; k < rows[r].size(); ++k)
      json += (k ? "," : "") + (r > 0 && numeric(rows[r][k]) ? rows[r][k] : json_text(rows[r][k]));
    json += "]";
  }
  json += "]}";
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "cells.json", result = dir.path() / "out.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the child process reads it.
  std::ofstream(in) << json;
  const fs::path script = fs::path(MOLVANE_PIVOT_DETAIL_PEERS) / "lo_details.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), result.string(), dir.path().string()},
                      dir.path() / "log.txt", 300),
            0);
  std::stringstream text;
  text << std::ifstream(result).rdbuf();
  const Details theirs = parse(text.str());
  ASSERT_FALSE(theirs.empty());
  // Equal sizes, together with finding each of their keys in ours, prove that the two key sets are
  // the same.
  EXPECT_EQ(mine.size(), theirs.size());
  for (const auto& [key, lines] : theirs) {
    const auto it = mine.find(key);
    ASSERT_NE(it, mine.end()) << key.first << "/" << key.second;
    EXPECT_EQ(it->second, lines) << key.first << "/" << key.second;
  }
}

}  // namespace
}  // namespace model_sheet
