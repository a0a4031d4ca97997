// Chart queries and the cost of charts on an edit, through the request
// entry as the page sends them: "chartData" of a chart of 3 series over
// 100,000 rows (query and reply text), "sheetCharts" of a sheet with 200
// charts, and a setInput on a sheet with 200 charts beside the same edit on
// a sheet without (the edit captures and compares every sheet's charts).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "calc_core/dispatch/entry.h"
#include "calc_core/document/document.h"

namespace {

using namespace calc_core;
using calc_core::dispatch::CalcHost;
using engine_formula::CellCoord;

std::string send(CalcHost& host, std::string_view request) { return calc_core::dispatch::dispatch(host, request); }

const std::string kAnchor = R"({"type":"twoCell","from":{"col":5,"row":1},"to":{"col":12,"row":20}})";

std::string series(char col, std::uint32_t rows) {
  const std::string last = std::to_string(rows + 1);
  return std::string(R"({"name":{"type":"ref","formula":"Sheet1!$)") + col + R"($1"},"values":{"type":"ref","formula":"Sheet1!$)" +
         col + "$2:$" + col + "$" + last + R"("},"categories":{"type":"ref","formula":"Sheet1!$A$2:$A$)" + last +
         R"("}})";
}

std::string add_chart(std::uint32_t rows) {
  return R"({"type":"apply","command":{"type":"addChart","sheet":0,"anchor":)" + kAnchor +
         R"(,"chart":{"kind":{"type":"line","grouping":"standard","markers":false},"series":[)" + series('B', rows) + "," +
         series('C', rows) + "," + series('D', rows) + "]}}}";
}

// Labels in A and numbers in B to D over `rows` rows under a header row.
CalcHost data_host(std::uint32_t rows) {
  CalcHost host(CalcDocument{}, calc_core::dispatch::kUndoLimit);
  auto& wb = host.document().workbook;
  wb.begin_batch();
  for (std::uint32_t c = 1; c <= 3; ++c) (void)wb.set_input(CellCoord{SheetId{0}, 0, c}, "S" + std::to_string(c));
  for (std::uint32_t r = 1; r <= rows; ++r) {
    (void)wb.set_input(CellCoord{SheetId{0}, r, 0}, "P" + std::to_string(r));
    for (std::uint32_t c = 1; c <= 3; ++c)
      (void)wb.set_input(CellCoord{SheetId{0}, r, c}, std::to_string((r * 7 + c * 13) % 1000) + ".25");
  }
  (void)wb.end_batch();
  return host;
}

void BM_ChartData_3Series_100kPoints(benchmark::State& state) {
  CalcHost host = data_host(100'000);
  (void)send(host, add_chart(100'000));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reply = send(host, R"({"type":"chartData","sheet":0,"id":1})");
    bytes = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ChartData_3Series_100kPoints)->Unit(benchmark::kMillisecond);

CalcHost with_charts(std::uint32_t count) {
  CalcHost host = data_host(50);
  for (std::uint32_t i = 0; i < count; ++i) (void)send(host, add_chart(50));
  return host;
}

void BM_SheetCharts_200(benchmark::State& state) {
  CalcHost host = with_charts(200);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string reply = send(host, R"({"type":"sheetCharts","sheet":0})");
    bytes = reply.size();
    benchmark::DoNotOptimize(reply);
  }
  state.counters["reply_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SheetCharts_200)->Unit(benchmark::kMillisecond);

// The same edit with 0 and with 200 charts on the sheet: the difference is
// what the charts cost an edit.
void BM_SetInput_WithCharts(benchmark::State& state) {
  CalcHost host = with_charts(static_cast<std::uint32_t>(state.range(0)));
  std::uint32_t i = 0;
  for (auto _ : state) {
    const std::string r = R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":70,"col":1,"input":")" +
                          std::to_string(i++ % 1000) + R"("}})";
    std::string reply = send(host, r);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_SetInput_WithCharts)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
