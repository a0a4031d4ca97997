// The JSON forms of the pivot records: one table of edge cases per record
// family, read from text and from a buffered value, with what each read
// writes back or its exact message; positions of faults read from text; the
// bounds of nesting and numbers; the finiteness checks; and a round-trip
// property per family (a random record written, read back equal, and
// written again to the same bytes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/pivot/mod.h"

namespace model_sheet::pivot {
namespace {

namespace cj = codec::json;
using cj::testing::ModeCase;
using cj::testing::read_as;

// Each constant is one instantiation of the same reader template, so its type parameter is what a
// table row tests. Because they are plain function pointers held by the same column of ModeCase,
// one table can mix several record types, as the item table does with items, calculated items and
// field kinds. A new record type needs its own constant here before a row can name it.
constexpr auto kItem = &read_as<Item>;
constexpr auto kCalc = &read_as<CalculatedItem>;
constexpr auto kKind = &read_as<FieldKind>;
constexpr auto kData = &read_as<DataField>;
constexpr auto kShowAs = &read_as<ShowAs>;
constexpr auto kSort = &read_as<SortOrder>;
constexpr auto kSubtotals = &read_as<Subtotals>;
constexpr auto kPage = &read_as<PageField>;
constexpr auto kSelection = &read_as<PageSelection>;
constexpr auto kOptions = &read_as<PivotOptions>;
constexpr auto kLayout = &read_as<PivotLayout>;
constexpr auto kGroup = &read_as<FieldGroup>;
constexpr auto kSpec = &read_as<GroupSpec>;
constexpr auto kFilter = &read_as<PivotFilter>;
constexpr auto kRaw = &read_as<RawPivotXml>;
constexpr auto kRect = &read_as<PivotRect>;
constexpr auto kSource = &read_as<PivotSource>;

// Written form of options that are all at their defaults. The three members here are written even
// when they hold the default, while the others are left out at theirs: reading
// {"grandTotalRows":true,"banded":false} writes exactly this text. It serves as an input too, so
// it has to read back to itself, and a change to a default or to the member order breaks many rows
// of the options table.
constexpr const char* kDefaultOptions = R"({"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1})";

