// Chart parts end to end: every chart part of the shared corpus read as a
// load reads them (one cache budget, the part's links), and one chart of 10
// series over 1,048,576 rows with shared categories written with caches
// taken fresh from the workbook, each distinct formula resolved once.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../fmt-ooxml/tests/corpus.h"
#include "fmt_ooxml/chart.h"
#include "fmt_ooxml/package.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;

struct CorpusParts {
  std::vector<std::string> files;  // the archives the packages read from
  std::vector<fmt_ooxml::Package> packages;
  struct Part {
    std::size_t package;
    fmt_ooxml::PartName name;
    const std::string* bytes;
  };
  std::vector<Part> parts;
  std::size_t bytes_total = 0;
};

const CorpusParts& corpus_parts() {
  static const CorpusParts all = [] {
    CorpusParts c;
    const auto paths = corpus::workbooks();
    c.files.reserve(paths.size());
    c.packages.reserve(paths.size());
    for (const auto& p : paths) {
      c.files.push_back(corpus::bytes_of(p));
      auto pkg = fmt_ooxml::Package::open(c.files.back());
      if (!pkg) continue;
      c.packages.push_back(std::move(*pkg));
    }
    for (std::size_t i = 0; i < c.packages.size(); ++i) {
      for (const auto& [name, part] : c.packages[i].parts()) {
        if (!name.str().starts_with("/xl/charts/chart") || !name.str().ends_with(".xml")) continue;
        c.parts.push_back({i, name, &part.data});
        c.bytes_total += part.data.size();
      }
    }
    return c;
  }();
  return all;
}

void BM_ReadCorpusChartParts_466(benchmark::State& state) {
  const CorpusParts& c = corpus_parts();
  if (c.parts.empty()) {
    state.SkipWithError("no shared corpus");
    return;
  }
  std::size_t notes = 0;
  for (auto _ : state) {
    chart::CacheBudget budget;
    notes = 0;
    for (const auto& p : c.parts) {
      auto r = chart::read_chart_part(*p.bytes, p.name.str(), chart::links_in(c.packages[p.package], p.name), budget);
      if (r) notes += r->notes.size();
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["parts"] = static_cast<double>(c.parts.size());
  state.counters["notes"] = static_cast<double>(notes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * c.bytes_total));
}
BENCHMARK(BM_ReadCorpusChartParts_466)->Unit(benchmark::kMillisecond);

constexpr std::size_t kRows = 1'048'576;

// A workbook of 11 full columns: A the category texts, B to K the values.
// Each resolve hands out a fresh copy of its column, as the workbook builds
// one; the display texts are made once up front.
}  // namespace
namespace {
class FullColumns final : public chart::ChartData {
 public:
  FullColumns() {
    categories_.values.reserve(kRows);
    numbers_.values.reserve(kRows);
    for (std::size_t r = 0; r < kRows; ++r) {
      std::string t = "Item " + std::to_string(r + 1);
      categories_.values.emplace_back(cm::ChartValue::text(t), std::move(t));
      const double v = static_cast<double>(r % 1000) * 0.25;
      numbers_.values.emplace_back(cm::ChartValue::number(v), std::to_string(v));
    }
    numbers_.format_code = "0.00";
  }
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    ++calls;
    return formula.find("$A$") != std::string_view::npos ? categories_ : numbers_;
  }
  mutable std::size_t calls = 0;

 private:
  chart::RefData categories_;
  chart::RefData numbers_;
};

void BM_WriteChart_10Series_1048576Rows_SharedCategories(benchmark::State& state) {
  cm::Chart c;
  c.kind = cm::ChartKind{cm::ChartKind::Line{cm::Grouping::Standard, true}};
  c.categories = cm::DataRef::ref("Sheet1!$A$1:$A$1048576");
  for (int i = 0; i < 10; ++i) {
    cm::Series s;
    const std::string col(1, static_cast<char>('B' + i));
    s.values = cm::DataRef::ref("Sheet1!$" + col + "$1:$" + col + "$1048576");
    c.series.push_back(std::move(s));
  }
  FullColumns data;
  std::size_t size = 0;
  for (auto _ : state) {
    data.calls = 0;
    std::string part = chart::write_chart_full(c, &data, {});
    size = part.size();
    benchmark::DoNotOptimize(part.data());
  }
  state.counters["resolves"] = static_cast<double>(data.calls);
  state.counters["part_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_WriteChart_10Series_1048576Rows_SharedCategories)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {
// What the workbook side costs by itself: the 11 columns resolved, no part
// written.
void BM_Resolve_11Columns_1048576Rows(benchmark::State& state) {
  FullColumns data;
  for (auto _ : state) {
    for (int i = 0; i < 11; ++i) {
      auto d = data.resolve_shared(i == 0 ? "Sheet1!$A$1:$A$1048576" : "Sheet1!$B$1:$B$1048576");
      benchmark::DoNotOptimize(d.get());
    }
  }
}
BENCHMARK(BM_Resolve_11Columns_1048576Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
