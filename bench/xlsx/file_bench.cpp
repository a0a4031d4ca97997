// Load and save of a real XLSX file, for side-by-side runs with other
// programs (bench/xlsx/vs_libreoffice.sh):
//   bench_xlsx_file make OUT.xlsx      writes the 1M-cell workbook (100k rows
//                                      of 10: 60 % numbers, 40 % texts out of
//                                      100k distinct ones, every tenth row
//                                      styled) as this program saves it
//   bench_xlsx_file roundtrip IN OUT   loads IN and saves it as OUT once,
//                                      printing each step's time
//   MOLVANE_XLSX_FILE=IN bench_xlsx_file [benchmark flags]
//                                      BM_LoadSave_XlsxFile on that file
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace {

namespace ef = engine_formula;

// Gives nullopt when the file can't be opened; an empty file gives an empty string instead.
std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any existing file. The flush comes before the check because buffered bytes may fail
// only when they are pushed out; a failed open also ends as false.
bool write_file(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

// Builds the workbook in memory and returns the process exit code: 0 once the file is written, 1
// if saving or writing fails.
int make(const char* out) {
  model_sheet::Workbook wb;
  model_sheet::CellStyle pct;
  pct.number_format = "0.0%";
  const auto style = wb.intern_style(pct);
  wb.begin_batch();
  for (std::uint32_t r = 0; r < 100'000; ++r) {
    for (std::uint32_t c = 0; c < 10; ++c) {
      // Addresses the sheet by id 0 directly, so the new workbook's sheet must have that id.
      const ef::CellCoord at{ef::SheetId{0}, r, c};
      // Columns 0 to 5 get numbers: r = 2, c = 3 gives 74 + 3039 + 0.017 = 3113.017. The other
      // four get texts: r = 1, c = 6 gives index 10, then 10 * 7919 % 100003, so "item 79190 of
      // the list". The index runs on from row to row, so each of the 100,000 texts is used four
      // times, and the multiplication scatters their order without making two alike.
      ef::Value v = c < 6 ? ef::Value::number(r * 37.0 + c * 1013 + ((r * 7 + c) % 1000) / 1000.0)
                          : ef::Value::from_text(fmt::format("item {} of the list", (r * 4 + c) % 100'000 * 7919 % 100'003));
      (void)wb.set_content(at, ef::CellContent::constant(std::move(v)));
      // Rows 9, 19, 29 and so on, counted from zero, share the one style interned above.
      if (r % 10 == 9) (void)wb.set_style(at, style);
    }
  }
  (void)wb.end_batch();
  auto bytes = fmt_xlsx::write::write_with_context(wb, {});
  if (!bytes) {
    std::fprintf(stderr, "save failed: %s\n", bytes.error().text().c_str());
    return 1;
  }
  return write_file(out, *bytes) ? 0 : 1;
}

// Only the parse and the serialising are timed: the clock starts after the input is in memory and
// stops before the output is written. The times are printed only if the output was written too.
int roundtrip(const char* in, const char* out) {
  using clock = std::chrono::steady_clock;
  auto bytes = read_file(in);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s\n", in);
    return 1;
  }
  const auto t0 = clock::now();
  auto loaded = fmt_xlsx::read::read_with_context(*bytes);
  if (!loaded) {
    std::fprintf(stderr, "load failed: %s\n", loaded.error().text().c_str());
    return 1;
  }
  const auto t1 = clock::now();
  // The context from the load goes back in with its workbook, unlike in `make`, which has no
  // source file and passes an empty one.
  auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
  if (!saved) {
    std::fprintf(stderr, "save failed: %s\n", saved.error().text().c_str());
    return 1;
  }
  const auto t2 = clock::now();
  if (!write_file(out, *saved)) return 1;
  auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
  std::printf("load %.0f ms, save %.0f ms\n", ms(t0, t1), ms(t1, t2));
  return 0;
}

void BM_LoadSave_XlsxFile(benchmark::State& state) {
  const char* path = std::getenv("MOLVANE_XLSX_FILE");
  // Read once, outside the timed loop. An unset variable and an unreadable file both end in the
  // skip below.
  const auto bytes = path ? read_file(path) : std::nullopt;
  if (!bytes) {
    state.SkipWithError("set MOLVANE_XLSX_FILE to a readable .xlsx file");
    return;
  }
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(*bytes);
    if (!loaded) {
      state.SkipWithError("load failed");
      // SkipWithError doesn't leave the loop by itself, and `loaded` must not be used after a
      // failure.
      break;
    }
    auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
    if (!saved) state.SkipWithError("save failed");
    // The workbook and the saved bytes are freed at the end of each pass, so their release is part
    // of the measured time.
    benchmark::DoNotOptimize(saved);
  }
}
BENCHMARK(BM_LoadSave_XlsxFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The two commands need their exact argument count. Anything else goes to the benchmark library,
// so `make` without a path is reported as an unrecognized argument and exits with 1.
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "make") return make(argv[2]);
  if (argc == 4 && std::string_view(argv[1]) == "roundtrip") return roundtrip(argv[2], argv[3]);
  // Must run before the check below, since it removes the flags it knows from argv and leaves the
  // rest to be reported.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