// An item keeps its tag in "t" and its content in "v", in either order, so content seen first has
// to be held until the tag says how to read it. Blank accepts an absent or null content and
// nothing else. Text that is empty becomes blank, so writing does not always repeat the input. Too
// small a number, 1e-400, turns into 0.0, but too large a one, 1e400, is refused. Error codes are
// kept as they come, known or not.
TEST(PivotJson, ItemsAndCalculatedItems) {
  const ModeCase cases[] = {
      {kItem, R"({"t":"blank"})", R"({"t":"blank"})", ""},
      {kItem, R"({"t":"blank","v":null})", R"({"t":"blank"})", ""},
      {kItem, R"({"v":null,"t":"blank"})", R"({"t":"blank"})", ""},
      {kItem, R"({"t":"blank","v":0})", "error: invalid type: integer `0`, expected unit variant Item::Blank", ""},
      {kItem, R"({"v":3,"t":"number"})", R"({"t":"number","v":3.0})", ""},
      {kItem, R"({"t":"number","v":1e3})", R"({"t":"number","v":1000.0})", ""},
      {kItem, R"({"t":"number","v":-0.0})", R"({"t":"number","v":-0.0})", ""},
      // The program's one float writer: shortest digits, no plus sign.
      {kItem, R"({"t":"number","v":1e16})", R"({"t":"number","v":1e16})", ""},
      {kItem, R"({"t":"number","v":0.00000015})", R"({"t":"number","v":1.5e-7})", ""},
      {kItem, R"({"t":"number","v":1e-400})", R"({"t":"number","v":0.0})", ""},
      {kItem, R"({"t":"number","v":1e400})", "error: number out of range", "parse error: number out of range"},
      {kItem, R"({"t":"number","v":null})", "error: invalid type: null, expected f64", ""},
      {kItem, R"({"t":"text"})", "error: missing field `v`", ""},
      {kItem, R"({"v":"x"})", "error: missing field `t`", ""},
      {kItem, R"({})", "error: missing field `t`", ""},
      {kItem, R"({"t":"Text","v":"x"})",
       "error: unknown variant `Text`, expected one of `blank`, `number`, `text`, `bool`, `error`", ""},
      {kItem, R"({"t":"error","v":"#weird!"})", R"({"t":"error","v":"#weird!"})", ""},
      {kItem, R"({"t":"error","v":"#n/a"})", R"({"t":"error","v":"#n/a"})", ""},
      {kItem, R"({"t":"text","v":"a","note":{"x":[1]}})", R"({"t":"text","v":"a"})", ""},
      {kItem, R"({"t":"text","v":""})", R"({"t":"blank"})", ""},
      {kItem, R"({"t":"bool","v":1})", "error: invalid type: integer `1`, expected a boolean", ""},
      {kItem, R"({"t":"text","v":1})", "error: invalid type: integer `1`, expected a string", ""},
      {kItem, R"({"t":{"number":null},"v":1})", R"({"t":"number","v":1.0})", ""},
      {kItem, R"({"t":1,"v":2})", "error: invalid type: integer `1`, expected variant identifier",
       R"({"t":"number","v":2.0})"},
      {kItem, R"({"t":5,"v":2})", "error: invalid type: integer `5`, expected variant identifier",
       "error: invalid value: integer `5`, expected variant index 0 <= i < 5"},
      {kItem, R"({"t":"blank","t":"blank"})", "error: duplicate field `t`", ""},
      {kItem, R"({"t":"number","v":1,"v":2})", "error: duplicate field `v`", ""},
      {kItem, R"(["number",2.5])", R"({"t":"number","v":2.5})", ""},
      {kItem, R"(["blank"])", "error: invalid length 1, expected adjacently tagged enum Item", ""},
      {kItem, R"(["blank",null])", R"({"t":"blank"})", ""},
      {kItem, R"(["number",1,2])", "error: invalid length 3, expected 2 elements in sequence", ""},
      {kItem, R"("x")", "error: invalid type: string \"x\", expected adjacently tagged enum Item", ""},
      {kCalc, R"({"field":1,"item":4,"formula":"a*2"})", R"({"field":1,"item":4,"formula":"a*2"})", ""},
      {kCalc, R"({"formula":"a","item":0,"field":0,"x":null})", R"({"field":0,"item":0,"formula":"a"})", ""},
      {kCalc, R"({"field":0,"item":3})", "error: missing field `formula`", ""},
      {kCalc, R"({})", "error: missing field `field`", ""},
      {kCalc, R"({"field":-1,"item":0,"formula":"a"})", "error: invalid value: integer `-1`, expected u32", ""},
      {kCalc, R"({"field":1,"item":2.0,"formula":"a"})", "error: invalid type: floating point `2.0`, expected u32", ""},
      {kCalc, R"({"field":4294967295,"item":4294967296,"formula":"a"})",
       "error: invalid value: integer `4294967296`, expected u32", ""},
      {kCalc, R"({"field":1,"field":1,"item":0,"formula":"a"})", "error: duplicate field `field`", ""},
      {kCalc, R"([1,4,"=a"])", R"({"field":1,"item":4,"formula":"=a"})", ""},
      {kCalc, R"([1,4])", "error: invalid length 2, expected struct CalculatedItem with 3 elements", ""},
      {kCalc, R"([1,4,"a",5])", "error: invalid length 4, expected 3 elements in sequence", ""},
      {kCalc, R"(null)", "error: invalid type: null, expected struct CalculatedItem", ""},
      {kKind, R"("date")", R"("date")", ""},
      {kKind, R"({"mixed":null})", R"("mixed")", ""},
      {kKind, R"("Number")", "error: unknown variant `Number`, expected one of `number`, `text`, `date`, `mixed`", ""},
      {kKind, R"(1)", "error: invalid type: integer `1`, expected string or map", ""},
  };
  // Every row is read twice, once from text and once from a buffered value, and the last column is
  // filled only where the two differ. Two causes show up here. A tag given as a number is a fault
  // in text but a variant position in a buffered value: {"t":1,"v":2} becomes number 2.0, since
  // blank is 0 and number is 1, while 5 is past the last position, 4. And 1e400 fails while the
  // value itself is being parsed, before any item is read, hence the different prefix.
  cj::testing::expect_both_modes(cases);

  // Equality: 0 and -0 are one item, texts compare exactly.
  EXPECT_EQ(Item::number(0.0), Item::number(-0.0));
  EXPECT_NE(Item::text("East"), Item::text("east"));
  // An item no text can carry, from a value built in code, reads as #NUM!.
  cj::Value::Object obj;
  // The value tree is put together by hand because JSON has no spelling for NaN; only a caller
  // that builds values in code can hand one to the reader.
  obj.push_back({"t", cj::Value("number")});
  obj.push_back({"v", cj::Value(std::numeric_limits<double>::quiet_NaN())});
  auto nan = cj::read_value<Item>(cj::Value(std::move(obj)));
  // The dereference below needs a successful read, so a failure has to end the test here.
  ASSERT_TRUE(nan);
  // For an item a number that is not finite is turned into an error item and the read succeeds.
  // Grouping bounds and filter numbers behave the other way: there the read itself fails.
  EXPECT_EQ(*nan, Item::error("#NUM!"));
}

// Only "field" is required in a data field; the function falls back to sum and the display to
// normal, and both are written even then. An empty name is left out on writing, but an empty
// number format is kept. Null counts as absent for the number format and is a fault for the name.
// In ShowAs the tag decides which members are needed: "rank" wants a base field, "percentOf" a
// base item as well, and members the kind does not use are stepped over, so
// {"kind":"normal","baseField":3} writes back as plain normal.
TEST(PivotJson, DataFieldsAndShowAs) {
  const ModeCase cases[] = {
      {kData, R"({"field":0})", R"({"field":0,"func":"sum","showAs":{"kind":"normal"}})", ""},
      {kData, R"({})", "error: missing field `field`", ""},
      {kData, R"({"name":"Total"})", "error: missing field `field`", ""},
      {kData, R"({"field":-1})", "error: invalid value: integer `-1`, expected u32", ""},
      {kData, R"({"field":4294967296})", "error: invalid value: integer `4294967296`, expected u32", ""},
      {kData, R"({"numberFormat":"","name":"","field":1})",
       R"({"field":1,"func":"sum","showAs":{"kind":"normal"},"numberFormat":""})", ""},
      {kData, R"({"field":1,"name":"Sales","numberFormat":null,"other":[{}]})",
       R"({"field":1,"name":"Sales","func":"sum","showAs":{"kind":"normal"}})", ""},
      {kData, R"({"field":0,"name":null})", "error: invalid type: null, expected a string", ""},
      {kData, R"({"field":0,"func":"stdDevp"})",
       "error: unknown variant `stdDevp`, expected one of `sum`, `count`, `average`, `max`, `min`, `product`, "
       "`countNums`, `stdDev`, `stdDevP`, `var`, `varP`, `distinctCount`",
       ""},
      {kData, R"({"field":0,"func":"Sum"})",
       "error: unknown variant `Sum`, expected one of `sum`, `count`, `average`, `max`, `min`, `product`, "
       "`countNums`, `stdDev`, `stdDevP`, `var`, `varP`, `distinctCount`",
       ""},
      {kData, R"({"field":0,"func":"stdDevP"})", R"({"field":0,"func":"stdDevP","showAs":{"kind":"normal"}})", ""},
      {kData, R"({"field":0,"showAs":"normal"})",
       "error: invalid type: string \"normal\", expected internally tagged enum ShowAs", ""},
      {kData, R"({"field":0,"showAs":{"kind":"rank"}})", "error: missing field `baseField`", ""},
      {kData, R"([])", "error: invalid length 0, expected struct DataField with 5 elements", ""},
      {kData, R"([2,"x","max"])", R"({"field":2,"name":"x","func":"max","showAs":{"kind":"normal"}})", ""},
      {kData, R"([2,"","max",{"kind":"index"},"0%",1])", "error: invalid length 6, expected 5 elements in sequence",
       ""},
      {kShowAs, R"({"kind":"percentOf","baseField":0})", "error: missing field `baseItem`", ""},
      {kShowAs, R"({"kind":"normal","baseField":3})", R"({"kind":"normal"})", ""},
      {kShowAs, R"({"baseField":2,"kind":"rank"})", R"({"kind":"rank","baseField":2})", ""},
      {kShowAs, R"({"kind":"percentOfParent","baseField":2})", R"({"kind":"percentOfParent"})", ""},
      {kShowAs, R"({"kind":"percentOfParentTotal","baseField":2})",
       R"({"kind":"percentOfParentTotal","baseField":2})", ""},
      {kShowAs, R"({"kind":"differenceFrom","baseField":1})", "error: missing field `baseItem`", ""},
      {kShowAs, R"({"kind":"differenceFrom"})", "error: missing field `baseField`", ""},
      {kShowAs, R"({"kind":"percentOf","baseField":1.0,"baseItem":{"kind":"next"}})",
       "error: invalid type: floating point `1.0`, expected u32", ""},
      {kShowAs, R"({"kind":"percentOf","baseField":-1,"baseItem":{"kind":"next"}})",
       "error: invalid value: integer `-1`, expected u32", ""},
      {kShowAs, R"({"kind":"Normal"})",
       "error: unknown variant `Normal`, expected one of `normal`, `percentOfTotal`, `percentOfRow`, "
       "`percentOfColumn`, `percentOfParent`, `differenceFrom`, `runningTotal`, `rank`, `percentOfParentColumn`, "
       "`percentOfParentTotal`, `percentOf`, `percentDifferenceFrom`, `percentRunningTotal`, `rankAscending`, "
       "`index`",
       ""},
      {kShowAs, R"({"kind":"rank","basefield":1})", "error: missing field `baseField`", ""},
      {kShowAs, R"({"Kind":"rank","baseField":1})", "error: missing field `kind`", ""},
      {kShowAs, R"({"kind":"differenceFrom","baseField":0,"baseItem":{"kind":"item"}})",
       "error: missing field `item`", ""},
      {kShowAs, R"({"kind":"percentDifferenceFrom","baseField":0,"baseItem":{"item":7,"kind":"item"}})",
       R"({"kind":"percentDifferenceFrom","baseField":0,"baseItem":{"kind":"item","item":7}})", ""},
      {kShowAs, R"({"kind":"percentOf","baseField":1,"baseItem":"next"})",
       "error: invalid type: string \"next\", expected internally tagged enum BaseItem", ""},
      {kShowAs, R"(["percentOf",1,{"kind":"next"}])",
       R"({"kind":"percentOf","baseField":1,"baseItem":{"kind":"next"}})", ""},
      {kShowAs, R"(["rank"])", "error: invalid length 0, expected struct variant ShowAs::Rank with 1 element", ""},
      {kShowAs, R"(["percentOf",1])",
       "error: invalid length 1, expected struct variant ShowAs::PercentOf with 2 elements", ""},
      {kShowAs, R"({"kind":14})", "error: invalid type: integer `14`, expected variant identifier",
       R"({"kind":"index"})"},
      {kShowAs, R"({"kind":15})", "error: invalid type: integer `15`, expected variant identifier",
       "error: invalid value: integer `15`, expected variant index 0 <= i < 15"},
  };
  // In the sequence form of a tagged kind the first element is the tag and the lengths in messages
  // count only what follows it. ["rank"] is therefore reported as length 0 with 1 element
  // expected, and ["percentOf",1] as length 1 with 2 expected. For a plain record such as
  // DataField the whole sequence counts: [2,"x","max"] fills the first three members and defaults
  // the other two.
  cj::testing::expect_both_modes(cases);

  // An absent and a null number format are equal, an empty one differs.
  auto absent = cj::read<DataField>(R"({"field":0})");
  // Null and absent have to meet in the same state, because the writer leaves the member out for
  // both; if they were kept apart, a record read from null would not equal its own written form.
  auto null = cj::read<DataField>(R"({"field":0,"numberFormat":null})");
  auto empty = cj::read<DataField>(R"({"field":0,"numberFormat":""})");
  ASSERT_TRUE(absent && null && empty);
  EXPECT_EQ(*absent, *null);
  // An empty format is a value of its own and is written as "", so it must not compare equal to an
  // absent one.
  EXPECT_NE(*absent, *empty);
}

// A manual order is a list: [3,1,3] keeps its sequence and its repeated 3, unlike the item sets of
// a page selection. "descending" may be left out and is then false, but it is always written for
// byValue. Custom subtotals may have an empty function list, which stays custom and does not
// collapse into none.
TEST(PivotJson, SortOrdersAndSubtotals) {
  const ModeCase cases[] = {
      {kSort, R"({"kind":"ascending","data":1})", R"({"kind":"ascending"})", ""},
      {kSort, R"({"kind":"byValue","data":0})", R"({"kind":"byValue","data":0,"descending":false})", ""},
      {kSort, R"({"descending":true,"kind":"byValue","data":2})", R"({"kind":"byValue","data":2,"descending":true})",
       ""},
      {kSort, R"({"kind":"manual","order":[]})", R"({"kind":"manual","order":[]})", ""},
      {kSort, R"({"kind":"manual","order":[3,1,3]})", R"({"kind":"manual","order":[3,1,3]})", ""},
      {kSort, R"({"kind":"manual"})", "error: missing field `order`", ""},
      {kSort, R"({"kind":"byValue","descending":false})", "error: missing field `data`", ""},
      {kSort, R"("ascending")", "error: invalid type: string \"ascending\", expected internally tagged enum SortOrder",
       ""},
      {kSort, R"(["byValue",0])", R"({"kind":"byValue","data":0,"descending":false})", ""},
      {kSort, R"(["byValue"])", "error: invalid length 0, expected struct variant SortOrder::ByValue with 2 elements",
       ""},
      {kSort, R"(["ascending",1])", "error: invalid length 1, expected 0 elements in sequence", ""},
      {kSort, R"([])", "error: missing field `kind`", ""},
      {kSort, R"({"kind":"Ascending"})",
       "error: unknown variant `Ascending`, expected one of `ascending`, `descending`, `manual`, `byValue`", ""},
      {kSort, R"({"kind":"ascending","kind":"ascending"})", "error: duplicate field `kind`", ""},
      {kSort, R"({"kind":1})", "error: invalid type: integer `1`, expected variant identifier",
       R"({"kind":"descending"})"},
      {kSort, R"({"kind":4})", "error: invalid type: integer `4`, expected variant identifier",
       "error: invalid value: integer `4`, expected variant index 0 <= i < 4"},
      {kSubtotals, R"({"kind":"none"})", R"({"kind":"none"})", ""},
      {kSubtotals, R"({"kind":"custom","functions":["sum","average"]})",
       R"({"kind":"custom","functions":["sum","average"]})", ""},
      {kSubtotals, R"({"kind":"custom","functions":[]})", R"({"kind":"custom","functions":[]})", ""},
      {kSubtotals, R"({"kind":"custom","functions":["sum","median"]})",
       "error: unknown variant `median`, expected one of `sum`, `count`, `average`, `max`, `min`, `product`, "
       "`countNums`, `stdDev`, `stdDevP`, `var`, `varP`, `distinctCount`",
       ""},
      {kSubtotals, R"(["custom"])",
       "error: invalid length 0, expected struct variant Subtotals::Custom with 1 element", ""},
      {kSubtotals, R"({"kind":"None"})",
       "error: unknown variant `None`, expected one of `automatic`, `none`, `custom`", ""},
  };
  // For kinds without members the elements after the tag must be none, so ["ascending",1] is
  // refused as length 1, while the object form {"kind":"ascending","data":1} merely drops the
  // extra member. An empty sequence has no tag at all and gives the same message as an object
  // without "kind". By position, 1 is descending in a buffered read and 4 is one past the last
  // sort order.
  cj::testing::expect_both_modes(cases);
}

// Selected items form a set of u32 positions: they come back sorted and without repeats, so
// [5,0,5,2] is written as [0,2,5]. The empty set is a selection of its own and does not turn into
// "all". A left out selection means all, but a null one is refused. Indexes must be integers by
// spelling, so 2.0 fails although its value is whole, and the largest one taken is 4294967295.
TEST(PivotJson, PageFieldsAndSelections) {
  const ModeCase cases[] = {
      {kPage, R"({"field":2})", R"({"field":2,"selected":{"kind":"all"}})", ""},
      {kPage, R"({"selected":{"kind":"all"}})", "error: missing field `field`", ""},
      {kPage, R"({"field":0,"selected":{"items":[3,1,3],"kind":"items"}})",
       R"({"field":0,"selected":{"kind":"items","items":[1,3]}})", ""},
      {kPage, R"({"field":0,"selected":null})",
       "error: invalid type: null, expected internally tagged enum PageSelection", ""},
      {kPage, R"([])", "error: invalid length 0, expected struct PageField with 2 elements", ""},
      {kPage, R"([4])", R"({"field":4,"selected":{"kind":"all"}})", ""},
      {kPage, R"([1,{"kind":"all"},3])", "error: invalid length 3, expected 2 elements in sequence", ""},
      {kSelection, R"({"kind":"all","items":[1]})", R"({"kind":"all"})", ""},
      {kSelection, R"({"kind":"items"})", "error: missing field `items`", ""},
      {kSelection, R"({"kind":"Items","items":[]})", "error: unknown variant `Items`, expected `all` or `items`", ""},
      {kSelection, R"({"kind":"ALL"})", "error: unknown variant `ALL`, expected `all` or `items`", ""},
      {kSelection, R"({"kind":"some"})", "error: unknown variant `some`, expected `all` or `items`", ""},
      {kSelection, R"({"kind":1,"items":[2]})", "error: invalid type: integer `1`, expected variant identifier",
       R"({"kind":"items","items":[2]})"},
      {kSelection, R"({"kind":"items","items":[]})", R"({"kind":"items","items":[]})", ""},
      {kSelection, R"({"kind":"items","items":[5,0,5,2]})", R"({"kind":"items","items":[0,2,5]})", ""},
      {kSelection, R"({"kind":"items","items":[-1]})", "error: invalid value: integer `-1`, expected u32", ""},
      {kSelection, R"({"kind":"items","items":[1.5]})", "error: invalid type: floating point `1.5`, expected u32", ""},
      {kSelection, R"({"kind":"items","items":[2.0]})", "error: invalid type: floating point `2.0`, expected u32", ""},
      {kSelection, R"({"kind":"items","items":[4294967296]})",
       "error: invalid value: integer `4294967296`, expected u32", ""},
      {kSelection, R"({"kind":"items","items":[4294967295]})", R"({"kind":"items","items":[4294967295]})", ""},
      {kSelection, R"(["all"])", R"({"kind":"all"})", ""},
      {kSelection, R"(["all",1])", "error: invalid length 1, expected 0 elements in sequence", ""},
      {kSelection, R"(["items"])",
       "error: invalid length 0, expected struct variant PageSelection::Items with 1 element", ""},
      {kSelection, R"(["items",[2,1]])", R"({"kind":"items","items":[1,2]})", ""},
      {kSelection, R"(["items",[1],2])", "error: invalid length 2, expected 1 element in sequence", ""},
      {kSelection, R"([])", "error: missing field `kind`", ""},
      {kSelection, R"(5)", "error: invalid type: integer `5`, expected internally tagged enum PageSelection", ""},
  };
  // A sequence follows the same rules as the object: ["items",[2,1]] gives the tag and then one
  // element, the list, which ends up as the set [1,2]. A further element, as in ["items",[1],2],
  // makes two after the tag and is refused.
  cj::testing::expect_both_modes(cases);
}

// All members have defaults, so {} and [] both read as the default options. Null is accepted for
// valuesPosition and errorAs, where it means absent, and refused for members that must hold a text
// or a flag. Presence matters where a member is optional: valuesPosition 0 and an empty errorAs
// are written, while an empty emptyAs equals its default and is not. Unknown members are dropped
// whatever they hold, but a known one given twice is a fault.
TEST(PivotJson, Options) {
  const ModeCase cases[] = {
      {kOptions, R"({})", kDefaultOptions, ""},
      {kOptions, kDefaultOptions, kDefaultOptions, ""},
      {kOptions, R"({"grandTotalRows":true,"banded":false})", kDefaultOptions, ""},
      {kOptions, R"({"grandTotalRows":false})",
       R"({"grandTotalRows":false,"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1})", ""},
      {kOptions, R"({"errorAs":"","emptyAs":"","valuesPosition":0})",
       R"({"style":"PivotStyleLight16","valuesIn":"columns","valuesPosition":0,"errorAs":"","compactRowsIndent":1})",
       ""},
      {kOptions,
       R"({"showFieldHeaders":false,"repeatLabels":true,"emptyAs":"-","bandedCols":true,"banded":true,)"
       R"("colHeadersBold":false,"rowHeadersBold":false,"grandTotalCols":false,"style":"S","valuesIn":"rows",)"
       R"("compactRowsIndent":0})",
       R"({"grandTotalCols":false,"rowHeadersBold":false,"colHeadersBold":false,"banded":true,"bandedCols":true,)"
       R"("style":"S","valuesIn":"rows","emptyAs":"-","repeatLabels":true,"showFieldHeaders":false,)"
       R"("compactRowsIndent":0})",
       ""},
      {kOptions, R"({"valuesPosition":null,"errorAs":null})", kDefaultOptions, ""},
      {kOptions, R"({"emptyAs":null})", "error: invalid type: null, expected a string", ""},
      {kOptions, R"({"style":null})", "error: invalid type: null, expected a string", ""},
      {kOptions, R"({"banded":null})", "error: invalid type: null, expected a boolean", ""},
      {kOptions, R"({"compactRowsIndent":255})",
       R"({"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":255})", ""},
      {kOptions, R"({"compactRowsIndent":256})", "error: invalid value: integer `256`, expected u8", ""},
      {kOptions, R"({"compactRowsIndent":-1})", "error: invalid value: integer `-1`, expected u8", ""},
      {kOptions, R"({"compactRowsIndent":1.5})", "error: invalid type: floating point `1.5`, expected u8", ""},
      {kOptions, R"({"valuesPosition":4294967296})", "error: invalid value: integer `4294967296`, expected u32", ""},
      {kOptions, R"({"valuesIn":"Rows"})", "error: unknown variant `Rows`, expected `rows` or `columns`", ""},
      {kOptions, R"({"valuesIn":{"rows":null}})",
       R"({"style":"PivotStyleLight16","valuesIn":"rows","compactRowsIndent":1})", ""},
      {kOptions, R"({"theme":{"a":[1,{"b":null}]}})", kDefaultOptions, ""},
      {kOptions, R"({"style":"a","style":"a"})", "error: duplicate field `style`", ""},
      {kOptions, R"([])", kDefaultOptions, ""},
      {kOptions, R"([false])",
       R"({"grandTotalRows":false,"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1})", ""},
      {kOptions, R"([true,true,true,true,false,false,"S","columns",null,"",null,false,true,1,"Data"])",
       R"({"style":"S","valuesIn":"columns","compactRowsIndent":1,"dataCaption":"Data"})", ""},
      {kOptions, R"([true,true,true,true,false,false,"S","columns",null,"",null,false,true,1,"Values","Total","R","C"])",
       R"({"style":"S","valuesIn":"columns","compactRowsIndent":1,"grandTotalCaption":"Total","rowHeaderCaption":"R","colHeaderCaption":"C"})",
       ""},
      {kOptions, R"([true,true,true,true,false,false,"S","columns",null,"",null,false,true,1,"Data","T","R","C",0])",
       "error: invalid length 19, expected 18 elements in sequence", ""},
      {kOptions, R"("x")", "error: invalid type: string \"x\", expected struct PivotOptions", ""},
      {kLayout, R"("tabular")", R"("tabular")", ""},
      {kLayout, R"({"outline":null})", R"("outline")", ""},
      {kLayout, R"("Tabular")", "error: unknown variant `Tabular`, expected one of `compact`, `outline`, `tabular`",
       ""},
  };
  // The sequence form relies on the order in which the members are declared, so inserting or
  // moving a member changes what old sequences mean. A caption is the 15th element: "Data" there
  // is written as dataCaption, but "Values" is the default and disappears from the output. 18
  // elements is the full length, and a 19th is refused. Fewer are fine, so [false] sets only
  // grandTotalRows.
  cj::testing::expect_both_modes(cases);
  // The defaults built in code have to agree with those the reader fills in for {}. Both are
  // compared with the same constant, so a default changed in only one of the two places shows up.
  auto written = cj::write(PivotOptions::defaults());
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, kDefaultOptions);
}

