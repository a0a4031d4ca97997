// One given XLSX file loaded and saved again, end to end, for comparing with
// other programs on the same file (bench/xlsx/compare_libreoffice.sh). The
// file is named by MOLVANE_BENCH_XLSX; without it the benchmark is skipped.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace {

void BM_XlsxLoadThenSave_FileFromEnvironment(benchmark::State& state) {
  const char* path = std::getenv("MOLVANE_BENCH_XLSX");
  if (!path) {
    state.SkipWithError("set MOLVANE_BENCH_XLSX to an XLSX file");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(bytes);
    if (!loaded) {
      state.SkipWithError(loaded.error().text().c_str());
      return;
    }
    auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
    if (!saved) {
      state.SkipWithError(saved.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(saved->data());
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_XlsxLoadThenSave_FileFromEnvironment)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
