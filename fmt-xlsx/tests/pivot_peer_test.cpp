// Pivot tables against real peers: a pivot table LibreOffice makes loads
// with the fields, items, functions and grouping it was given and the
// values LibreOffice shows; what we save opens in LibreOffice with the same
// values and reads in openpyxl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fmt_ooxml/package.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "model_sheet/chart/chart_object.h"
#include "peer_run.h"

namespace {

namespace fs = std::filesystem;
namespace mp = model_sheet::pivot;

fs::path script(std::string_view name) {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / name;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) {
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// "field=item;..." (sorted) to the values shown under those items, sorted.
// The data field is left out of the key: LibreOffice reports the index of
// the data field wrongly when the values stand after a column field, so
// the values under one tuple are compared as a set.
using Values = std::map<std::string, std::vector<double>>;

Values lo_values(const std::vector<std::string>& lines) {
  Values out;
  for (const std::string& l : lines) {
    if (!l.starts_with("value|")) continue;
    const std::size_t a = l.find('|', 6), b = l.find('|', a + 1);
    out[l.substr(6, a - 6)].push_back(std::stod(l.substr(b + 1)));
  }
  for (auto& [k, v] : out) std::sort(v.begin(), v.end());
  return out;
}

// Our output's value cells under the same keys.
Values our_values(const model_sheet::Workbook& wb, std::uint32_t id) {
  Values out;
  const auto found = wb.pivot(id);
  const mp::PivotOutput* o = wb.pivot_output(id);
  if (!found || !o) return out;
  const mp::PivotCache* cache = wb.pivot_cache(found->second->cache_id);
  for (const mp::DataEntry& e : o->data_entries) {
    std::vector<std::string> keys;
    for (const auto& [f, i] : e.keys) keys.push_back(cache->fields[f].name + "=" + cache->fields[f].item_label(i));
    std::sort(keys.begin(), keys.end());
    std::string key;
    for (const std::string& k : keys) key += (key.empty() ? "" : ";") + k;
    const auto c = o->cell(e.row, e.col);
    if (c && c->value.if_number()) out[key].push_back(*c->value.if_number());
  }
  for (auto& [k, v] : out) std::sort(v.begin(), v.end());
  return out;
}

// Every tuple LibreOffice shows values under is ours with the same values.
void expect_same_values(const Values& theirs, const Values& ours) {
  ASSERT_FALSE(theirs.empty());
  for (const auto& [key, v] : theirs) {
    const auto it = ours.find(key);
    ASSERT_NE(it, ours.end()) << key;
    EXPECT_EQ(it->second, v) << key;
  }
}

// A LibreOffice script run, once more when the first run fails: a listener
// that does not come up now and then on a busy machine is not our fault.
int run_lo(const std::vector<std::string>& args, const fs::path& log) {
  const int first = peer::run(args, log, 240);
  return first == 0 ? 0 : peer::run(args, log, 240);
}

const mp::PivotTable* only_table(const model_sheet::Workbook& wb, std::string_view sheet) {
  for (const auto& [id, name] : wb.sheets()) {
    if (name == sheet && wb.pivots(id).size() == 1) return &wb.pivots(id)[0];
  }
  return nullptr;
}

std::string field_name(const mp::PivotCache& c, std::uint32_t f) { return f < c.fields.size() ? c.fields[f].name : "?"; }

TEST(PivotPeers, LibreOfficePivotLoadsSavesAndReadsBack) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  const fs::path made = dir.path() / "lo.xlsx", facts = dir.path() / "facts.txt", log = dir.path() / "log.txt";
  ASSERT_EQ(run_lo({"/usr/bin/python3", script("lo_pivot.py").string(), "make", made.string(), facts.string(),
                    (dir.path() / "lo-make").string()},
                   log),
            0)
      << slurp(log);
  auto loaded = fmt_xlsx::read::read_with_context(slurp(made));
  ASSERT_TRUE(loaded) << loaded.error().text();
  for (const auto& w : loaded->warnings) EXPECT_FALSE(w.code.starts_with("xlsx.pivot")) << w.text;
  const auto& wb = loaded->workbook;
  const mp::PivotTable* t = only_table(wb, "Pivot");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->raw);
  const mp::PivotCache* cache = wb.pivot_cache(t->cache_id);
  ASSERT_NE(cache, nullptr);