// A field grouping and a group specification share kind names but not rules. The field grouping
// has its kind's members beside "base", needs both bounds for numbers and dates, and has no
// sequence form. The specification may leave its bounds out and takes sequences, with null
// standing for an absent bound as in ["number",null,null,5.0]. A number interval is a double and
// required. In a field grouping the date interval is a u32, so 7.0 is refused, and it is written
// as 1 when left out.
TEST(PivotJson, Groupings) {
  const ModeCase cases[] = {
      {kGroup, R"({"base":2,"kind":"number","start":0,"end":100,"interval":10,"autoStart":true,"autoEnd":true})",
       R"({"base":2,"kind":"number","start":0.0,"end":100.0,"interval":10.0,"autoStart":true,"autoEnd":true})", ""},
      {kGroup, R"({"kind":"number","base":2,"start":0,"end":100,"interval":10})",
       R"({"base":2,"kind":"number","start":0.0,"end":100.0,"interval":10.0})", ""},
      {kGroup, R"({"base":4,"kind":"date","by":"days","start":45292,"end":45300})",
       R"({"base":4,"kind":"date","by":"days","start":45292.0,"end":45300.0,"interval":1})", ""},
      {kGroup, R"({"base":0,"kind":"date","by":"years","start":1.5,"end":2,"interval":3,"autoEnd":true})",
       R"({"base":0,"kind":"date","by":"years","start":1.5,"end":2.0,"interval":3,"autoEnd":true})", ""},
      {kGroup, R"({"base":4,"kind":"date","by":"days","start":1,"end":2,"interval":7.0})",
       "error: invalid type: floating point `7.0`, expected u32", ""},
      {kGroup, R"({"base":1,"kind":"items"})", "error: missing field `map`", ""},
      {kGroup, R"({"base":1,"kind":"items","map":[],"start":3})", R"({"base":1,"kind":"items","map":[]})", ""},
      {kGroup, R"({"kind":"items","base":3,"map":[0,0,1],"extra":1})", R"({"base":3,"kind":"items","map":[0,0,1]})",
       ""},
      {kGroup, R"({"kind":"items","map":[0]})", "error: missing field `base`", ""},
      {kGroup, R"({"base":1,"map":[0]})", "error: missing field `kind`", ""},
      {kGroup, R"({"base":1,"kind":"Number"})",
       "error: unknown variant `Number`, expected one of `number`, `date`, `items`", ""},
      {kGroup, R"({"base":1,"kind":"range"})", "error: unknown variant `range`, expected one of `number`, `date`, `items`",
       ""},
      {kGroup, R"([1,"items",[0]])", "error: invalid type: sequence, expected struct FieldGroup", ""},
      {kGroup, R"({"base":2,"kind":"number","end":1,"interval":1})", "error: missing field `start`", ""},
      {kGroup, R"({"base":2,"kind":"number","start":0,"end":1})", "error: missing field `interval`", ""},
      {kGroup, R"({"base":2,"kind":"number","start":null,"end":1,"interval":1})",
       "error: invalid type: null, expected f64", ""},
      {kGroup, R"({"base":1,"base":1,"kind":"items","map":[]})", "error: duplicate field `base`", ""},
      {kGroup, R"({"base":1,"kind":"items","map":[],"map":[]})", "error: duplicate field `map`", ""},
      {kGroup, R"({"base":0,"kind":"number","start":0,"end":1,"interval":1,"kind":"number"})",
       "error: duplicate field `kind`", ""},
      {kGroup, R"({"base":0,"kind":"date","by":"weeks","start":1,"end":2})",
       "error: unknown variant `weeks`, expected one of `seconds`, `minutes`, `hours`, `days`, `months`, "
       "`quarters`, `years`",
       ""},
      {kGroup, R"({"base":0,"kind":"items","map":[-1]})", "error: invalid value: integer `-1`, expected u32", ""},
      {kGroup, R"({"base":-1,"kind":"items","map":[]})", "error: invalid value: integer `-1`, expected u32", ""},
      // The kind's members stand beside "base" and are read as a buffered
      // value, where a tag may be the kind's position.
      {kGroup, R"({"base":0,"kind":2,"map":[]})", R"({"base":0,"kind":"items","map":[]})", ""},
      {kGroup, R"({"base":0,"kind":3,"map":[]})", "error: invalid value: integer `3`, expected variant index 0 <= i < 3",
       ""},
      {kSpec, R"(["number",null,null,5.0])", R"({"kind":"number","interval":5.0})", ""},
      {kSpec, R"({"kind":"number","interval":10,"start":0})", R"({"kind":"number","start":0.0,"interval":10.0})", ""},
      {kSpec, R"({"kind":"number","interval":0})", R"({"kind":"number","interval":0.0})", ""},
      {kSpec, R"({"kind":"number"})", "error: missing field `interval`", ""},
      {kSpec, R"({"kind":"number","interval":null})", "error: invalid type: null, expected f64", ""},
      {kSpec, R"(["number",null,null])",
       "error: invalid length 2, expected struct variant GroupSpec::Number with 3 elements", ""},
      {kSpec, R"({"kind":"date","by":[]})", R"({"kind":"date","by":[]})", ""},
      {kSpec, R"({"kind":"date","by":["months","years"]})", R"({"kind":"date","by":["months","years"]})", ""},
      {kSpec, R"({"kind":"date","by":["months"],"days":null})", R"({"kind":"date","by":["months"]})", ""},
      {kSpec, R"({"kind":"date","by":["years","months"],"start":null,"days":7})",
       R"({"kind":"date","by":["years","months"],"days":7})", ""},
      {kSpec, R"({"kind":"date","by":"months"})", "error: invalid type: string \"months\", expected a sequence", ""},
      {kSpec, R"({"kind":"date"})", "error: missing field `by`", ""},
      {kSpec, R"(["date",["days"],1,2,3])", R"({"kind":"date","by":["days"],"start":1.0,"end":2.0,"days":3})", ""},
      {kSpec, R"({"kind":"items","items":[3,1]})", R"({"kind":"items","items":[3,1]})", ""},
      {kSpec, R"({"kind":"items"})", "error: missing field `items`", ""},
      {kSpec, R"({"kind":"dates"})", "error: unknown variant `dates`, expected one of `date`, `number`, `items`", ""},
      {kSpec, R"(3)", "error: invalid type: integer `3`, expected internally tagged enum GroupSpec", ""},
  };
  // Faults in the members beside "base" are still found: a repeated "map" or "kind" is reported,
  // as is a repeated "base". Members of other kinds are ignored, so "start" next to "items"
  // vanishes on writing. The automatic flags are written only when true. Note that the two types
  // list their kinds in a different order, number first for the field grouping and date first for
  // the specification.
  cj::testing::expect_both_modes(cases);
}

