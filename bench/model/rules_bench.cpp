// Conditional-format rules and data validations: a snapshot sheet with
// 20,000 rules and 20,000 validations (one formula each) read and checked
// as a load does, and 100,000 rule formulas moved by one row.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "codec/json.h"
#include "model_sheet/condfmt/rules.h"
#include "model_sheet/snapshot/snapshot.h"

namespace {

using namespace model_sheet;

std::string rules_sheet(int count) {
  std::string text = R"({"sheets":[{"name":"S","conditionalFormats":[)";
  for (int i = 0; i < count; ++i) {
    const std::string row = std::to_string(i);
    text += (i ? "," : "");
    text += R"({"id":)" + std::to_string(i + 1) + R"(,"ranges":[{"r0":)" + row +
            R"(,"c0":0,"r1":)" + row + R"(,"c1":3}],"priority":)" + std::to_string(i + 1) +
            R"(,"stopIfTrue":false,"kind":{"type":"expression","formula":"$A)" +
            std::to_string(i + 1) + R"(>B1*2"},"dxf":{"bold":true}})";
  }
  text += R"(],"validations":[)";
  for (int i = 0; i < count; ++i) {
    const std::string row = std::to_string(i);
    text += (i ? "," : "");
    text += R"({"ranges":[{"r0":)" + row + R"(,"c0":5,"r1":)" + row +
            R"(,"c1":5}],"kind":{"type":"whole","op":"greaterThan","f1":"=E)" +
            std::to_string(i + 1) +
            R"("},"allowBlank":true,"showDropdown":true,"showInput":true,"showError":true})";
  }
  text += R"(]}],"styles":[{}]})";
  return text;
}

void BM_ReadAndCheckRules_20kRules_20kValidations(benchmark::State& state) {
  const std::string text = rules_sheet(20'000);
  for (auto _ : state) {
    auto snap = snapshot::read(text);
    if (!snap) {
      state.SkipWithError(snap.error().message.c_str());
      return;
    }
    for (CfRule& r : snap->sheets[0].conditional_formats)
      if (!r.check()) state.SkipWithError("rule refused");
    for (DataValidation& v : snap->sheets[0].validations)
      if (!v.check()) state.SkipWithError("validation refused");
    benchmark::DoNotOptimize(snap);
  }
}
BENCHMARK(BM_ReadAndCheckRules_20kRules_20kValidations)->Unit(benchmark::kMillisecond);

void BM_ReanchorRuleFormulas_100k(benchmark::State& state) {
  std::vector<std::string> texts;
  texts.reserve(100'000);
  for (int i = 0; i < 100'000; ++i) texts.push_back("A" + std::to_string(i % 1000 + 1) + ">$B$1");
  for (auto _ : state) {
    for (std::string& t : texts) rules::reanchor(t, 1, 0);
    state.PauseTiming();
    for (std::string& t : texts) rules::reanchor(t, -1, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReanchorRuleFormulas_100k)->Unit(benchmark::kMillisecond);

}  // namespace