  // What the script set: rows, columns, functions, hidden item, layout,
  // grand totals and the month grouping.
  std::vector<std::string> rows, cols;
  for (const auto& a : t->rows) rows.push_back(field_name(*cache, a.field));
  for (const auto& a : t->cols) cols.push_back(field_name(*cache, a.field));
  EXPECT_EQ(rows, (std::vector<std::string>{"Region", "Product", "Date"}));
  EXPECT_EQ(cols, (std::vector<std::string>{"Channel"}));
  ASSERT_EQ(t->values.size(), 2u);
  EXPECT_EQ(t->values[0].func, mp::AggFunc::Sum);
  EXPECT_EQ(t->values[1].func, mp::AggFunc::Count);
  EXPECT_EQ(field_name(*cache, t->values[0].field), "Sales");
  EXPECT_EQ(field_name(*cache, t->values[1].field), "Units");
  // LibreOffice 7.4 writes no "rowGrandTotals" for a table without row
  // grand totals, so the table reads with them; the values it shows are
  // compared below all the same.
  EXPECT_EQ(t->rows[0].layout, mp::PivotLayout::Tabular);
  EXPECT_EQ(t->rows[1].layout, mp::PivotLayout::Tabular);
  ASSERT_EQ(t->rows[1].hidden_items.size(), 1u);
  EXPECT_EQ(cache->fields[t->rows[1].field].item_label(*t->rows[1].hidden_items.begin()), "C");
  const auto& date = cache->fields[t->rows[2].field];
  ASSERT_TRUE(date.group);
  const auto* by = std::get_if<mp::GroupKind::Date>(&date.group->kind);
  ASSERT_NE(by, nullptr);
  EXPECT_EQ(by->by, mp::DateGroupBy::Months);

  const Values theirs = lo_values(lines_of(slurp(facts)));
  expect_same_values(theirs, our_values(wb, t->id));

  // A pivot chart of the table: three row fields deep, its categories are
  // in levels.
  const model_sheet::SheetId pivot_sheet = wb.pivot(t->id)->first;
  model_sheet::chart::ChartObject chart;
  chart.name = "Sales chart";
  chart.anchor.value = model_sheet::chart::ChartAnchor::OneCell{{10, 0, 0, 0}, 4000000, 3000000};
  chart.pivot = t->id;
  ASSERT_TRUE(loaded->workbook.set_charts(pivot_sheet, {chart}).has_value());
  loaded->workbook.sync_pivot_charts();
  const auto& categories = wb.charts(pivot_sheet).front().chart.categories;
  ASSERT_TRUE(categories && categories->as_ref() && categories->as_ref()->outer_levels);
  ASSERT_EQ(categories->as_ref()->outer_levels->size(), 2u);

  // Saved by us: LibreOffice shows the same values by items and the chart's
  // categories in levels, openpyxl reads the parts.
  auto saved = fmt_xlsx::write::write_with_context(wb, loaded->context);
  ASSERT_TRUE(saved) << saved.error().text();
  const fs::path ours = dir.path() / "ours.xlsx", back = dir.path() / "back.txt", op = dir.path() / "op.txt";
  std::ofstream(ours, std::ios::binary) << *saved;
  if (const char* keep = std::getenv("MOLVANE_KEEP_PIVOT_FILE")) std::ofstream(keep, std::ios::binary) << *saved;
  ASSERT_EQ(run_lo({"/usr/bin/python3", script("lo_pivot.py").string(), "read", ours.string(), back.string(),
                    (dir.path() / "lo-read").string()},
                   log),
            0)
      << slurp(log);
  const auto lo_back = lines_of(slurp(back));
  expect_same_values(lo_values(lo_back), our_values(wb, t->id));
  // Each category's labels, outermost first, as LibreOffice shows them.
  std::string levels;
  const core_model::chart::DataRef::Ref& held = *categories->as_ref();
  for (std::size_t k = 0; k < held.cache->size(); ++k) {
    if (k) levels += ';';
    for (std::size_t j = held.outer_levels->size(); j-- > 0;) {
      const std::string* text = (*held.outer_levels)[j][k].as_text();
      levels += (text ? *text : std::string()) + "/";
    }
    levels += *(*held.cache)[k].as_text();
  }
  EXPECT_NE(std::find(lo_back.begin(), lo_back.end(), "chart|Pivot|" + levels), lo_back.end())
      << levels << "\n" << slurp(back);
  ASSERT_EQ(peer::run({"/usr/bin/python3", script("openpyxl_pivot.py").string(), ours.string(), op.string()}, log, 120), 0)
      << slurp(log);
  const auto facts_op = lines_of(slurp(op));
  ASSERT_FALSE(facts_op.empty());
  const mp::PivotRect body = wb.pivot_output(t->id)->body_rect;
  EXPECT_EQ(facts_op[0], "table|Pivot|Sales|" + fmt_xlsx::a1::range_name(body.r0, body.c0, body.r1, body.c1));
  EXPECT_NE(std::find(facts_op.begin(), facts_op.end(), "field|Region|3"), facts_op.end());
  EXPECT_NE(std::find(facts_op.begin(), facts_op.end(), "records|12"), facts_op.end());