// The kind decides which operators are known and what type "value" has: "beginsWith" is an
// operator for labels and a fault for dates, "before" the reverse, and a date's value must be a
// number where a label's is a text. A left out second value is 0.0 for dates and values and is
// written, but for labels it is written only when it holds text. A top filter needs its count,
// while "bottom" and "by" have defaults that are always written.
TEST(PivotJson, Filters) {
  const ModeCase cases[] = {
      {kFilter, R"({"kind":"label","op":"equal","value":"a*"})", R"({"kind":"label","op":"equal","value":"a*"})", ""},
      {kFilter, R"({"kind":"label","op":"equal","value":"a","value2":"b"})",
       R"({"kind":"label","op":"equal","value":"a","value2":"b"})", ""},
      {kFilter, R"({"kind":"value","op":"greater","data":0,"value":10})",
       R"({"kind":"value","op":"greater","data":0,"value":10.0,"value2":0.0})", ""},
      {kFilter, R"({"kind":"top","data":0,"count":5})",
       R"({"kind":"top","data":0,"bottom":false,"count":5.0,"by":"items"})", ""},
      {kFilter, R"({"kind":"top","data":0,"count":10,"extra":1})",
       R"({"kind":"top","data":0,"bottom":false,"count":10.0,"by":"items"})", ""},
      {kFilter, R"({"kind":"top","data":0})", "error: missing field `count`", ""},
      {kFilter, R"({"kind":"date","value":45000})", "error: missing field `op`", ""},
      {kFilter, R"({"op":"between","value":45000,"kind":"date"})",
       R"({"kind":"date","op":"between","value":45000.0,"value2":0.0})", ""},
      {kFilter, R"({"kind":"date","op":"beginsWith","value":1})",
       "error: unknown variant `beginsWith`, expected one of `equal`, `notEqual`, `before`, `after`, `between`, "
       "`notBetween`",
       ""},
      {kFilter, R"({"kind":"label","op":"before","value":"a"})",
       "error: unknown variant `before`, expected one of `equal`, `notEqual`, `beginsWith`, `notBeginsWith`, "
       "`endsWith`, `notEndsWith`, `contains`, `notContains`, `greater`, `greaterOrEqual`, `less`, `lessOrEqual`, "
       "`between`, `notBetween`",
       ""},
      {kFilter, R"({"kind":"value","op":"Equal","data":0,"value":1})",
       "error: unknown variant `Equal`, expected one of `equal`, `notEqual`, `greater`, `greaterOrEqual`, `less`, "
       "`lessOrEqual`, `between`, `notBetween`",
       ""},
      {kFilter, R"({"kind":"top","data":0,"count":1,"by":"count"})",
       "error: unknown variant `count`, expected one of `items`, `percent`, `sum`", ""},
      {kFilter, R"({"kind":"value","op":"greater","value":5})", "error: missing field `data`", ""},
      {kFilter, R"({"kind":"value","value":5})", "error: missing field `op`", ""},
      {kFilter, R"({"kind":"label","op":13,"value":"a"})", "error: invalid type: integer `13`, expected string or map",
       ""},
      {kFilter, R"({"kind":"label","op":{"contains":null},"value":"a"})",
       R"({"kind":"label","op":"contains","value":"a"})", ""},
      {kFilter, R"({"op":"equal","value":"a"})", "error: missing field `kind`", ""},
      {kFilter, R"({"kind":"dates","op":"equal","value":1})",
       "error: unknown variant `dates`, expected one of `label`, `date`, `value`, `top`", ""},
      {kFilter, R"({"kind":0,"op":"equal","value":"a"})", "error: invalid type: integer `0`, expected variant identifier",
       R"({"kind":"label","op":"equal","value":"a"})"},
      {kFilter, R"({"kind":"date","op":"equal","value":null})", "error: invalid type: null, expected f64", ""},
      {kFilter, R"({"kind":"date","op":"equal","value":"1"})", "error: invalid type: string \"1\", expected f64", ""},
      {kFilter, R"({"kind":"value","op":"equal","data":1.0,"value":1})",
       "error: invalid type: floating point `1.0`, expected u32", ""},
      {kFilter, R"({"kind":"top","data":0,"count":1,"count":2})", "error: duplicate field `count`", ""},
      {kFilter, R"(["top",0,false,3])", R"({"kind":"top","data":0,"bottom":false,"count":3.0,"by":"items"})", ""},
      {kFilter, R"(["label","equal"])",
       "error: invalid length 1, expected struct variant PivotFilter::Label with 3 elements", ""},
      {kFilter, R"(["label","equal","a","b","c"])", "error: invalid length 4, expected 3 elements in sequence", ""},
      {kFilter, R"([])", "error: missing field `kind`", ""},
      {kFilter, R"("label")", "error: invalid type: string \"label\", expected internally tagged enum PivotFilter", ""},
  };
  // The kind and the operator are read by different rules. In a buffered read the kind may be a
  // position, so 0 is label, but the operator takes only its name or a one-member map such as
  // {"contains":null}, and 13 is refused in both modes. Since the operator comes before "data" and
  // "value" among the members, a filter lacking several of them reports "op" as missing first.
  cj::testing::expect_both_modes(cases);
}

