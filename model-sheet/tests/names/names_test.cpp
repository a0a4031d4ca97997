// Defined names: the text helpers, the built-in kinds, and the metadata the
// workbook keeps beside the engine's name table through every change.
#include "model_sheet/names/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "codec/json.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

namespace json = codec::json;

// Exercises defined names at two levels: pure text helpers, checked through tables of input and
// expected output, and a live workbook that is changed step by step and compared after each step.
// The workbook tests look at both the ordered name list and `name_meta`, the side table keyed by
// lower-cased name and scope, because a change has to keep the two in agreement. Many steps build
// on the state left by the one before, so the order of statements within a test matters. Refused
// changes are held to leaving both structures exactly as they were.
const NameScope kBook = NameScope::workbook();
// Wraps a raw sheet id without checking it, so `on(9)` can be used to reach the unknown-sheet
// errors. The number is an id, not a tab position.
NameScope on(std::uint32_t sheet) {
  return NameScope::sheet_scope(SheetId{sheet});
}

// Goes through `DefinedName::make`, so one leading `=` is dropped from `refers_to`:
// "=Sheet1!$A$1:$A$3" is expected back without it. Comment and flag are set afterwards, and the
// built-in kind stays as `make` left it.
DefinedName named(std::string_view name, NameScope scope, std::string_view refers_to,
                  std::optional<std::string> comment = std::nullopt, bool hidden = false) {
  DefinedName d = DefinedName::make(name, scope, refers_to);
  d.comment = std::move(comment);
  d.hidden = hidden;
  return d;
}

// Keeps list order and repeats a name that exists in several scopes, which lets a test check
// positions without comparing whole entries.
std::vector<std::string> listed_names(const Workbook& wb) {
  std::vector<std::string> out;
  for (const DefinedName& d : wb.names()) out.push_back(d.name);
  return out;
}

// Inputs are zero-based and inclusive, the text is one-based. Rows 2 to 6 across columns 0 to
// 16383 cover the full width and give "$3:$7"; stopping at column 16382 over all rows is no longer
// full width, so it becomes the column form "$A:$XFC". The last case needs arithmetic wider than
// 32 bits, since 4294967295 + 1 must not become 0.
TEST(NameText, AbsArea) {
  struct Case {
    std::uint32_t r0, c0, r1, c1;
    const char* text;
  } cases[] = {
      {0, 0, 1048575, 16383, "$1:$1048576"},  // whole rows win over whole columns
      {2, 0, 6, 16383, "$3:$7"},
      {0, 2, 1048575, 2, "$C:$C"},
      {0, 1, 1048575, 3, "$B:$D"},
      {0, 0, 1048575, 16382, "$A:$XFC"},
      {4, 1, 4, 1, "$B$5"},
      {0, 0, 0, 0, "$A$1"},
      {2, 1, 6, 3, "$B$3:$D$7"},
      {1048575, 16383, 1048575, 16383, "$XFD$1048576"},
      // Outside the grid the numbers are still written, never wrapped.
      {4294967295u, 0, 4294967295u, 16383, "$4294967296:$4294967296"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names::abs_area(c.r0, c.c0, c.r1, c.c1), c.text) << c.text;
  }
}

// Quotes are needed when the bare text could be read as something else, such as a cell reference
// (A1, R1C1) or a number, and also for blanks, non-ASCII letters and the empty name. Inner quotes
// are doubled: two quotes become four, plus the surrounding pair makes six before the `!`.
TEST(NameText, SheetPrefix) {
  struct Case {
    const char* sheet;
    const char* prefix;
  } cases[] = {
      {"Data", "Data!"},      {"Sheet1", "Sheet1!"}, {"Q1 Plan", "'Q1 Plan'!"},
      {"Bob's", "'Bob''s'!"}, {"A1", "'A1'!"},       {"R1C1", "'R1C1'!"},
      {"2024", "'2024'!"},    {"", "''!"},           {"Données", "'Données'!"},
      {"''", "''''''!"},      {"_x.y", "_x.y!"},
  };
  for (const Case& c : cases) EXPECT_EQ(names::sheet_prefix(c.sheet), c.prefix) << c.sheet;
}

