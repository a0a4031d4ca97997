// The defined-name commands through the document's command road, undone and
// redone, and the Name Manager's queries (rows and the name box's name).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc_support.h"
#include "handler_support.h"
#include "undo_cycles.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core {
namespace {

using testing::at;
using testing::command;

using testing::expect_cycles;
using testing::snap;

std::vector<std::string> name_texts(const CalcDocument& doc) {
  std::vector<std::string> out;
  for (const auto& n : doc.workbook.names())
    out.push_back(n.name + (n.scope.sheet() ? "@" + std::to_string(n.scope.sheet()->id) : "") + "=" + n.refers_to);
  return out;
}

// A sheet "Data" beside Sheet1, labels and values, and two names that
// every command must leave as they are.
CalcDocument fixture() {
  CalcDocument doc;
  auto added = doc.workbook.add_sheet("Data");
  EXPECT_TRUE(added);
  testing::input(doc, at(0, 0, 0), "Price");
  testing::input(doc, at(0, 0, 1), "total");
  testing::input(doc, at(0, 0, 2), "Total");
  for (std::uint32_t r = 1; r < 4; ++r)
    for (std::uint32_t c = 0; c < 3; ++c) testing::input(doc, at(0, r, c), std::to_string(r * 10 + c));
  testing::input(doc, at(0, 5, 0), "=SUM(Price)");
  model_sheet::DefinedName odd;
  odd.name = "Odd";
  odd.scope = model_sheet::NameScope::workbook();
  odd.refers_to = "=Sheet1!$A$2";
  model_sheet::DefinedName spaced = odd;
  spaced.name = "Spaced";
  spaced.refers_to = " Sheet1!$B$2";
  const model_sheet::DefinedName kept[] = {odd, spaced};
  EXPECT_TRUE(doc.workbook.set_names(kept));
  return doc;
}

TEST(NameCommands, EachUndoesAndRedoesWithoutTouchingOtherNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"define", R"({"type":"defineName","def":{"name":" Price ","refersTo":"=Sheet1!$A$2:$A$4"}})"},
      {"define on a sheet", R"({"type":"defineName","def":{"name":"Local","sheet":1,"refersTo":"1","comment":"c"}})"},
      {"update", R"({"type":"updateName","name":"odd","def":{"name":"Even","refersTo":"Sheet1!$C$2"}})"},
      {"delete", R"({"type":"deleteName","name":"SPACED"})"},
      {"from selection",
       R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":3,"c1":2,"edges":{"top":true}})"},
  };
  for (const auto& [what, text] : cases) {
    CalcDocument doc = fixture();
    expect_cycles(doc, command(text), what);
  }
}

TEST(NameCommands, WhatEachCommandLeaves) {
  struct Case {
    const char* what;
    const char* command;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"define trims the name and drops one =",
       R"({"type":"defineName","def":{"name":" Price ","refersTo":"=Sheet1!$A$2:$A$4"}})",
       {"Odd=Sheet1!$A$2", "Spaced=Sheet1!$B$2", "Price=Sheet1!$A$2:$A$4"}},
      {"update keeps the place", R"({"type":"updateName","name":"odd","def":{"name":"Even","refersTo":"$C$2"}})",
       {"Even=$C$2", "Spaced=Sheet1!$B$2"}},
      {"delete ignores case", R"({"type":"deleteName","name":"SPACED"})", {"Odd=Sheet1!$A$2"}},
      {"top labels; Total after total wins at the first place",
       R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":3,"c1":2,"edges":{"top":true}})",
       {"Odd=Sheet1!$A$2", "Spaced=Sheet1!$B$2", "Price=Sheet1!$A$2:$A$4", "Total=Sheet1!$C$2:$C$4"}},
      {"top and left: the corner is no label",
       R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":2,"c1":2,"edges":{"top":true,"left":true}})",
       {"Odd=Sheet1!$A$2", "Spaced=Sheet1!$B$2", "Total=Sheet1!$C$2:$C$3", "_10=Sheet1!$B$2:$C$2",
        "_20=Sheet1!$B$3:$C$3"}},
  };
  for (const Case& c : cases) {
    CalcDocument doc = fixture();
    auto done = doc.apply(command(c.command));
    ASSERT_TRUE(done) << c.what << ": " << done.error().to_string();
    EXPECT_EQ(name_texts(doc), c.names) << c.what;
    ASSERT_TRUE(done->patch.names) << c.what;
    EXPECT_EQ(done->patch.names->size(), c.names.size()) << c.what;
  }
}