// Kept XML passes through as text and is not checked as XML; an empty one is accepted. On writing,
// é appears as its two UTF-8 bytes, while the control character U+0001 is escaped again. Expected
// texts with such bytes are split because a raw string cannot hold a hex escape. Neither source
// ranges nor rectangles check that the first corner comes before the last: a rectangle with r0 5
// and r1 4 is read and written unchanged.
TEST(PivotJson, KeptXmlSourcesAndRectangles) {
  const ModeCase cases[] = {
      {kRaw, R"({"reason":"OLAP","xml":"<a/>"})", R"({"reason":"OLAP","xml":"<a/>"})", ""},
      {kRaw, R"({"reason":"r","xml":"x","records":null})", R"({"reason":"r","xml":"x"})", ""},
      {kRaw, R"({"records":"<r/>","xml":"","reason":"r"})", R"({"reason":"r","xml":"","records":"<r/>"})", ""},
      {kRaw, R"({"xml":"x"})", "error: missing field `reason`", ""},
      {kRaw, R"({"reason":"OLAP"})", "error: missing field `xml`", ""},
      {kRaw, R"({"reason":"r","xml":1})", "error: invalid type: integer `1`, expected a string", ""},
      {kRaw, R"(["r","x"])", R"({"reason":"r","xml":"x"})", ""},
      {kRaw, R"(["r"])", "error: invalid length 1, expected struct RawPivotXml with 3 elements", ""},
      {kRaw, R"(["r","x","y","z"])", "error: invalid length 4, expected 3 elements in sequence", ""},
      {kRaw, R"({"reason":"r","xml":"<a b=\"1\">\\\n\t\u00e9\u0001</a>"})",
       R"({"reason":"r","xml":"<a b=\"1\">\\\n\t)"
       "\xc3\xa9"
       R"(\u0001</a>"})",
       ""},
      {kRaw, R"(1)", "error: invalid type: integer `1`, expected struct RawPivotXml", ""},
      {kSource, R"({"sheet":"S","r0":1,"c0":2,"r1":0,"c1":3,"kind":"range","x":[]})",
       R"({"kind":"range","sheet":"S","r0":1,"c0":2,"r1":0,"c1":3})", ""},
      {kSource, R"({"kind":"table","name":"T"})", R"({"kind":"table","name":"T"})", ""},
      {kSource, R"({"kind":"name","name":"N"})", R"({"kind":"name","name":"N"})", ""},
      {kSource, R"({"kind":"Range"})", "error: unknown variant `Range`, expected one of `range`, `table`, `name`", ""},
      {kSource, R"({"kind":"range","sheet":"S","r0":-1,"c0":0,"r1":0,"c1":0})",
       "error: invalid value: integer `-1`, expected u32", ""},
      {kSource, R"({"kind":"range","sheet":"S","r0":4294967296,"c0":0,"r1":0,"c1":0})",
       "error: invalid value: integer `4294967296`, expected u32", ""},
      {kSource, R"({"kind":"range","sheet":"S","r0":0,"c0":0,"r1":0})", "error: missing field `c1`", ""},
      {kSource, R"(["table","T"])", R"({"kind":"table","name":"T"})", ""},
      {kSource, R"([])", "error: missing field `kind`", ""},
      {kSource, R"(["table"])", "error: invalid length 0, expected struct variant PivotSource::Table with 1 element", ""},
      {kSource, R"(["range","S",1])",
       "error: invalid length 2, expected struct variant PivotSource::Range with 5 elements", ""},
      {kSource, R"({"name":"x"})", "error: missing field `kind`", ""},
      {kSource, R"({"kind":"table","kind":"table","name":"x"})", "error: duplicate field `kind`", ""},
      {kSource, R"({"kind":"table","name":"x","name":"y"})", "error: duplicate field `name`", ""},
      {kSource, R"({"kind":2,"name":"x"})", "error: invalid type: integer `2`, expected variant identifier",
       R"({"kind":"name","name":"x"})"},
      {kSource, R"({"kind":3,"name":"x"})", "error: invalid type: integer `3`, expected variant identifier",
       "error: invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {kSource, R"(1)", "error: invalid type: integer `1`, expected internally tagged enum PivotSource", ""},
      {kRect, R"({"c1":3,"r1":14,"c0":0,"r0":2})", R"({"r0":2,"c0":0,"r1":14,"c1":3})", ""},
      {kRect, R"({"r0":5,"c0":0,"r1":4,"c1":0})", R"({"r0":5,"c0":0,"r1":4,"c1":0})", ""},
      {kRect, R"({"r0":0,"c0":0,"r1":9})", "error: missing field `c1`", ""},
      {kRect, R"({})", "error: missing field `r0`", ""},
      {kRect, R"([2,0,14,3])", R"({"r0":2,"c0":0,"r1":14,"c1":3})", ""},
      {kRect, R"([2,0,14])", "error: invalid length 3, expected struct PivotRect with 4 elements", ""},
      {kRect, R"([2,0,14,3,4])", "error: invalid length 5, expected 4 elements in sequence", ""},
      {kRect, R"({"r0":4294967295,"c0":0,"r1":4294967295,"c1":0})",
       R"({"r0":4294967295,"c0":0,"r1":4294967295,"c1":0})", ""},
      {kRect, R"({"r0":4294967296,"c0":0,"r1":0,"c1":0})", "error: invalid value: integer `4294967296`, expected u32",
       ""},
      {kRect, R"({"r0":1e0,"c0":0,"r1":0,"c1":0})", "error: invalid type: floating point `1.0`, expected u32", ""},
      {kRect, R"("A1")", "error: invalid type: string \"A1\", expected struct PivotRect", ""},
  };
  // An integer member goes by how the number is spelled: 1e0 is a floating point 1.0 and is
  // refused as a u32, though its value is whole. Positions count from 0, so for a source 2 is name
  // and 3 is already out of range.
  cj::testing::expect_both_modes(cases);

  // Both corners belong to the rectangle, so four zeros make a rectangle of one cell and not an
  // empty one.
  const PivotRect a1{0, 0, 0, 0};
  EXPECT_TRUE(a1.contains(0, 0));
  EXPECT_FALSE(a1.contains(0, 1));
  // Since reading lets a rectangle with its rows reversed through, contains has to cope with it.
  // Such a rectangle holds nothing: row 4 lies before the first row 5, and row 5 lies after the
  // last row 4.
  EXPECT_FALSE((PivotRect{5, 0, 4, 0}.contains(4, 0)) || (PivotRect{5, 0, 4, 0}.contains(5, 0)));

  // Cell roles are checked in the writing direction only, by their exact names, so renaming one of
  // them changes what readers of the output see.
  const std::pair<CellRole, const char*> roles[] = {
      {CellRole::Header, R"("header")"},     {CellRole::RowLabel, R"("rowLabel")"},
      {CellRole::ColLabel, R"("colLabel")"}, {CellRole::Value, R"("value")"},
      {CellRole::Subtotal, R"("subtotal")"}, {CellRole::GrandTotal, R"("grandTotal")"},
      {CellRole::Page, R"("page")"},         {CellRole::Blank, R"("blank")"},
  };
  for (const auto& [role, text] : roles) EXPECT_EQ(*cj::write(role), text);
}