TEST(NameText, BuiltinKinds) {
  struct Kind {
    BuiltinName kind;
    const char* json;
    const char* text;
  } kinds[] = {
      {BuiltinName::PrintArea, "printArea", "Print_Area"},
      {BuiltinName::PrintTitles, "printTitles", "Print_Titles"},
      {BuiltinName::Criteria, "criteria", "Criteria"},
      {BuiltinName::Extract, "extract", "Extract"},
      {BuiltinName::ConsolidateArea, "consolidateArea", "Consolidate_Area"},
      {BuiltinName::SheetTitle, "sheetTitle", "Sheet_Title"},
  };
  for (const Kind& k : kinds) {
    EXPECT_EQ(names::builtin_text(k.kind), k.text);
    EXPECT_EQ(names::file_name(k.kind), std::string("_xlnm.") + k.text);
    // The prefix added by `file_name` must be undone by `from_file_name`, so each kind survives a
    // round trip.
    EXPECT_EQ(names::from_file_name(names::file_name(k.kind)), k.kind) << k.text;
    const std::string quoted = std::string("\"") + k.json + "\"";
    // `value_or("")` turns a failed write into an ordinary mismatch instead of reading a missing
    // value.
    EXPECT_EQ(json::write(k.kind).value_or(""), quoted);
    auto back = json::read<BuiltinName>(quoted);
    ASSERT_TRUE(back) << k.json;
    EXPECT_EQ(*back, k.kind);
  }
  // JSON spelling is case-sensitive, unlike the file names below, where upper and lower case are
  // both accepted.
  auto wrong_case = json::read<BuiltinName>("\"PrintArea\"");
  ASSERT_FALSE(wrong_case);
  EXPECT_NE(wrong_case.error().message.find("unknown variant"), std::string::npos)
      << wrong_case.error().message;

  // Case is ignored, but the whole text has to match: a trailing blank, a missing last letter, a
  // different separator or anything before the prefix yields no kind.
  struct FileCase {
    const char* text;
    std::optional<BuiltinName> kind;
  } files[] = {
      {"_XLNM.CONSOLIDATE_AREA", BuiltinName::ConsolidateArea},
      {"_xlnm.print_titles", BuiltinName::PrintTitles},
      {"_xlnm.Print_Area ", std::nullopt},
      {"_xlnm.", std::nullopt},
      {"_xlnm", std::nullopt},
      {"", std::nullopt},
      {"Print_Area", std::nullopt},
      {"_xlnm.Print_Are", std::nullopt},
      {"_xlnm_Print_Area", std::nullopt},
      {"x_xlnm.Print_Area", std::nullopt},
  };
  for (const FileCase& f : files) EXPECT_EQ(names::from_file_name(f.text), f.kind) << f.text;

  // Only the first `=` is stripped, so "==A1" keeps one.
  EXPECT_EQ(DefinedName::make("A", kBook, "==A1").refers_to, "=A1");
  EXPECT_EQ(DefinedName::make("A", kBook, "A1").refers_to, "A1");
}

// Each test gets a fresh workbook with three sheets. The default Sheet1 has id 0, and the two
// added here get ids 1 and 2, which the tests use as literals.
class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.add_sheet("Sheet2"));
    ASSERT_TRUE(wb.add_sheet("Sheet3"));
  }
  Workbook wb;
};

TEST_F(Names, DefineListsMetadataAndRefusesDuplicates) {
  ASSERT_TRUE(wb.define_name(named("Sales", kBook, "=Sheet1!$A$1:$A$3", "q1")));
  const std::vector<DefinedName> expected = {
      DefinedName{"Sales", kBook, "Sheet1!$A$1:$A$3", "q1", false, std::nullopt}};
  EXPECT_EQ(wb.names(), expected);

  // Names collide regardless of case within one scope. The message repeats the caller's spelling,
  // not the stored one.
  auto again = wb.define_name(named("SALES", kBook, "1", "other"));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "a name `SALES` already exists in this scope");
  EXPECT_EQ(again.error().code(), "duplicate_name");
  // Neither the text "1" nor the comment "other" may leak into the existing entry.
  EXPECT_EQ(wb.names(), expected);

  // The same text in another scope is another name with its own entry.
  ASSERT_TRUE(wb.define_name(named("Sales", on(1), "2", "local")));
  EXPECT_EQ(wb.name_meta.size(), 2u);
  EXPECT_EQ(wb.name("sales", kBook)->comment, "q1");
  EXPECT_EQ(wb.name("SALES", on(1))->comment, "local");
  // A sheet lookup does not fall back to the workbook's name.
  EXPECT_FALSE(wb.name("Sales", on(2)));

  // Keys use the full lower-case mapping, not only ASCII.
  ASSERT_TRUE(wb.define_name(named("Ärger", kBook, "3", "umlaut")));
  EXPECT_TRUE(wb.name_meta.contains(NameKey{"ärger", kBook}));
  EXPECT_EQ(wb.name("äRGER", kBook)->comment, "umlaut");
}

