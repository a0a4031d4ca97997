// Load and save of a sheet with 50,000 conditional-format rules (cell
// comparisons with one of 20 formats, formulas, data bars, colour scales,
// icon sets) and 5,000 validations, one rule per row block:
//   bench_xlsx_rules make OUT.xlsx      writes that workbook
//   bench_xlsx_rules roundtrip IN OUT   loads IN and saves it as OUT once,
//                                       printing each step's time (for
//                                       bench/xlsx/vs_libreoffice.sh)
//   bench_xlsx_rules [benchmark flags]  BM_Load_50000Rules5000Validations
//                                       and BM_Save_50000Rules5000Validations
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"

namespace {

namespace ef = engine_formula;
namespace mk = model_sheet::cf_kind;

constexpr std::uint32_t kRules = 50'000;
constexpr std::uint32_t kValidations = 5'000;

model_sheet::Workbook rules_book() {
  model_sheet::Workbook wb;
  const ef::SheetId sheet{0};
  std::vector<model_sheet::CfRule> rules;
  rules.reserve(kRules);
  for (std::uint32_t i = 0; i < kRules; ++i) {
    model_sheet::CfRule r;
    const std::uint32_t row = i * 2;
    r.ranges = {ef::CellRect{row, 0, row + 1, 3}};
    r.priority = i + 1;
    switch (i % 5) {
      case 0: r.kind = mk::CellIs{model_sheet::CompareOp::GreaterThan, {fmt::format("{}", i % 97)}}; break;
      case 1: r.kind = mk::Expression{fmt::format("MOD(A{},2)=0", row + 1)}; break;
      case 2: {
        mk::DataBar b;
        b.color = core_model::Color::rgb(0x63, 0x8E, 0xC6);
        b.min = model_sheet::CfValue{model_sheet::CfValue::Min{}};
        b.max = model_sheet::CfValue{model_sheet::CfValue::Max{}};
        r.kind = b;
        break;
      }
      case 3:
        r.kind = mk::ColorScale{{{model_sheet::CfValue{model_sheet::CfValue::Min{}}, core_model::Color::rgb(0xF8, 0x69, 0x6B)},
                                 {model_sheet::CfValue{model_sheet::CfValue::Max{}}, core_model::Color::rgb(0x63, 0xBE, 0x7B)}}};
        break;
      default: r.kind = mk::ContainsText{"abc"}; break;
    }
    if (i % 5 == 0 || i % 5 == 1 || i % 5 == 4) {
      model_sheet::DxfStyle d;
      d.bold = true;
      d.fill = core_model::Color::rgb(static_cast<std::uint8_t>(i % 20 * 10), 0xC7, 0xCE);
      r.dxf = d;
    }
    rules.push_back(std::move(r));
  }
  (void)wb.set_cf_rules(sheet, std::move(rules));
  std::vector<model_sheet::DataValidation> list;
  for (std::uint32_t i = 0; i < kValidations; ++i) {
    model_sheet::DataValidation v;
    v.ranges = {ef::CellRect{i * 3, 5, i * 3 + 2, 6}};
    if (i % 2)
      v.kind = model_sheet::validation_kind::List{model_sheet::ListSource::Literal{{"Yes", "No", "Maybe"}}};
    else
      v.kind = model_sheet::validation_kind::Whole{model_sheet::CompareOp::Between, "1", "100"};
    v.input_message = "pick one";
    list.push_back(std::move(v));
  }
  (void)wb.set_validations(sheet, std::move(list));
  return wb;
}

std::string rules_file() {
  static const std::string bytes = [] {
    auto out = fmt_xlsx::write::write_with_context(rules_book(), {});
    return out ? *out : std::string();
  }();
  return bytes;
}

void BM_Load_50000Rules5000Validations(benchmark::State& state) {
  const std::string bytes = rules_file();
  for (auto _ : state) {
    auto loaded = fmt_xlsx::read::read_with_context(bytes);
    if (!loaded || loaded->workbook.cf_rules(ef::SheetId{0}).size() != kRules) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_Load_50000Rules5000Validations)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Save_50000Rules5000Validations(benchmark::State& state) {
  const model_sheet::Workbook wb = rules_book();
  for (auto _ : state) {
    auto bytes = fmt_xlsx::write::write_with_context(wb, {});
    if (!bytes) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_Save_50000Rules5000Validations)->Unit(benchmark::kMillisecond)->MinTime(2.0);

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool write_file(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out.flush());
}

int roundtrip(const char* in, const char* out) {
  using clock = std::chrono::steady_clock;
  auto bytes = read_file(in);
  if (!bytes) return 1;
  const auto t0 = clock::now();
  auto loaded = fmt_xlsx::read::read_with_context(*bytes);
  if (!loaded) return 1;
  const auto t1 = clock::now();
  auto saved = fmt_xlsx::write::write_with_context(loaded->workbook, loaded->context);
  if (!saved || !write_file(out, *saved)) return 1;
  const auto t2 = clock::now();
  std::printf("load %.3f s, save %.3f s\n", std::chrono::duration<double>(t1 - t0).count(),
              std::chrono::duration<double>(t2 - t1).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "make") == 0) return write_file(argv[2], rules_file()) ? 0 : 1;
  if (argc == 4 && std::strcmp(argv[1], "roundtrip") == 0) return roundtrip(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