// Faults read from text say where they are: just after the innermost value
// that holds them.
TEST(PivotJson, PositionsFromText) {
  // A read that succeeds yields the word "read", so a case that wrongly passes shows up as a plain
  // mismatch and error() is not called on a result without one. text() adds the line and column to
  // the message; the bare message field used in later tests has no position.
  auto message = [](auto r) { return r ? std::string("read") : r.error().text(); };
  // A missing member can be known only at the end of the object, so the position is that of the
  // closing brace, the 22nd character.
  EXPECT_EQ(message(cj::read<PivotRect>(R"({"r0":0,"c0":0,"r1":9})")), "missing field `c1` at line 1 column 22");
  EXPECT_EQ(message(cj::read<Item>("{\"t\":\"number\",\n\"v\":\"x\"}")),
            "invalid type: string \"x\", expected f64 at line 2 column 7");
  // Column 35 is the brace that closes the inner showAs object; the outer one follows at 36. The
  // fault thus belongs to the inner record even though the outer one is being read.
  EXPECT_EQ(message(cj::read<DataField>(R"({"field":0,"showAs":{"kind":"rank"}})")),
            "missing field `baseField` at line 1 column 35");
  // The -1 ends at column 51 and its list at 52, yet the position is 53, the end of the tagged
  // object. For internally tagged kinds a fault inside the members is placed at the end of the
  // whole object, not at the member.
  EXPECT_EQ(message(cj::read<PageField>(R"({"field":0,"selected":{"kind":"items","items":[1,-1]}})")),
            "invalid value: integer `-1`, expected u32 at line 1 column 53");
  // The tag ends at column 23, but the fault is reported at 24, at the closing brace, because the
  // kind and its members are taken from a buffered value once the object has been read.
  EXPECT_EQ(message(cj::read<FieldGroup>(R"({"base":0,"kind":"nope"})")),
            "unknown variant `nope`, expected one of `number`, `date`, `items` at line 1 column 24");
  // The second item starts at column 16 and its content "no" ends at 35, so the column runs on
  // from the start of the line and does not restart with each element.
  EXPECT_EQ(message(cj::read<std::vector<Item>>(R"([{"t":"blank"},{"t":"bool","v":"no"}])")),
            "invalid type: string \"no\", expected a boolean at line 1 column 35");
}

// Whatever an unknown member holds is stepped over, within the nesting
// bound of every text; numbers beyond the range of a double are refused.
TEST(PivotJson, NestingAndNumberBounds) {
  // Puts a balanced run of empty arrays into the member "x", which the rectangle does not know.
  // The rest of the record is complete, so the only possible fault is the depth of what is
  // skipped.
  auto nested = [](std::size_t depth) {
    return R"({"r0":0,"c0":0,"r1":0,"c1":0,"x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The record itself is the first level, so 126 more arrays fit and 127 do not.
  auto ok = cj::read<PivotRect>(nested(126));
  EXPECT_TRUE(ok) << ok.error().text();
  auto deep = cj::read<PivotRect>(nested(127));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, "recursion limit exceeded");
  // A depth this large shows that the bound is applied while reading goes down, before the whole
  // nest has been entered. A recursive reader without it would use stack for each of the 100000
  // levels.
  auto deeper = cj::read<PivotRect>(nested(100000));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error().message, "recursion limit exceeded");

  // Both numbers sit in members the rectangle does not know. In the second text "t" and "v" belong
  // to an item, and none of the rectangle's own members are present, yet the answer is the
  // number's range and not a missing r0. Skipped numbers are therefore checked as well, and they
  // are checked before the record is found to be incomplete. 1e309 is just beyond the largest
  // double, about 1.8e308.
  for (const char* text : {R"({"r0":0,"c0":0,"r1":0,"c1":0,"x":[1e309]})", R"({"t":"number","v":-1e400})"}) {
    auto r = cj::read<PivotRect>(text);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error().message, "number out of range") << text;
  }
}

// Built in code (a request built by the program, a file's filter), a number
// that is not finite is refused: nothing is ever written as null.
TEST(PivotJson, NonFiniteNumbersRefusedWhereBuilt) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Builds an object value with its members in the order given. The elements of an initializer
  // list are const, so each member is copied into the object, and only the finished object is
  // moved.
  auto object = [](std::initializer_list<std::pair<const char*, cj::Value>> members) {
    cj::Value::Object o;
    for (const auto& [k, v] : members) o.push_back({k, v});
    return cj::Value(std::move(o));
  };
  // The base is built as an unsigned 64-bit integer because a double would be refused for a u32
  // member. All other members are valid, which leaves the infinite start as the only reason to
  // fail.
  auto group = cj::read_value<FieldGroup>(object({{"base", cj::Value(std::uint64_t{0})},
                                                   {"kind", cj::Value("number")},
                                                   {"start", cj::Value(inf)},
                                                   {"end", cj::Value(1.0)},
                                                   {"interval", cj::Value(1.0)}}));
  ASSERT_FALSE(group);
  EXPECT_EQ(group.error().message, "a grouping bound or interval must be a finite number");
  // An empty "by" list is accepted for a date specification, so the failure can come only from the
  // infinite end. This also shows that an optional bound is checked once it is present, and that
  // the negative infinity is caught too.
  auto spec = cj::read_value<GroupSpec>(
      object({{"kind", cj::Value("date")}, {"by", cj::Value(cj::Value::Array{})}, {"end", cj::Value(-inf)}}));
  ASSERT_FALSE(spec);
  EXPECT_EQ(spec.error().message, "a grouping bound or interval must be a finite number");
  // NaN fails every ordered comparison, so a check written only as a comparison with a limit could
  // let it through; it has to be refused just like an infinity.
  auto filter = cj::read_value<PivotFilter>(object({{"kind", cj::Value("top")},
                                                    {"data", cj::Value(std::uint64_t{0})},
                                                    {"count", cj::Value(nan)}}));
  ASSERT_FALSE(filter);
  EXPECT_EQ(filter.error().message, "a filter number must be finite");

  // The second number is the NaN here, and a "between" filter uses both, so one finite bound is
  // not enough.
  EXPECT_FALSE(PivotFilter::from_xml("dateBetween", "", "", 1, nan, 0, false));
  EXPECT_FALSE(PivotFilter::from_xml("valueGreaterThan", "", "", inf, 0, 0, false));
  EXPECT_FALSE(PivotFilter::from_xml("count", "", "", nan, 0, 0, false));
  // A caption filter compares texts and has no use for the numbers, so NaN in both of them does no
  // harm. Checking the numbers before looking at the kind of filter would refuse it wrongly.
  EXPECT_TRUE(PivotFilter::from_xml("captionEqual", "a", "", nan, nan, 0, false));
  // Here the first number is the count and is finite; the second one is not used for this kind, so
  // its NaN is let through. Three lines above, the same kind is refused because the count itself
  // is NaN.
  EXPECT_TRUE(PivotFilter::from_xml("count", "", "", 10, nan, 0, false));
  // The factory function applies the same conversion as the reader, so an infinity given to it in
  // code becomes an error item as well.
  EXPECT_EQ(Item::number(inf), Item::error("#NUM!"));
}

// Kept parts that are not UTF-8 are repaired when built, and written so
// that they read back whatever bytes a record holds.
TEST(PivotJson, KeptXmlIsAlwaysReadable) {
  // Starts as true so that the check after the first call proves from_bytes sets the flag to false
  // for good input and does not merely leave it alone.
  bool repaired = true;
  RawPivotXml good = RawPivotXml::from_bytes("OLAP", "<a>\xc3\xa9</a>", std::nullopt, repaired);
  EXPECT_FALSE(repaired);
  EXPECT_EQ(good.xml, "<a>\xc3\xa9</a>");
  // Each broken sequence becomes one U+FFFD, the bytes EF BF BD. In the first text E9 announces a
  // three-byte character, but "<" cannot continue it, so E9 alone is replaced and the tag after it
  // survives. In the second text FF and FE are both impossible in UTF-8 and give two replacements.
  // The flag covers both texts together.
  RawPivotXml bad = RawPivotXml::from_bytes("OLAP", "<a>\xe9</a>", std::string_view("<r>\xff\xfe</r>"), repaired);
  EXPECT_TRUE(repaired);
  EXPECT_EQ(bad.xml, "<a>\xef\xbf\xbd</a>");
  EXPECT_EQ(bad.records, "<r>\xef\xbf\xbd\xef\xbf\xbd</r>");

  // Filling the members directly goes around from_bytes, so the broken bytes really reach the
  // writer. C0 cannot occur in UTF-8 and 80 is a continuation byte with nothing before it. The
  // quote after E9 checks that escaping still works right behind a replaced byte.
  RawPivotXml held{"r\xc0", "<a>\xe9\"</a>", std::string("\x80")};
  auto written = cj::write(held);
  ASSERT_TRUE(written);
  auto back = cj::read<RawPivotXml>(*written);
  // The text must be accepted by the strict reader, but what comes back is not what was held: each
  // broken byte is now U+FFFD. Records with broken bytes therefore do not survive a round trip
  // unchanged, which is why the random texts further down are all valid UTF-8.
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->reason, "r\xef\xbf\xbd");
  EXPECT_EQ(back->xml, "<a>\xef\xbf\xbd\"</a>");
  EXPECT_EQ(back->records, "\xef\xbf\xbd");
}

