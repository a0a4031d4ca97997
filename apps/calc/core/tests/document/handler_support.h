// Test support for the cell, style, line and merge handlers: commands from
// their JSON text, the workbook's snapshot without its style table (interned
// styles stay after an undo), and the apply → undo → redo round trip through
// the undo host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app_common/undo/host.h"
#include "calc_core/command/all.h"
#include "calc_core/document/document.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::testing {

inline CalcCommand command(std::string_view text) {
  auto c = read_command_text(text);
  EXPECT_TRUE(c) << text << ": " << (c ? "" : c.error().message);
  return c ? std::move(*c) : CalcCommand{Compound{}};
}

inline std::string sheets_snapshot(const CalcDocument& doc) {
  model_sheet::snapshot::WorkbookSnapshot snap = doc.workbook.to_snapshot();
  snap.styles.clear();
  return model_sheet::snapshot::write(snap);
}

// Applies the command through the host, undoes and redoes it; the sheets
// must be as before after the undo and as after the apply after the redo.
inline void expect_round_trip(app_common::Host<CalcDocument>& host, const CalcCommand& cmd, std::string_view what) {
  const std::string before = sheets_snapshot(host.document());
  auto applied = host.apply(cmd);
  ASSERT_TRUE(applied) << what << ": " << applied.error().to_string();
  const std::string after = sheets_snapshot(host.document());
  EXPECT_NE(before, after) << what << ": the command changed nothing";
  auto undone = host.undo();
  ASSERT_TRUE(undone && *undone) << what << ": undo " << (undone ? "had nothing" : undone.error().to_string());
  EXPECT_EQ(sheets_snapshot(host.document()), before) << what << ": undo";
  auto redone = host.redo();
  ASSERT_TRUE(redone && *redone) << what << ": redo " << (redone ? "had nothing" : redone.error().to_string());
  EXPECT_EQ(sheets_snapshot(host.document()), after) << what << ": redo";
}

}  // namespace calc_core::testing
