// The workbook the annotation command, tracking and query tests share: two
// sheets, notes, a thread with replies, a link shown in the hyperlink look
// and two persons.
#pragma once

#include <cstdint>

#include "calc_core/document/document.h"
#include "doc_basics.h"

namespace calc_core::testing {

// Sheet1 (0) and Sheet2 (1); on Sheet1 a note by Ann on B2 whose text
// begins with her name, a hidden note without author on A5, a thread with
// two replies on C3, a link over D4:E5 shown in the hyperlink look, and
// the persons Ann and Anna.
inline CalcDocument annotated_book() {
  CalcDocument doc;
  EXPECT_TRUE(doc.workbook.add_sheet("Sheet2"));
  namespace ann = model_sheet::annotations;
  model_sheet::Workbook& wb = doc.workbook;
  ann::Note b2{1, 1, "Ann", {ann::NoteRun{"Ann:\r\nHello", {}}}, true, ann::NoteBounds{10, -5, 100, 60}};
  ann::Note a5{4, 0, "", {ann::NoteRun{"plain", {}}}, false, std::nullopt};
  EXPECT_TRUE(wb.set_notes(SheetId{0}, {b2, a5}));
  model_sheet::Thread t;
  t.id = "{T}";
  t.row = 2;
  t.col = 2;
  t.author = ann::Person::make("Bob", "B");
  t.date = "2024-01-01T00:00:00";
  t.text = "first";
  t.replies = {ann::Reply{"{R1}", ann::Person::make("Cy", ""), "d", "one", {}},
               ann::Reply{"{R2}", ann::Person::make("Cy", ""), "d", "two", {}}};
  EXPECT_TRUE(wb.set_threads(SheetId{0}, {t}));
  ann::Hyperlink link{3, 3, 4, 4, ann::LinkTarget{ann::LinkTarget::Url{"https://example.com"}}, "site", std::nullopt};
  EXPECT_TRUE(wb.set_hyperlinks(SheetId{0}, {link}));
  model_sheet::CellStyle look;
  look.font.color = core_model::Color::theme(core_model::ThemeColorSlot::Hyperlink);
  look.font.underline = core_model::Underline::Single;
  const StyleId id = wb.intern_style(look);
  for (std::uint32_t r = 3; r <= 4; ++r)
    for (std::uint32_t c = 3; c <= 4; ++c) EXPECT_TRUE(wb.set_style(at(0, r, c), id));
  wb.set_persons({ann::Person::make("Ann", "A"), ann::Person::make("Anna", "")});
  return doc;
}

}  // namespace calc_core::testing