// A label that names an existing workbook-level name redefines it in its
// place; the formula that uses it follows.
TEST(NameCommands, LabelsRedefineWorkbookNames) {
  CalcDocument doc = fixture();
  ASSERT_TRUE(doc.apply(command(R"({"type":"defineName","def":{"name":"PRICE","refersTo":"Sheet1!$B$2","comment":"x","hidden":true}})")));
  ASSERT_TRUE(doc.apply(command(R"({"type":"defineName","def":{"name":"Price","sheet":1,"refersTo":"1"}})")));
  EXPECT_EQ(doc.workbook.value(at(0, 5, 0)), engine_formula::Value::number(11));
  auto done = doc.apply(command(
      R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":3,"c1":0,"edges":{"top":true}})"));
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(name_texts(doc),
            (std::vector<std::string>{"Odd=Sheet1!$A$2", "Spaced=Sheet1!$B$2", "Price=Sheet1!$A$2:$A$4",
                                      "Price@1=1"}));
  const auto price = doc.workbook.name("price", model_sheet::NameScope::workbook());
  ASSERT_TRUE(price);
  EXPECT_FALSE(price->comment);
  EXPECT_FALSE(price->hidden);
  EXPECT_EQ(doc.workbook.value(at(0, 5, 0)), engine_formula::Value::number(60));
}

TEST(NameCommands, RefusalsChangeNothing) {
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {R"({"type":"defineName","def":{"name":"A1","refersTo":"1"}})", ""},
      {R"({"type":"defineName","def":{"name":"odd","refersTo":"1"}})", ""},
      {R"({"type":"defineName","def":{"name":"X","sheet":7,"refersTo":"1"}})", "unknown sheet 7"},
      {R"({"type":"updateName","name":"nope","def":{"name":"X","refersTo":"1"}})", ""},
      {R"({"type":"updateName","name":"Odd","def":{"name":"X","sheet":9,"refersTo":"1"}})", "unknown sheet 9"},
      {R"({"type":"deleteName","name":"Odd","sheet":0})", ""},
      {R"({"type":"createNamesFromSelection","sheet":4,"r0":0,"c0":0,"r1":1,"c1":1,"edges":{"top":true}})",
       "unknown sheet 4"},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":3,"c0":0,"r1":1,"c1":1,"edges":{"top":true}})",
       "invalid range"},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":0,"c1":16384,"edges":{"top":true}})",
       "invalid range"},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":1048575,"c1":4,"edges":{"top":true}})",
       "range has more than 4194304 cells"},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":0,"c1":2,"edges":{"top":true}})",
       "no names to create from the selection"},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":10,"c0":0,"r1":12,"c1":2,"edges":{"top":true}})",
       "no names to create from the selection"},
      {R"({"type":"createNamesFromSelection","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0,"edges":{"bottom":true,"right":true}})",
       "no names to create from the selection"},
  };
  for (const Case& c : cases) {
    CalcDocument doc = fixture();
    const std::string before = snap(doc);
    auto done = doc.apply(command(c.command));
    ASSERT_FALSE(done) << c.command;
    if (*c.error) {
      EXPECT_EQ(done.error().to_string(), c.error) << c.command;
    }
    EXPECT_EQ(snap(doc), before) << c.command;
  }
  CalcDocument doc = fixture();
  auto missing = doc.apply(command(R"({"type":"deleteName","name":"nope"})"));
  ASSERT_FALSE(missing);
  ASSERT_TRUE(missing.error().model());
}