// ---------------------------------------------------------------------------
// Round trips of random records.

class Random {
 public:
  // The same seed gives the same records on every run with one build. The engine's sequence is
  // laid down by the C++ standard, but how uniform_int_distribution uses it is left to the
  // library, so another standard library may produce other records from the same seed.
  explicit Random(std::uint32_t seed) : g_(seed) {}
  // Returns a number from 0 to n - 1, as the distribution includes both of its ends. n must be at
  // least 1: for 0 the subtraction wraps around and the result could be any 32-bit number.
  std::uint32_t below(std::uint32_t n) { return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(g_); }
  bool coin() { return below(2) == 1; }
  // The two ends of the u32 range each come up in a quarter of the draws, with 0 a little more
  // often because the remaining half, 0 to 999, contains it too. The frequent repeats also put
  // equal indexes into lists and sets.
  std::uint32_t index() {
    switch (below(4)) {
      case 0: return 0;
      case 1: return 4294967295u;
      default: return below(1000);
    }
  }
  // Mixes kinds of numbers that stress writing and reading in different ways: both zeros, whole
  // numbers from -1000000 to 999999, decimals with up to three places, subnormals, numbers near
  // the top of the range, and arbitrary bit patterns.
  double number() {
    switch (below(8)) {
      case 0: return 0.0;
      case 1: return -0.0;
      case 2: return static_cast<double>(static_cast<std::int32_t>(below(2000000)) - 1000000);
      case 3: return std::ldexp(static_cast<double>(below(1u << 30)), static_cast<int>(below(2000)) - 1000);
      case 4: return std::numeric_limits<double>::denorm_min() * below(100);
      case 5: return std::numeric_limits<double>::max() / (1 + below(10));
      case 6: return static_cast<double>(below(1000000)) / 1000.0;
      default: {
        // Two 32-bit draws are joined into one 64-bit pattern, which is then copied into the
        // double with memcpy, because reading an integer's storage through a double reference
        // would be undefined behaviour.
        std::uint64_t bits = (std::uint64_t{below(0xFFFFFFFFu)} << 32) | below(0xFFFFFFFFu);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        // Arbitrary bits can spell an infinity or a NaN. Neither has a JSON form, and a NaN does
        // not even equal itself, so the comparison after reading could not hold. Such a pattern is
        // replaced by 1.5.
        return std::isfinite(d) ? d : 1.5;
      }
    }
  }
  std::string text() {
    // The pieces are characters that must be escaped, UTF-8 characters of two, three and four
    // bytes, and JSON punctuation that must stay harmless inside a string. Every piece is valid
    // UTF-8 on its own, so any joining of them is too. A piece with a broken byte would be
    // repaired on the way and the record would no longer compare equal.
    static const char* const kPieces[] = {"a", "North", "\"", "\\", "\n", "\t", "\x01", "\xc3\xa9", "\xe2\x82\xac",
                                          "\xf0\x9f\x98\x80", " ", "<a b=\"1\"/>", "#N/A", "}", "[", ","};
    std::string s;
    // From none to five pieces, so about one text in six is empty. That matters where the writer
    // leaves an empty text out and the reader has to put it back.
    const std::uint32_t n = below(6);
    for (std::uint32_t i = 0; i < n; ++i) s += kPieces[below(std::size(kPieces))];
    return s;
  }
  // Yields an absent text and, less often, a present but empty one; the two have to stay distinct
  // through a round trip.
  std::optional<std::string> maybe_text() { return coin() ? std::optional<std::string>(text()) : std::nullopt; }

  Item item() {
    switch (below(5)) {
      case 0: return Item();
      case 1: return Item::number(number());
      // The leading letter keeps the text from being empty. An empty text item reads back as
      // blank, so its written form would not be that of a text item.
      case 2: return Item::text("t" + text());
      case 3: return Item::boolean(coin());
      // Half of the error items carry arbitrary text, since error codes are kept as they are and
      // not limited to the known ones.
      default: return Item::error(coin() ? "#DIV/0!" : text());
    }
  }
  BaseItem base_item() {
    switch (below(3)) {
      case 0: return BaseItem::Item{index()};
      case 1: return BaseItem::Previous{};
      default: return BaseItem::Next{};
    }
  }
  ShowAs show_as() {
    // The bound here and the length of the index sequence below both have to match the number of
    // ShowAs kinds. If a kind is added and these stay at 15, it is never drawn and the test goes
    // on passing without it.
    const std::uint32_t kind = below(15);
    ShowAs s;
    // emplace needs its index at compile time, but the kind is known only at run time. The fold
    // therefore spells out one test for each index from 0 to 14, and only the one that matches
    // acts: for kind 7 only emplace<7> runs and the other fourteen do nothing.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((I == kind ? (void)s.emplace<I>() : (void)0), ...);
    }(std::make_index_sequence<15>{});
    // Kinds without a base field or base item give a null pointer here and are left as they are.
    // The pointers lead into the kind just chosen, so they must be asked for after the emplace;
    // another emplace would leave them dangling.
    if (std::uint32_t* f = s.base_field_member()) *f = index();
    if (BaseItem* b = s.base_item_member()) *b = base_item();
    return s;
  }
  DataField data_field() {
    DataField d;
    d.field = index();
    d.name = text();
    // The bound is the number of aggregate functions, twelve as listed in the unknown variant
    // messages above. The other casts in this class work the same way: too large a bound gives a
    // value with no name to write, too small a one leaves some untested.
    d.func = static_cast<AggFunc>(below(12));
    d.show_as = show_as();
    d.number_format = maybe_text();
    return d;
  }
  PageField page_field() {
    PageField p;
    p.field = index();
    // In the other half of the draws the selection stays at its default, so both the plain form
    // and an explicit set are written.
    if (coin()) {
      ItemSet items;
      // Counting down draws the length once, in the loop's first part. A draw placed in the
      // condition would be repeated on every pass. The set may end up smaller than the number
      // drawn, because equal indexes merge.
      for (std::uint32_t n = below(5); n > 0; --n) items.insert(index());
      p.selected = PageSelection::Items{items};
    }
    return p;
  }
  std::vector<std::uint32_t> indices() {
    // The round brackets matter: they create that many elements, while braces would create a list
    // with the drawn number as its single element. The indexes are neither sorted nor made unique,
    // which a manual order and an item map must both preserve.
    std::vector<std::uint32_t> v(below(5));
    for (auto& e : v) e = index();
    return v;
  }
  SortOrder sort_order() {
    switch (below(4)) {
      case 0: return SortOrder::Ascending{};
      case 1: return SortOrder::Descending{};
      case 2: return SortOrder::Manual{indices()};
      default: return SortOrder::ByValue{index(), coin()};
    }
  }
  Subtotals subtotals() {
    switch (below(3)) {
      case 0: return Subtotals::Automatic{};
      case 1: return Subtotals::None_{};
      default: {
        Subtotals::Custom c;
        // The same function may be drawn more than once, and an empty list is possible too; both
        // have to come back as they were.
        for (std::uint32_t n = below(4); n > 0; --n) c.functions.push_back(static_cast<AggFunc>(below(12)));
        return c;
      }
    }
  }
  PivotOptions options() {
    // Starts from the defaults, and each flag lands on its default in half of the draws. Members
    // that are left out and members that are written are thus mixed in many ways, which tests that
    // an omitted member is restored to the right default.
    PivotOptions o;
    o.grand_total_rows = coin();
    o.grand_total_cols = coin();
    o.row_headers_bold = coin();
    o.col_headers_bold = coin();
    o.banded = coin();
    o.banded_cols = coin();
    o.style = text();
    o.values_in = coin() ? ValuesAxis::Rows : ValuesAxis::Columns;
    // Left unset in half of the draws, so an absent position and position 0 both occur and have to
    // stay distinct.
    if (coin()) o.values_position = index();
    o.empty_as = text();
    o.error_as = maybe_text();
    o.repeat_labels = coin();
    o.show_field_headers = coin();
    // Covers the whole range of a u8, whose upper end, 255, is also the largest value the reader
    // accepts.
    o.compact_rows_indent = static_cast<std::uint8_t>(below(256));
    // The captions keep their own defaults unless the coin says otherwise. Setting all of them
    // each time would hardly ever test the form in which they are left out.
    if (coin()) o.data_caption = text();
    if (coin()) o.grand_total_caption = text();
    if (coin()) o.row_header_caption = text();
    if (coin()) o.col_header_caption = text();
    return o;
  }
  PivotSource source() {
    switch (below(3)) {
      // Rows and columns are drawn independently, so the last one is often smaller than the first.
      // The round trip relies on ranges being kept as given and not put in order.
      case 0: return PivotSource::Range{text(), index(), index(), index(), index()};
      case 1: return PivotSource::Table{text()};
      default: return PivotSource::Name{text()};
    }
  }
  FieldGroup group() {
    FieldGroup g;
    g.base = index();
    switch (below(3)) {
      // Bounds and interval are independent draws: the start may lie after the end, and the
      // interval may be zero or negative. The property holds only as long as reading does not
      // demand more sense of a grouping than that.
      case 0: g.kind = GroupKind::Number{number(), number(), number(), coin(), coin()}; break;
      case 1:
        g.kind = GroupKind::Date{static_cast<DateGroupBy>(below(7)), number(), number(), index(), coin(), coin()};
        break;
      default: g.kind = GroupKind::Items{indices()}; break;
    }
    return g;
  }
  PivotFilter filter() {
    switch (below(4)) {
      // The second text is empty now and then, and in that case it is not written, so reading has
      // to bring the empty text back.
      case 0: return PivotFilter::Label{static_cast<LabelOp>(below(14)), text(), text()};
      case 1: return PivotFilter::Date{static_cast<DateOp>(below(6)), number(), number()};
      case 2: return PivotFilter::Value{static_cast<ValueOp>(below(8)), index(), number(), number()};
      // The bounds of these casts follow the operator lists of the filter table: fourteen for
      // labels, six for dates, eight for values and three ways to measure a top filter. The lists
      // differ in length, so each bound belongs to its own enumeration.
      default: return PivotFilter::Top{index(), coin(), number(), static_cast<TopBy>(below(3))};
    }
  }
  RawPivotXml raw() { return RawPivotXml{text(), text(), maybe_text()}; }
  PivotRect rect() { return PivotRect{index(), index(), index(), index()}; }
  CalculatedItem calculated() { return CalculatedItem{index(), index(), text()}; }
  ItemSet item_set() {
    ItemSet s;
    for (std::uint32_t n = below(4); n > 0; --n) s.insert(index());
    return s;
  }
  CacheField cache_field() {
    CacheField f("f" + text());
    std::vector<Item> items(below(4));
    for (auto& e : items) e = item();
    f.shared_items = std::move(items);
    f.kind = static_cast<FieldKind>(below(4));
    // The kind and the blank flag are drawn without looking at the items, so they often contradict
    // them. Reading must keep the stored flags; if it worked them out again from the items, the
    // comparison would fail.
    f.contains_blank = coin();
    f.number_format = maybe_text();
    // A group is added to the field whatever its items are, so its base may point at a field that
    // does not exist in the cache. Reading a cache field must not try to resolve it.
    if (coin()) f.group = group();
    f.formula = maybe_text();
    return f;
  }
  PivotCache cache() {
    PivotCache c;
    c.id = index();
    c.source = source();
    for (std::uint32_t n = below(4); n > 0; --n) c.fields.push_back(cache_field());
    std::vector<Record> records(below(5));
    for (auto& r : records) {
      // Each record gets its own width from 0 to 3, regardless of how many fields the cache has.
      // Records that are too short or too long therefore have to be carried through without being
      // cut or filled up.
      r.resize(below(4));
      for (auto& e : r) e = item();
    }
    c.records = std::move(records);
    c.refresh_on_load = coin();
    c.stale = coin();
    // The kept XML and the ordinary contents are present together here, so neither may displace
    // the other when a cache is written.
    if (coin()) c.raw = raw();
    for (std::uint32_t n = below(3); n > 0; --n) c.calculated_items.push_back(calculated());
    return c;
  }
  AxisField axis_field() {
    AxisField a;
    a.field = index();
    a.sort = sort_order();
    a.subtotals = subtotals();
    a.show_all_items = coin();
    // The two sets are drawn apart, so an item may be both collapsed and hidden, and both sets may
    // be empty. Reading has to keep them independent.
    a.collapsed_items = item_set();
    a.hidden_items = item_set();
    a.layout = static_cast<PivotLayout>(below(3));
    a.subtotal_bottom = coin();
    if (coin()) a.filter = filter();
    a.insert_blank_row = coin();
    return a;
  }
  PivotFields fields() {
    PivotFields f;
    // The four lists are filled without regard to one another, so a field may stand on several
    // axes or twice on one. That has to survive as well, because a layout is stored as given.
    for (std::uint32_t n = below(3); n > 0; --n) f.rows.push_back(axis_field());
    for (std::uint32_t n = below(3); n > 0; --n) f.cols.push_back(axis_field());
    for (std::uint32_t n = below(3); n > 0; --n) f.values.push_back(data_field());
    for (std::uint32_t n = below(3); n > 0; --n) f.filters.push_back(page_field());
    return f;
  }
  PivotTable table() {
    // The order in which arguments in round brackets are evaluated is up to the compiler, so the
    // same draws may land in different members with another compiler. In the braces used elsewhere
    // in this class the order is fixed from left to right.
    PivotTable t(index(), text(), index(), index(), index());
    t.location = rect();
    // The layout goes in through the setter while the other parts are assigned directly, so what
    // is compared after reading is the table as the setter leaves it.
    t.set_fields(fields());
    for (std::uint32_t n = below(3); n > 0; --n) t.field_filters.push_back(page_field());
    t.options = options();
    if (coin()) t.raw = raw();
    return t;
  }

 private:
  // One generator serves all methods, so each draw depends on the ones before it. Adding or
  // removing a draw anywhere changes every later record of a family, and a failure may then move
  // to another round or disappear without its cause being gone.
  std::mt19937 g_;
};

