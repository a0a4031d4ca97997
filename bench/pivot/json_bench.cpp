// The JSON forms of pivot records at scale: 2.4 million cache items (400,000
// records of six fields: texts, whole numbers, dates, fractions, blanks and
// booleans) written and read back, as a snapshot carries a cache's records;
// the float writer over a mix of doubles; the kept XML of a 20 MB part
// written with its escapes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/pivot/mod.h"

namespace {

namespace cj = codec::json;
using namespace model_sheet::pivot;

constexpr std::size_t kRecords = 400'000;

std::vector<Record> sales_records() {
  std::mt19937 rng(42);
  std::vector<std::string> products;
  for (int i = 0; i < 1000; ++i) products.push_back("Product " + std::to_string(i));
  std::vector<Record> rows;
  rows.reserve(kRecords);
  for (std::size_t r = 0; r < kRecords; ++r) {
    rows.push_back({Item::text(products[rng() % products.size()]), Item::number(static_cast<double>(rng() % 5000)),
                    Item::number(45000 + static_cast<double>(rng() % 1096)),
                    Item::number(static_cast<double>(rng() % 1000000) / 100.0), rng() % 8 == 0 ? Item() : Item::text("East"),
                    Item::boolean(rng() % 2 == 0)});
  }
  return rows;
}

// How a cache carries its records: a list read element by element.
struct Records {
  std::vector<Record> records;
  static constexpr auto json =
      cj::members("Records", cj::required("records", &Records::records).streamed());
};

void BM_PivotWriteItems_2400000(benchmark::State& state) {
  const Records recs{sales_records()};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto out = cj::write(recs);
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * 6));
}
BENCHMARK(BM_PivotWriteItems_2400000)->Unit(benchmark::kMillisecond);

void BM_PivotReadItems_2400000(benchmark::State& state) {
  const std::string text = *cj::write(Records{sales_records()});
  for (auto _ : state) {
    auto r = cj::read<Records>(text);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * 6));
}
BENCHMARK(BM_PivotReadItems_2400000)->Unit(benchmark::kMillisecond);

// Where the time of a read the checked way goes: the check of the whole
// text, which keeps the records array as a span, and that check followed by
// a tree per record (parsed over the storage of the last) without reading
// any item.
void BM_PivotReadItemsCheckOnly_2400000(benchmark::State& state) {
  const std::string text = *cj::write(Records{sales_records()});
  static constexpr std::string_view keys[] = {"records"};
  for (auto _ : state) {
    auto v = cj::parse(text, keys);
    if (!v) state.SkipWithError(v.error().message.c_str());
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_PivotReadItemsCheckOnly_2400000)->Unit(benchmark::kMillisecond);

// What the read does in place of that check: the parse that steps over the
// records array by its brackets, leaving each record to be checked as it is
// read.
void BM_PivotReadItemsStepOnly_2400000(benchmark::State& state) {
  const std::string text = *cj::write(Records{sales_records()});
  static constexpr std::string_view keys[] = {"records"};
  for (auto _ : state) {
    cj::UncheckedArrays arrays;
    auto v = cj::parse_unchecked(text, keys, &arrays);
    if (!v) state.SkipWithError(v.error().message.c_str());
    benchmark::DoNotOptimize(v);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_PivotReadItemsStepOnly_2400000)->Unit(benchmark::kMillisecond);

void BM_PivotReadItemsTreesOnly_2400000(benchmark::State& state) {
  const std::string text = *cj::write(Records{sales_records()});
  static constexpr std::string_view keys[] = {"records"};
  for (auto _ : state) {
    cj::ArrayIndex index;
    auto v = cj::parse(text, keys, &index);
    if (!v) state.SkipWithError(v.error().message.c_str());
    cj::ElementStream elements(text, v->find("records")->as_deferred(), {}, &index);
    cj::Value element;
    std::size_t n = 0;
    while (elements.next(element).value_or(false)) ++n;
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_PivotReadItemsTreesOnly_2400000)->Unit(benchmark::kMillisecond);

// The same read as one tree of the whole text (records inside a command
// payload are read so).
void BM_PivotReadItemsWhole_2400000(benchmark::State& state) {
  const std::string text = *cj::write(sales_records());
  for (auto _ : state) {
    auto r = cj::read<std::vector<Record>>(text);
    if (!r) state.SkipWithError(r.error().text().c_str());
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords * 6));
}
BENCHMARK(BM_PivotReadItemsWhole_2400000)->Unit(benchmark::kMillisecond);

// Shortest round-trip text of doubles of every kind: whole, short decimal,
// long fraction, tiny and huge.
void BM_PivotFloatWriter_100000(benchmark::State& state) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> numbers;
  for (int i = 0; i < 100000; ++i) {
    switch (i % 5) {
      case 0: numbers.push_back(static_cast<double>(rng() % 100000)); break;
      case 1: numbers.push_back(static_cast<double>(rng() % 1000000) / 100.0); break;
      case 2: numbers.push_back(unit(rng) * 1e6); break;
      case 3: numbers.push_back(unit(rng) * 1e-9); break;
      default: numbers.push_back(unit(rng) * 1e300); break;
    }
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double d : numbers) {
      cj::append_double(out, d);
      out += ',';
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers.size()));
}
BENCHMARK(BM_PivotFloatWriter_100000);

// A cache definition part of 20 MB: attribute quotes, line breaks, tabs,
// text outside ASCII.
void BM_PivotEscapeKeptXml_20MB(benchmark::State& state) {
  RawPivotXml raw;
  raw.reason = "OLAP cache";
  const std::string line = "\t<s v=\"Caf\xc3\xa9 \\ North\" n=\"1\" x=\"2\"/>\n";
  while (raw.xml.size() < 20'000'000) raw.xml += line;
  for (auto _ : state) {
    auto out = cj::write(raw);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw.xml.size()));
}
BENCHMARK(BM_PivotEscapeKeptXml_20MB)->Unit(benchmark::kMillisecond);

}  // namespace
