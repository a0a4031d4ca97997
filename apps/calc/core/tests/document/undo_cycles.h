// Test support: a command applied through the document, then undone and
// redone 20 times, each step compared with the workbook's snapshot.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::testing {

inline std::string snap(const CalcDocument& doc) { return model_sheet::snapshot::write(doc.workbook.to_snapshot()); }

// Applies the command, then undoes and redoes it 20 times through the
// document: the workbook equals its state before or after at every step,
// and the stored inverse does not grow after the second cycle.
// `state` gives the text compared at every step (the whole snapshot unless
// told otherwise).
inline void expect_cycles(CalcDocument& doc, const CalcCommand& cmd, std::string_view what,
                          std::string (*state)(const CalcDocument&) = snap) {
  const std::string before = state(doc);
  auto done = doc.apply(cmd);
  ASSERT_TRUE(done) << what << ": " << done.error().to_string();
  ASSERT_TRUE(done->inverse) << what;
  const std::string after = state(doc);
  EXPECT_NE(before, after) << what << ": changed nothing";
  CalcCommand undo = *done->inverse;
  std::size_t second = 0;
  for (int cycle = 1; cycle <= 20; ++cycle) {
    auto undone = doc.apply(undo, true);
    ASSERT_TRUE(undone && undone->inverse) << what << " undo " << cycle;
    ASSERT_EQ(state(doc), before) << what << " undo " << cycle;
    const CalcCommand redo = *undone->inverse;
    auto redone = doc.apply(redo, true);
    ASSERT_TRUE(redone && redone->inverse) << what << " redo " << cycle;
    ASSERT_EQ(state(doc), after) << what << " redo " << cycle;
    undo = *redone->inverse;
    if (cycle == 2) second = command_text(undo).size();
  }
  EXPECT_EQ(command_text(undo).size(), second) << what;
}

}  // namespace calc_core::testing
