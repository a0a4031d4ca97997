// Samples for the round trip of every kind (command_kinds_test.cpp): the note, comment and
// hyperlink kinds, the restores of cells, lines, sheets, filter state and annotations, and the
// protection kinds. One group of kinds per unit, each including only its families' headers.
#include "kinds_samples.h"

#include "calc_core/command/annotations.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/protection.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/sort_filter.h"

namespace calc_core::testing::samples {

// Builds a few shared values first and then one vector of commands. The filter and sort state made
// here meet in RestoreFilterState, and the other entries are written out in place. Members are
// given by position, so a member inserted or moved in a command's type means revisiting its entry
// here. In DeleteNote{0, 1, 2, 3, 4} no two values are equal, so two of them exchanged in writing
// or reading would leave the commands unequal. RestoreCols and RestoreRows each pair a filled view
// with a default one.
std::vector<CalcCommand> annotations_and_protection() {
  using core_model::Color;
  // Declared as Filter and not as Filter::Values, so the filter below holds the general type and
  // its written form has to tell which form it is.
  model_sheet::sortfilter::Filter values = model_sheet::sortfilter::Filter::Values{{"a", ""}};
  // SortOn::FontColor brings a colour of its own, so the colour sits inside the key and the key
  // inside the state: all three levels have to survive.
  SortKey key{3, false, model_sheet::SortKind::Numbers, model_sheet::SortOn::FontColor{Color::auto_()},
              std::vector<std::string>{"x"}};
  // One criterion, kept under the number 1, which has to travel together with its filter.
  model_sheet::AutoFilter filter{0, 0, 9, 3, {{1, values}}};
  // Starts at 1 where the filter above starts at 0, so the two ranges cannot be exchanged
  // unnoticed.
  model_sheet::SortState state{1, 0, 9, 3, {key}, true, false};
  return {
      SetNote{0, 1, 2, {model_sheet::annotations::NoteRun{"Ann:", {}}}, "Ann", true,
              model_sheet::annotations::NoteBounds{1, -2, 3, 4}},
      DeleteNote{0, 1, 2, 3, 4},
      ShowHideNote{0, 1, 2, false},
      ConvertNotesToComments{0, model_sheet::Person::make("Ann", "A"), "2026-01-02T03:04:05.00"},
      AddComment{0, 1, 2, "hi", model_sheet::Person::make("Ann", "A"), "d"},
      ReplyComment{0, 1, 2, "re", model_sheet::Person::make("Bob", ""), "e"},
      EditComment{0, 1, 2, "{ID}", "new"},
      DeleteReply{0, 1, 2, "{R}"},
      DeleteThread{0, 1, 2, 3, 4},
      ResolveThread{0, 1, 2, true},
      SetUser{"Ann", "A"},
      SetHyperlink{0, 1, 2, 3, 4, model_sheet::LinkTarget::Url{"https://x.test"}, "tip", "text"},
      RemoveHyperlink{0, 1, 2, 3, 4},
      RestoreFilterState{0, filter, state},
      RestoreCells{0, {{0, 1, "'=x", 2}, {3, 4, "", 0}}},
      RestoreStyles{0, {{0, 1, 2}}},
      RestoreCols{0, {ColView{3, 9.0, true, 2, 1, true}, ColView{}}},
      RestoreRows{0, {RowView{3, 20.0, true, 2, true, 1, true}, RowView{}}},
      RestoreSheet{4, "Gone", 1, Color::rgb(9, 9, 9), model_sheet::SheetFormat{10.0, 20.0}},
      RestoreMerges{0, {Rect{0, 0, 1, 1}}},
      RestoreAnnotations{2, std::vector<model_sheet::annotations::Note>{}, std::nullopt,
                         std::vector<model_sheet::annotations::Hyperlink>{model_sheet::annotations::Hyperlink{1, 2, 3, 4,
                                                              model_sheet::LinkTarget::Email{"a@b.c", "Hi"},
                                                              "shown", std::nullopt}}},
      ProtectSheet{2, model_sheet::SheetProtection{false, true, false}, "pw", "c2FsdA=="},
      UnprotectSheet{2, "pw"},
      ProtectWorkbook{true, true, std::nullopt, "c2FsdA=="},
      UnprotectWorkbook{"pw"},
      RestoreSheetProtection{1, model_sheet::SheetProtection{true, false, true, false, false, false, false, false, false,
                                                             false, false, true, true, false, false, false,
                                                             model_sheet::Password{0xCE4B, model_sheet::HashedPassword::sha512("pw", "s", 1)}}},
      RestoreWorkbookProtection{model_sheet::WorkbookProtection{false, true, model_sheet::Password{7, std::nullopt}}},
  };
}

}  // namespace calc_core::testing::samples