TEST_F(Names, EntriesOnlyWhileMetadataCarriesSomething) {
  // An empty comment counts as none, so this name gets no metadata entry and reads back with
  // `nullopt`, not "".
  ASSERT_TRUE(wb.define_name(named("Plain", kBook, "1", "")));
  EXPECT_TRUE(wb.name_meta.empty());
  EXPECT_EQ(wb.name("Plain", kBook)->comment, std::nullopt);

  ASSERT_TRUE(wb.update_name("plain", kBook, named("Plain", kBook, "1", "note", true)));
  EXPECT_EQ(wb.name_meta.at(NameKey{"plain", kBook}), (NameMeta{"note", true, std::nullopt}));
  // An update replaces the metadata as a whole. This one carries no comment and no hidden flag, so
  // the entry must disappear and not linger empty.
  ASSERT_TRUE(wb.update_name("Plain", kBook, named("Plain", kBook, "2")));
  EXPECT_TRUE(wb.name_meta.empty());
}

TEST_F(Names, MetadataStaysWithItsNameWhenTheListChanges) {
  ASSERT_TRUE(wb.define_name(named("First", kBook, "1", "one")));
  ASSERT_TRUE(wb.define_name(named("Rate", on(2), "0.5", "rate", true)));
  ASSERT_TRUE(wb.define_name(named("Rate", kBook, "0.25", "book rate")));
  ASSERT_TRUE(wb.define_name(named("Last", kBook, "3", "three")));

  // Deleting an earlier name moves the later ones up; their metadata stays.
  auto gone = wb.delete_name("first", kBook);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->name, (DefinedName{"First", kBook, "1", "one", false, std::nullopt}));
  // `position` is the index the name had before it was removed.
  EXPECT_EQ(gone->position, 0u);
  EXPECT_EQ(listed_names(wb), (std::vector<std::string>{"Rate", "Rate", "Last"}));
  EXPECT_EQ(wb.names()[2].comment, "three");

  // Deleting by the sheet's scope takes that scope's name only.
  const std::vector<DefinedName> before = wb.names();
  auto local = wb.delete_name("rate", on(2));
  ASSERT_TRUE(local);
  // The deleted name is returned with its comment and hidden flag, equal to the entry listed
  // before.
  EXPECT_EQ(local->name, before[0]);
  EXPECT_EQ(local->position, 0u);
  EXPECT_EQ(wb.name("Rate", kBook)->comment, "book rate");
  // Setting the saved list brings back the deleted sheet name together with its metadata, and the
  // following rename relies on that.
  ASSERT_TRUE(wb.set_names(before));
  EXPECT_EQ(wb.names(), before);

  // Renaming into another scope moves the metadata to the new key.
  DefinedName moved = before[0];
  moved.name = "Rate2";
  moved.scope = kBook;
  ASSERT_TRUE(wb.update_name("Rate", on(2), moved));
  EXPECT_FALSE(wb.name_meta.contains(NameKey{"rate", on(2)}));
  EXPECT_EQ(wb.name_meta.at(NameKey{"rate2", kBook}), (NameMeta{"rate", true, std::nullopt}));
  EXPECT_EQ(wb.names()[0].name, "Rate2");  // it kept its place

  // A whole list in another order: each name keeps its own metadata.
  std::vector<DefinedName> reversed = wb.names();
  std::reverse(reversed.begin(), reversed.end());
  ASSERT_TRUE(wb.set_names(reversed));
  EXPECT_EQ(wb.names(), reversed);

  // Removing a sheet drops its names and their metadata, nothing else.
  ASSERT_TRUE(wb.define_name(named("Local", on(1), "Sheet2!$A$1", "gone soon", true)));
  ASSERT_TRUE(wb.remove_sheet(SheetId{1}));
  EXPECT_EQ(wb.names(), reversed);
  EXPECT_FALSE(wb.name_meta.contains(NameKey{"local", on(1)}));
  // The three left are last, rate and rate2, each still carrying a comment.
  EXPECT_EQ(wb.name_meta.size(), 3u);
}

