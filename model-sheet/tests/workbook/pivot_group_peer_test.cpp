// Pivot field grouping beside LibreOffice's DataPilot grouping of the same
// records: date levels (createDateGroup) and number steps must put every
// record with the same other records, compared by record ids, not by
// labels or positions. LibreOffice runs as a child process on a private
// profile and pipe, stopped by its id.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
using pivot::DateGroupBy;
using pivot::GroupSpec;
using pivot::Item;
using Partition = std::set<std::vector<int>>;

struct Record {
  int id;
  double date;
  double value;
};

// Dates over four years with times a minute past a quarter hour, so that no
// time lies on an hour's edge; values on both sides of zero.
std::vector<Record> records() {
  std::vector<Record> out;
  for (int i = 1; i <= 90; ++i) {
    const double day = 44900 + (i * 37) % 1300;
    const double time = ((i * 11) % 96) / 96.0 + 1.0 / 1440;
    double value = (i * 53) % 170 - 25;
    // LibreOffice counts a value on an explicit end that closes a range into
    // the last range, where it opens a range of its own here; the data
    // keeps off that edge.
    if (value == 100) value = 101;
    out.push_back({i, day + time, value});
  }
  out.push_back({91, 45000.5, 150.5});
  return out;
}

struct Config {
  const char* desc;
  GroupSpec spec;
  std::uint32_t field;  // 1 Date, 2 Value
  std::string json;     // the peer's config
};

GroupSpec by_dates(std::vector<DateGroupBy> by, std::optional<std::uint32_t> days = std::nullopt) {
  GroupSpec::Date d;
  d.by = std::move(by);
  d.days = days;
  return d;
}
GroupSpec by_numbers(double interval, std::optional<double> start = std::nullopt,
                     std::optional<double> end = std::nullopt) {
  GroupSpec::Number n;
  n.interval = interval;
  n.start = start;
  n.end = end;
  return n;
}

// Our groups: records with the same item in every field of the grouping.
Partition ours(const std::vector<Record>& recs, const Config& config) {
  Workbook wb;
  PivotCache cache;
  cache.id = 1;
  cache.source = pivot::PivotSource::range("Sheet1", 0, 0, static_cast<std::uint32_t>(recs.size()), 2);
  for (const char* n : {"ID", "Date", "Value"}) cache.fields.emplace_back(n);
  cache.fields[1].number_format = "m/d/yyyy h:mm";
  std::vector<pivot::Record> rows;
  for (const Record& r : recs) rows.push_back({Item::number(r.id), Item::number(r.date), Item::number(r.value)});
  cache.records = std::move(rows);
  wb.set_pivot_caches({cache});
  PivotTable t(1, "P", 1, 0, 5);
  pivot::AxisField a;
  a.field = config.field;
  t.rows = {a};
  pivot::DataField d;
  d.field = 2;
  t.values = {d};
  EXPECT_TRUE(wb.set_pivots(SheetId{0}, {t}));
  auto done = wb.group_pivot_field(1, config.field, config.spec);
  EXPECT_TRUE(done) << config.desc << ": " << (done ? "" : done.error().to_string());
  const PivotCache& c = *wb.pivot_cache(1);
  std::vector<std::uint32_t> levels = {config.field};
  for (std::uint32_t f = 3; f < c.fields.size(); ++f) levels.push_back(f);
  std::map<std::vector<std::uint32_t>, std::vector<int>> groups;
  std::vector<std::vector<std::uint32_t>> items;
  for (std::uint32_t f : levels) items.push_back(c.record_items(f));
  for (std::size_t r = 0; r < recs.size(); ++r) {
    std::vector<std::uint32_t> key;
    for (const auto& column : items) key.push_back(column[r]);
    groups[key].push_back(recs[r].id);
  }
  Partition out;
  for (auto& [key, ids] : groups) out.insert(ids);
  return out;
}

std::vector<Partition> parse(const std::string& text) {
  std::vector<Partition> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "config") {
      out.emplace_back();
      continue;
    }
    if (line.empty() || out.empty()) continue;
    std::istringstream ids(line);
    std::vector<int> group;
    for (int id; ids >> id;) group.push_back(id);
    out.back().insert(group);
  }
  return out;
}

TEST(PivotGroupPeer, LibreOfficePutsEveryRecordInTheSameGroup) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  const std::vector<Config> configs = {
      {"months", by_dates({DateGroupBy::Months}), 1, R"({"field":1,"dates":["months"]})"},
      {"years, quarters, months", by_dates({DateGroupBy::Years, DateGroupBy::Quarters, DateGroupBy::Months}), 1,
       R"({"field":1,"dates":["months","quarters","years"]})"},
      {"years and days", by_dates({DateGroupBy::Days, DateGroupBy::Years}), 1,
       R"({"field":1,"dates":["days","years"]})"},
      {"seven days", by_dates({DateGroupBy::Days}, 7), 1, R"({"field":1,"dates":["days"],"step":7})"},
      {"hours", by_dates({DateGroupBy::Hours}), 1, R"({"field":1,"dates":["hours"]})"},
      {"numbers by 10", by_numbers(10), 2, R"({"field":2,"numbers":10})"},
      {"numbers by 7.5", by_numbers(7.5), 2, R"({"field":2,"numbers":7.5})"},
      {"numbers by 25 from 0 to 100", by_numbers(25, 0, 100), 2,
       R"({"field":2,"numbers":25,"start":0,"end":100})"},
  };
  const std::vector<Record> recs = records();
  std::string json = R"({"cells":[["ID","Date","Value","One"])";
  for (const Record& r : recs) json += fmt::format(",[\"r{}\",{},{},1]", r.id, r.date, r.value);
  json += R"(],"configs":[)";
  for (std::size_t k = 0; k < configs.size(); ++k) json += (k ? "," : "") + configs[k].json;
  json += "]}";

  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path in = dir.path() / "records.json", result = dir.path() / "groups.txt";
  std::ofstream(in) << json;
  const fs::path script = fs::path(MOLVANE_PIVOT_GROUP_PEERS) / "lo_groups.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), result.string(), dir.path().string()},
                      dir.path() / "log.txt", 300),
            0);
  std::stringstream text;
  text << std::ifstream(result).rdbuf();
  const std::vector<Partition> theirs = parse(text.str());
  ASSERT_EQ(theirs.size(), configs.size());
  for (std::size_t k = 0; k < configs.size(); ++k) {
    const Partition mine = ours(recs, configs[k]);
    EXPECT_GT(mine.size(), 1u) << configs[k].desc;
    EXPECT_EQ(mine, theirs[k]) << configs[k].desc;
  }
}

}  // namespace
}  // namespace model_sheet
