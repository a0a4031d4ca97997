// The undo host around the document: an edit typed into a cell is undone and
// redone through the commands the document gives back.
#include <gtest/gtest.h>

#include "app_common/undo/host.h"
#include "doc_support.h"

namespace calc_core {
namespace {

using testing::at;

std::string input_at(const CalcDocument& doc, engine_formula::CellCoord c) {
  return doc.cell_view(c).input;
}

TEST(DocumentHost, SetInputUndoRedoRestoresTheCell) {
  CalcDocument doc;
  testing::input(doc, at(0, 0, 0), "old");
  app_common::Host<CalcDocument> host(std::move(doc), 100);

  auto applied = host.apply(CalcCommand{SetInput{0, 0, 0, "=1+2"}});
  ASSERT_TRUE(applied) << applied.error().to_string();
  EXPECT_EQ(input_at(host.document(), at(0, 0, 0)), "=1+2");
  EXPECT_TRUE(applied->can_undo);

  auto undone = host.undo();
  ASSERT_TRUE(undone && *undone);
  EXPECT_EQ(input_at(host.document(), at(0, 0, 0)), "old");
  EXPECT_TRUE((*undone)->can_redo);

  auto redone = host.redo();
  ASSERT_TRUE(redone && *redone);
  EXPECT_EQ(input_at(host.document(), at(0, 0, 0)), "=1+2");
}

// Every kind has its handler: a kind's defaults are applied or refused by
// it, never answered as not available.
TEST(DocumentHost, EveryKindHasItsHandler) {
  for (std::size_t k = 0; k < kCommandKindCount; ++k) {
    app_common::Host<CalcDocument> host(CalcDocument{}, 100);
    auto r = host.apply(CalcCommand::defaults(static_cast<CommandKind>(k)));
    if (!r) {
      EXPECT_FALSE(r.error().to_string().ends_with("is not available yet")) << kCommandNames[k];
    }
  }
}

}  // namespace
}  // namespace calc_core