TEST_F(Names, RefusalsChangeNothing) {
  ASSERT_TRUE(wb.define_name(named("Keep", kBook, "1", "kept")));
  // Hidden without a comment, so the snapshot also covers an entry that exists for its flag alone.
  ASSERT_TRUE(wb.define_name(named("Other", on(1), "2", std::nullopt, true)));
  // Makes id 2 one that was valid and is now gone, while id 9 was never given out. Both must be
  // refused alike.
  ASSERT_TRUE(wb.remove_sheet(SheetId{2}));

  struct Case {
    const char* what;
    // One signature lets the table mix all operations. `delete_name` returns a richer result, so
    // its case unpacks the error or the `recalc` by hand.
    std::function<std::expected<Recalc, Error>(Workbook&)> run;
    const char* text;  // a prefix of the error text
  } cases[] = {
      {"invalid name", [](Workbook& w) { return w.define_name(named("1abc", kBook, "1", "c")); },
       "`1abc` is not a valid name"},
      {"unknown sheet", [](Workbook& w) { return w.define_name(named("X", on(9), "1", "c")); },
       "unknown sheet SheetId(9)"},
      {"removed sheet", [](Workbook& w) { return w.define_name(named("X", on(2), "1", "c")); },
       "unknown sheet SheetId(2)"},
      {"bad formula", [](Workbook& w) { return w.define_name(named("X", kBook, "=SUM(", "c")); },
       "invalid formula: "},
      {"update unknown",
       [](Workbook& w) { return w.update_name("Nope", kBook, named("Nope", kBook, "1", "c")); },
       "unknown name `Nope`"},
      {"update wrong scope",
       [](Workbook& w) { return w.update_name("Keep", on(1), named("Keep", on(1), "1")); },
       "unknown name `Keep`"},
      {"update onto another",
       [](Workbook& w) { return w.update_name("Other", on(1), named("KEEP", kBook, "1")); },
       "a name `KEEP` already exists in this scope"},
      {"update bad formula",
       [](Workbook& w) { return w.update_name("Keep", kBook, named("Keep", kBook, "1+")); },
       "invalid formula: "},
      {"delete unknown",
       [](Workbook& w) -> std::expected<Recalc, Error> {
         auto d = w.delete_name("nope", kBook);
         if (!d) return std::unexpected(d.error());
         return d->recalc;
       },
       "unknown name `nope`"},
      {"set_names bad entry",
       [](Workbook& w) {
         // The valid entry comes first on purpose: if the list were applied entry by entry, "Fine"
         // would show up in the comparison below.
         const DefinedName list[] = {named("Fine", kBook, "1", "c"), named("", kBook, "1")};
         return w.set_names(list);
       },
       "`` is not a valid name"},
      {"builtin on unknown sheet",
       [](Workbook& w) { return w.set_builtin_name(SheetId{9}, BuiltinName::PrintArea, "$A$1"); },
       "unknown sheet SheetId(9)"},
  };
  // One snapshot serves all cases, because they run on the same workbook and none may change it.
  const std::vector<DefinedName> names = wb.names();
  const auto meta = wb.name_meta;
  for (const Case& c : cases) {
    auto r = c.run(wb);
    ASSERT_FALSE(r) << c.what;
    // Only the start is compared, which leaves the parser's detail after "invalid formula: "
    // unpinned.
    EXPECT_TRUE(r.error().to_string().starts_with(c.text))
        << c.what << ": " << r.error().to_string();
    EXPECT_EQ(wb.names(), names) << c.what;
    EXPECT_EQ(wb.name_meta, meta) << c.what;
  }
}