// Definitions side by side in one compound, each name using the one
// before, leave what the same commands leave one at a time: the names, the
// values of a formula using the last one, and the patch's list; undone and
// redone they go back and forth with the document; one refused member
// leaves everything as it was.
TEST(NameCommands, DefinitionsInOneCompoundLeaveWhatSingleOnesLeave) {
  auto def = [](const std::string& name, const std::string& refers_to, const char* sheet = "") {
    return command(R"({"type":"defineName","def":{"name":")" + name + "\"" + sheet + R"(,"refersTo":")" +
                   refers_to + R"("}})");
  };
  std::vector<CalcCommand> members = {def("step_0", "=Sheet1!$B$2"), def("step_1", "=step_0+1"),
                                      def("step_2", "=step_1*2"), def("Local", "=step_2", R"(,"sheet":1)"),
                                      def("step_3", "=step_2+Odd")};
  auto prepared = [] {
    CalcDocument doc = fixture();
    testing::input(doc, at(0, 7, 0), "=step_3");  // waits for the name
    return doc;
  };
  CalcDocument one_by_one = prepared();
  for (const CalcCommand& c : members) ASSERT_TRUE(one_by_one.apply(c));
  CalcDocument together = prepared();
  const std::string before = snap(together);
  auto done = together.apply(CalcCommand{Compound{members}});
  ASSERT_TRUE(done) << done.error().to_string();
  EXPECT_EQ(name_texts(together), name_texts(one_by_one));
  EXPECT_EQ(together.workbook.value(at(0, 7, 0)), one_by_one.workbook.value(at(0, 7, 0)));
  EXPECT_EQ(together.workbook.value(at(0, 7, 0)), engine_formula::Value::number((11 + 1) * 2 + 10));
  EXPECT_EQ(snap(together), snap(one_by_one));
  ASSERT_TRUE(done->patch.names);
  EXPECT_EQ(done->patch.names->size(), name_texts(one_by_one).size());

  CalcDocument cycled = prepared();
  expect_cycles(cycled, CalcCommand{Compound{members}}, "compound of definitions");

  members.insert(members.begin() + 3, def("STEP_1", "=2"));  // the name exists by then
  CalcDocument refused = prepared();
  EXPECT_FALSE(refused.apply(CalcCommand{Compound{members}}));
  EXPECT_EQ(snap(refused), before);
}

TEST(NameQueries, RowsAndTheNameBox) {
  CalcDocument doc = fixture();
  testing::input(doc, at(1, 0, 0), "on data");
  const char* defs[] = {
      R"({"type":"defineName","def":{"name":"Here","refersTo":"$A$1"}})",
      R"({"type":"defineName","def":{"name":"Wide","refersTo":"Sheet1!$A$2:$C$4"}})",
      R"({"type":"defineName","def":{"name":"Mine","sheet":1,"refersTo":"Sheet1!$A$2:$C$4"}})",
      R"({"type":"defineName","def":{"name":"Secret","refersTo":"Sheet1!$A$1","hidden":true}})",
      R"({"type":"defineName","def":{"name":"Arr","refersTo":"{1,2,3,4,5,6,7,8,9,10,11,12,13}"}})",
  };
  for (const char* d : defs) ASSERT_TRUE(doc.apply(command(d))) << d;

  auto rows = doc.name_rows(SheetId{1});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 7u);
  // A workbook-level $A$1 shows A1 of the asked sheet, its range lies on the first sheet.
  EXPECT_EQ((*rows)[2].info.name, "Here");
  EXPECT_EQ((*rows)[2].value, "\"on data\"");
  ASSERT_TRUE((*rows)[2].info.range);
  EXPECT_EQ((*rows)[2].info.range->sheet, 0u);
  EXPECT_EQ((*rows)[6].value, "{1,2,3,4,5,6,7,8,9,10,11,12…}");
  EXPECT_EQ(doc.name_rows(SheetId{0})->at(2).value, "\"Price\"");
  EXPECT_EQ(doc.name_rows(SheetId{5}).error().to_string(), "unknown sheet 5");

  struct Case {
    std::uint32_t sheet;
    Rect rect;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {0, {1, 0, 3, 2}, "Wide"},
      {1, {1, 0, 3, 2}, std::nullopt},  // Wide lies on Sheet1; Mine too
      {0, {0, 0, 0, 0}, "Here"},        // not the hidden Secret
      {0, {3, 2, 1, 0}, std::nullopt},  // bottom-up never matches
      {0, {1, 0, 1, 0}, "Odd"},
  };
  for (const Case& c : cases) {
    auto name = doc.name_at(SheetId{c.sheet}, c.rect);
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, c.name) << c.sheet << " " << c.rect.r0 << "," << c.rect.c0;
  }
  // A sheet-level name wins over a workbook-level one of the same range.
  ASSERT_TRUE(doc.apply(command(R"({"type":"defineName","def":{"name":"Near","sheet":0,"refersTo":"Sheet1!$A$2:$C$4"}})")));
  EXPECT_EQ(*doc.name_at(SheetId{0}, Rect{1, 0, 3, 2}), "Near");
  EXPECT_EQ(doc.name_at(SheetId{3}, Rect{}).error().to_string(), "unknown sheet 3");
}

}  // namespace
}  // namespace calc_core