// Writes a random record, reads it back from the text and from a parsed value, and compares both
// with the original; then it writes the copy once more and compares the bytes. The record type has
// to be named by the caller, since it is also the type to read. It returns nothing because a
// failed ASSERT leaves by a bare return, which ends only this family; the families after it still
// run.
template <class T, class Make>
void round_trips(const char* family, Make make) {
  // The seed depends on the length of the family name only. "caches" and "tables", both six
  // letters long, start from the same sequence, and a new name of another length brings other
  // records. The name is thus part of the test data and not just a label for messages.
  Random random(0x5eed + static_cast<std::uint32_t>(std::string_view(family).size()));
  for (int i = 0; i < 400; ++i) {
    const T record = make(random);
    auto written = cj::write(record);
    ASSERT_TRUE(written) << family;
    auto back = cj::read<T>(*written);
    ASSERT_TRUE(back) << family << ": " << back.error().text() << " in " << *written;
    // Compared as a truth value, so a failure shows the written text and does not need a way to
    // print the record type.
    EXPECT_TRUE(*back == record) << family << ": " << *written;
    // The parsed value takes the other way through the reader, the one where tags may be positions
    // and numbers already have a type. It is tested against the same record, so the two ways
    // cannot drift apart unnoticed.
    auto tree = cj::parse(*written);
    ASSERT_TRUE(tree);
    auto buffered = cj::read_value<T>(*tree);
    ASSERT_TRUE(buffered) << family << ": " << buffered.error().text();
    EXPECT_TRUE(*buffered == record) << family << ": " << *written;
    auto again = cj::write(*back);
    ASSERT_TRUE(again);
    // Equality alone would miss some losses: 0.0 and -0.0 compare equal, so a lost sign passes the
    // checks above, but it writes "0.0" where the first text has "-0.0". Equal bytes also show
    // that the order of members and sets is stable.
    EXPECT_EQ(*again, *written) << family;
  }
}

TEST(PivotJson, RandomRecordsRoundTrip) {
  // Items are tested as a list so that neighbours of different kinds follow one another, and the
  // empty list occurs as well.
  round_trips<std::vector<Item>>("items", [](Random& r) {
    std::vector<Item> v(r.below(6));
    for (auto& e : v) e = r.item();
    return v;
  });
  round_trips<CalculatedItem>("calculated items", [](Random& r) { return r.calculated(); });
  round_trips<FieldKind>("field kinds", [](Random& r) { return static_cast<FieldKind>(r.below(4)); });
  // ShowAs and its base items have no family of their own and are covered through data fields;
  // page selections are covered through page fields in the same way.
  round_trips<DataField>("data fields", [](Random& r) { return r.data_field(); });
  round_trips<PageField>("page fields", [](Random& r) { return r.page_field(); });
  round_trips<SortOrder>("sort orders", [](Random& r) { return r.sort_order(); });
  round_trips<Subtotals>("subtotals", [](Random& r) { return r.subtotals(); });
  round_trips<PivotOptions>("options", [](Random& r) { return r.options(); });
  round_trips<PivotLayout>("layouts", [](Random& r) { return static_cast<PivotLayout>(r.below(3)); });
  round_trips<PivotSource>("sources", [](Random& r) { return r.source(); });
  round_trips<FieldGroup>("groupings", [](Random& r) { return r.group(); });
  round_trips<PivotFilter>("filters", [](Random& r) { return r.filter(); });
  round_trips<RawPivotXml>("kept xml", [](Random& r) { return r.raw(); });
  round_trips<PivotRect>("rectangles", [](Random& r) { return r.rect(); });
  // From here on the families are made of the earlier ones: a cache holds cache fields, a table
  // holds a layout of axis, data and page fields. A fault in a small record tends to show up again
  // in these, so the first failing family is the one to look at. Cache fields, caches, axis
  // fields, field layouts and tables have no table of edge cases above, so these rounds are their
  // only check here.
  round_trips<CacheField>("cache fields", [](Random& r) { return r.cache_field(); });
  round_trips<PivotCache>("caches", [](Random& r) { return r.cache(); });
  round_trips<AxisField>("axis fields", [](Random& r) { return r.axis_field(); });
  round_trips<PivotFields>("field layouts", [](Random& r) { return r.fields(); });
  round_trips<PivotTable>("tables", [](Random& r) { return r.table(); });
}

}  // namespace
}  // namespace model_sheet::pivot