// Setting a built-in name creates it, replaces its text or, given `nullopt`, deletes it. The kind
// is kept with the name, so matching text alone does not make a name built-in.
TEST_F(Names, BuiltinNames) {
  EXPECT_FALSE(wb.builtin_name(SheetId{0}, BuiltinName::PrintArea));
  ASSERT_TRUE(wb.set_builtin_name(SheetId{0}, BuiltinName::PrintArea, "=$A$1:$D$20"));
  const std::optional<DefinedName> area = wb.builtin_name(SheetId{0}, BuiltinName::PrintArea);
  ASSERT_TRUE(area);
  EXPECT_EQ(*area, (DefinedName{"Print_Area", on(0), "$A$1:$D$20", std::nullopt, false,
                                BuiltinName::PrintArea}));
  EXPECT_FALSE(wb.builtin_name(SheetId{1}, BuiltinName::PrintArea));
  EXPECT_FALSE(wb.builtin_name(SheetId{0}, BuiltinName::PrintTitles));

  // A new text keeps the name's comment, flag and kind.
  DefinedName commented = *area;
  commented.comment = "for printing";
  // The built-in name is reached here by its plain text and scope. `commented` was copied from it
  // and still carries the kind, so the update does not lose it.
  ASSERT_TRUE(wb.update_name("Print_Area", on(0), commented));
  ASSERT_TRUE(wb.set_builtin_name(SheetId{0}, BuiltinName::PrintArea, "=$B$2:$C$3"));
  commented.refers_to = "$B$2:$C$3";
  EXPECT_EQ(wb.builtin_name(SheetId{0}, BuiltinName::PrintArea), commented);
  EXPECT_EQ(wb.names().size(), 1u);

  ASSERT_TRUE(wb.set_builtin_name(SheetId{0}, BuiltinName::PrintArea, std::nullopt));
  EXPECT_TRUE(wb.names().empty());
  EXPECT_TRUE(wb.name_meta.empty());
  auto nothing = wb.set_builtin_name(SheetId{0}, BuiltinName::PrintArea, std::nullopt);
  ASSERT_TRUE(nothing);
  // Deleting what is not there succeeds and reports an empty recalculation.
  EXPECT_TRUE(nothing->empty());

  // A plain name of the same text is not the built-in one, and stands in
  // its way.
  ASSERT_TRUE(wb.define_name(named("Print_Area", on(1), "$A$1")));
  EXPECT_FALSE(wb.builtin_name(SheetId{1}, BuiltinName::PrintArea));
  auto blocked = wb.set_builtin_name(SheetId{1}, BuiltinName::PrintArea, "$B$1");
  ASSERT_FALSE(blocked);
  // Both would share one key, text plus sheet scope, so the built-in one is refused and the plain
  // name keeps its reference.
  EXPECT_EQ(blocked.error().code(), "duplicate_name");
  EXPECT_EQ(wb.names()[0].refers_to, "$A$1");
}

TEST_F(Names, Ranges) {
  // The probe carries an empty `refers_to`, so the ranges found must come from the workbook's
  // stored name, looked up by text and scope.
  const auto ranges_of = [&](std::string_view name, NameScope scope) {
    return wb.name_ranges(DefinedName::make(name, scope, ""));
  };
  ASSERT_TRUE(wb.define_name(named("Both", kBook, "Sheet1!$A$1:$A$3,Sheet2!$B$2")));
  ASSERT_TRUE(wb.define_name(named("Off", kBook, "OFFSET($A$1,1,1)")));
  ASSERT_TRUE(wb.define_name(named("Here", kBook, "$C$3")));
  ASSERT_TRUE(wb.define_name(named("Here", on(2), "$D$4")));
  ASSERT_TRUE(wb.define_name(named("Mixed", kBook, "Nope!$A$1,$B$2,Sheet1:Sheet2!$A$1")));
  ASSERT_TRUE(wb.define_name(named("Num", kBook, "42")));

  // `RangeRef` takes sheet, first row, first column, last row, last column, zero-based: $A$1:$A$3
  // is 0, 0, 2, 0. Areas come back in the order written.
  EXPECT_EQ(ranges_of("both", kBook), (std::vector<RangeRef>{RangeRef(SheetId{0}, 0, 0, 2, 0),
                                                             RangeRef(SheetId{1}, 1, 1, 1, 1)}));
  // A computed reference is not evaluated, so OFFSET gives no range, just like a constant or an
  // unknown name.
  EXPECT_TRUE(ranges_of("Off", kBook).empty());
  EXPECT_TRUE(ranges_of("Num", kBook).empty());
  EXPECT_TRUE(ranges_of("Missing", kBook).empty());
  EXPECT_TRUE(ranges_of("Both", on(0)).empty());  // no fallback to the workbook
  // A sheet-scoped name without a sheet in its text resolves on its own sheet: $D$4 is row 3,
  // column 3 on id 2.
  EXPECT_EQ(ranges_of("Here", on(2)), (std::vector<RangeRef>{RangeRef(SheetId{2}, 3, 3, 3, 3)}));
  // Unknown sheets and 3-D spans resolve to nothing and are skipped.
  EXPECT_EQ(ranges_of("Mixed", kBook), (std::vector<RangeRef>{RangeRef(SheetId{0}, 1, 1, 1, 1)}));

  // A workbook name without a sheet resolves on the first sheet in tab order.
  EXPECT_EQ(ranges_of("Here", kBook), (std::vector<RangeRef>{RangeRef(SheetId{0}, 2, 2, 2, 2)}));
  // Moving a tab keeps its id. The stored text $C$3 is unchanged, yet it now resolves on id 2,
  // because that sheet comes first.
  ASSERT_TRUE(wb.move_sheet(SheetId{2}, 0));
  EXPECT_EQ(ranges_of("Here", kBook), (std::vector<RangeRef>{RangeRef(SheetId{2}, 2, 2, 2, 2)}));
}

}  // namespace
}  // namespace model_sheet
