// The frame of the document benchmarks that time one command on a document
// built afresh for each iteration: building the document, any untimed
// preparation and the destruction of the document and the results stay
// outside the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <utility>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"

namespace molvane_bench {

// Times applying `command` to the document `make()` gives; a refusal ends
// the run with its error.
template <class Make>
void time_apply(benchmark::State& state, Make make, const calc_core::CalcCommand& command) {
  for (auto _ : state) {
    state.PauseTiming();
    calc_core::CalcDocument doc = make();
    state.ResumeTiming();
    auto applied = doc.apply(command);
    benchmark::DoNotOptimize(applied);
    state.PauseTiming();
    // A refused command would time its refusal: report it instead.
    if (!applied) {
      state.SkipWithError(applied.error().to_string().c_str());
      break;
    }
    {
      auto gone = std::move(doc);
      auto gone_too = std::move(applied);
    }
    state.ResumeTiming();
  }
}

// Applies `command` to the document `make()` gives outside the timing, and
// times applying its inverse (as a replay when `replay`, the way undo does).
template <class Make>
void time_inverse(benchmark::State& state, Make make, const calc_core::CalcCommand& command, bool replay) {
  for (auto _ : state) {
    state.PauseTiming();
    calc_core::CalcDocument doc = make();
    auto applied = doc.apply(command);
    if (!applied || !applied->inverse) {
      state.SkipWithError("the command failed");
      break;
    }
    state.ResumeTiming();
    auto undone = doc.apply(*applied->inverse, replay);
    benchmark::DoNotOptimize(undone);
    state.PauseTiming();
    {
      auto gone = std::move(doc);
      auto gone_too = std::move(applied);
      auto gone_as_well = std::move(undone);
    }
    state.ResumeTiming();
  }
}

}  // namespace molvane_bench