  // Read back by us: the same records and table.
  auto again = fmt_xlsx::read::read_with_context(*saved);
  ASSERT_TRUE(again) << again.error().text();
  const mp::PivotTable* t2 = only_table(again->workbook, "Pivot");
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->location, t->location);
  EXPECT_EQ(t2->rows, t->rows);
  EXPECT_EQ(t2->cols, t->cols);
  EXPECT_EQ(t2->values, t->values);
  EXPECT_EQ(t2->filters, t->filters);
  EXPECT_EQ(t2->field_filters, t->field_filters);
  EXPECT_EQ(t2->options, t->options);
  EXPECT_EQ(*t2, *t);
  EXPECT_EQ(*again->workbook.pivot_cache(t2->cache_id)->records, *cache->records);
  const auto& charts_back = again->workbook.charts(again->workbook.pivot(t2->id)->first);
  ASSERT_EQ(charts_back.size(), 1u);
  EXPECT_EQ(charts_back[0].chart.categories, categories);
}

// A date whose time rounds up to midnight: the saved cache carries it into
// the next day, and openpyxl, which refuses an hour of 24, reads the file.
TEST(PivotPeers, OpenpyxlReadsDatesThatRoundToMidnight) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  model_sheet::Workbook wb;
  const auto s = wb.sheets()[0].first;
  ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{s, 0, 0}, "When"));
  ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{s, 1, 0}, "45292.9999999"));
  ASSERT_TRUE(wb.set_input(engine_formula::CellCoord{s, 2, 0}, "45293.5"));
  mp::PivotCache cache;
  cache.id = 1;
  cache.source = mp::PivotSource::range(std::string(wb.sheets()[0].second), 0, 0, 2, 0);
  mp::CacheField when("When");
  when.kind = mp::FieldKind::Date;
  when.number_format = "m/d/yyyy";
  cache.fields.push_back(when);
  cache.records = std::vector<mp::Record>{{mp::Item::number(45292.9999999)}, {mp::Item::number(45293.5)}};
  wb.set_pivot_caches({cache});
  mp::PivotTable t(1, "Dates", 1, 0, 3);
  mp::AxisField row;
  row.field = 0;
  t.rows.push_back(row);
  ASSERT_TRUE(wb.set_pivots(s, {t}));
  auto saved = fmt_xlsx::write::write_with_context(wb, {});
  ASSERT_TRUE(saved) << saved.error().text();
  auto pkg = fmt_ooxml::Package::open(*saved);
  ASSERT_TRUE(pkg);
  const auto* p = pkg->part(*fmt_ooxml::PartName::make("/xl/pivotCache/pivotCacheDefinition1.xml"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->data.find("T24:"), std::string::npos) << p->data;
  EXPECT_NE(p->data.find("<d v=\"2024-01-02T00:00:00\"/>"), std::string::npos) << p->data;
  peer::TempDir dir;
  const fs::path file = dir.path() / "dates.xlsx", op = dir.path() / "op.txt", log = dir.path() / "log.txt";
  std::ofstream(file, std::ios::binary) << *saved;
  ASSERT_EQ(peer::run({"/usr/bin/python3", script("openpyxl_pivot.py").string(), file.string(), op.string()}, log, 120), 0)
      << slurp(log);
  EXPECT_NE(slurp(op).find("records|2"), std::string::npos) << slurp(op);
}

}  // namespace
