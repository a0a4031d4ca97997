// The JSON forms of the three large pivot records, caches (with their
// fields), tables (with bare field layouts) and axis fields: one table of
// edge cases each, read from text and from a buffered value, with what each
// read writes back or its exact message; equality of what reads alike; and
// records read streamed agreeing with records read from a whole tree.
#include <gtest/gtest.h>

#include <string>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "model_sheet/pivot/mod.h"

namespace model_sheet::pivot {
namespace {

namespace cj = codec::json;
using cj::testing::ModeCase;
using cj::testing::read_as;

// One reader per record type, held as a function pointer so that a case table can mix types and
// each row names the reader it wants. A row then gives the JSON read and either what the record
// writes back or the exact error.
constexpr auto kCache = &read_as<PivotCache>;
constexpr auto kField = &read_as<CacheField>;
constexpr auto kTable = &read_as<PivotTable>;
constexpr auto kFields = &read_as<PivotFields>;
constexpr auto kAxis = &read_as<AxisField>;

// Macros, because the pieces have to be string literals that the compiler joins with the raw
// literals around them. They carry no comma at either end; the text next to them supplies it.
#define SRC R"("source":{"kind":"name","name":"N"})"
#define SRC_OUT R"("source":{"kind":"name","name":"N"})"
#define LOC R"("location":{"r0":0,"c0":0,"r1":0,"c1":0})"
// What a table without options writes: these three members appear at their defaults, while banded
// is left out until it is true.
#define OPTS R"("options":{"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1})"
// An axis field with nothing but its number set, as it is written: sort, subtotals and layout are
// spelled out, the empty lists and false flags left out. The argument must be a string literal, so
// that "0" or "4294967295" joins the text around it.
#define AXIS_OUT(f) R"({"field":)" f R"(,"sort":{"kind":"ascending"},"subtotals":{"kind":"automatic"},"layout":"compact"})"

// Reading accepts members in any order, and writing puts them back in one fixed order. False
// flags, an empty calculatedItems and a null raw vanish on the way out, while id, source, fields
// and records are written even when the lists are empty.
TEST(PivotRecordsJson, Caches) {
  // Null stands for absence only where a member is optional, as with raw; a list or a flag refuses
  // it, even one that may be left out. The id must be whole and fit 32 bits: 4294967295 passes,
  // while 4294967296, -1 and 1.5 fail, the last as a wrong type rather than a wrong value. An
  // item's number is a double, so 1 comes back as 1.0.
  const ModeCase cases[] = {
      // The four members always written, in order; empty lists as [].
      {kCache, R"({"fields":[],)" SRC R"(,"id":1})", R"({"id":1,)" SRC_OUT R"(,"fields":[],"records":[]})", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"refreshOnLoad":false,"stale":true,"raw":null,"calculatedItems":[]})",
       R"({"id":1,)" SRC_OUT R"(,"fields":[],"records":[],"stale":true})", ""},
      {kCache,
       R"({"id":2,)" SRC R"(,"fields":[{"name":"a"}],"records":[[{"t":"number","v":1}],[]],"refreshOnLoad":true,)"
       R"("raw":{"reason":"r","xml":"x"},"calculatedItems":[{"field":0,"item":1,"formula":"a"}]})",
       R"({"id":2,)" SRC_OUT R"(,"fields":[{"name":"a","sharedItems":[],"kind":"text"}],)"
       R"("records":[[{"t":"number","v":1.0}],[]],"refreshOnLoad":true,"raw":{"reason":"r","xml":"x"},)"
       R"("calculatedItems":[{"field":0,"item":1,"formula":"a"}]})",
       ""},
      // Unknown members of any shape are stepped over and not written back.
      {kCache, R"({"id":1,"note":{"a":[1,{"b":null}]},)" SRC R"(,"fields":[],"x":[[[]]]})",
       R"({"id":1,)" SRC_OUT R"(,"fields":[],"records":[]})", ""},
      {kCache, R"({})", "error: missing field `id`", ""},
      {kCache, R"({"id":1,"fields":[]})", "error: missing field `source`", ""},
      {kCache, R"({"id":1,)" SRC R"(})", "error: missing field `fields`", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"fields":[]})", "error: duplicate field `fields`", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"records":null})", "error: invalid type: null, expected a sequence",
       ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":null})", "error: invalid type: null, expected a sequence", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"calculatedItems":null})",
       "error: invalid type: null, expected a sequence", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"stale":null})", "error: invalid type: null, expected a boolean", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"records":[[{"t":"bool","v":0}]]})",
       "error: invalid type: integer `0`, expected a boolean", ""},
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"records":[null]})", "error: invalid type: null, expected a sequence",
       ""},
      {kCache, R"({"id":4294967295,)" SRC R"(,"fields":[]})", R"({"id":4294967295,)" SRC_OUT R"(,"fields":[],"records":[]})",
       ""},
      {kCache, R"({"id":4294967296,)" SRC R"(,"fields":[]})", "error: invalid value: integer `4294967296`, expected u32",
       ""},
      {kCache, R"({"id":-1,)" SRC R"(,"fields":[]})", "error: invalid value: integer `-1`, expected u32", ""},
      {kCache, R"({"id":1.5,)" SRC R"(,"fields":[]})", "error: invalid type: floating point `1.5`, expected u32", ""},
      {kCache, R"({"id":1,"source":{"name":"T","kind":"table"},"fields":[]})",
       R"({"id":1,"source":{"kind":"table","name":"T"},"fields":[],"records":[]})", ""},
      {kCache, R"({"id":1,"source":{"kind":"table","table":"T"},"fields":[]})", "error: missing field `name`", ""},
      // A record longer or shorter than the field list reads unchanged.
      {kCache, R"({"id":1,)" SRC R"(,"fields":[],"records":[[{"t":"blank"},{"t":"text","v":"x"}]]})",
       R"({"id":1,)" SRC_OUT R"(,"fields":[],"records":[[{"t":"blank"},{"t":"text","v":"x"}]]})", ""},
      {kCache, R"([1,{"kind":"name","name":"N"},[]])", R"({"id":1,)" SRC_OUT R"(,"fields":[],"records":[]})", ""},
      {kCache, R"([1,{"kind":"name","name":"N"}])", "error: invalid length 2, expected struct PivotCache with 8 elements",
       ""},
      {kCache, R"([1,{"kind":"name","name":"N"},[],[],false,false,null,[],0])",
       "error: invalid length 9, expected 8 elements in sequence", ""},
      {kCache, R"("cache")", "error: invalid type: string \"cache\", expected struct PivotCache", ""},
      {kCache, R"(null)", "error: invalid type: null, expected struct PivotCache", ""},

      {kField, R"({"name":"Region"})", R"({"name":"Region","sharedItems":[],"kind":"text"})", ""},
      {kField,
       R"({"formula":"a*2","group":null,"numberFormat":"","containsBlank":true,"kind":"date",)"
       R"("sharedItems":[{"t":"blank"}],"name":"D"})",
       R"({"name":"D","sharedItems":[{"t":"blank"}],"kind":"date","containsBlank":true,"numberFormat":"",)"
       R"("formula":"a*2"})",
       ""},
      {kField, R"({"name":"a","numberFormat":null,"group":null,"formula":null})",
       R"({"name":"a","sharedItems":[],"kind":"text"})", ""},
      {kField, R"({"name":"a","group":{"base":0,"kind":"items","map":[1]}})",
       R"({"name":"a","sharedItems":[],"kind":"text","group":{"base":0,"kind":"items","map":[1]}})", ""},
      {kField, R"({"name":"a","kind":"Number"})",
       "error: unknown variant `Number`, expected one of `number`, `text`, `date`, `mixed`", ""},
      {kField, R"({"name":"a","kind":{"date":null}})", R"({"name":"a","sharedItems":[],"kind":"date"})", ""},
      {kField, R"({"name":"a","sharedItems":null})", "error: invalid type: null, expected a sequence", ""},
      {kField, R"({"name":null})", "error: invalid type: null, expected a string", ""},
      {kField, R"({"sharedItems":[]})", "error: missing field `name`", ""},
      {kField, R"({"name":"a","name":"a"})", "error: duplicate field `name`", ""},
      {kField, R"(["a",[{"t":"number","v":2}],"number"])",
       R"({"name":"a","sharedItems":[{"t":"number","v":2.0}],"kind":"number"})", ""},
      {kField, R"([])", "error: invalid length 0, expected struct CacheField with 7 elements", ""},
      {kField, R"(["a",[],"text",false,null,null,null,1])", "error: invalid length 8, expected 7 elements in sequence",
       ""},
      {kField, R"(1)", "error: invalid type: integer `1`, expected struct CacheField", ""},
  };
  // Each case runs twice, from text and from a buffered value. A list may stand for the object,
  // its elements taken in member order: three suffice for a cache, since id, source and fields are
  // required, and eight are the most. A field takes up to seven.
  cj::testing::expect_both_modes(cases);

  // Read with only the three required members: the defaults, equal again
  // after a write and a read.
  auto bare = cj::read<PivotCache>(R"({"id":3,)" SRC R"(,"fields":[{"name":"x"}]})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->records->empty() && bare->calculated_items.empty() && !bare->raw && !bare->stale &&
              !bare->refresh_on_load);
  // The field object gave only a name, so its other members must equal those the constructor sets.
  EXPECT_EQ(bare->fields[0], CacheField("x"));
  auto again = cj::read<PivotCache>(*cj::write(*bare));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bare);
}

TEST(PivotRecordsJson, Tables) {
  // The least a table writes. The four axis lists stay as empty lists and the options at their
  // defaults, but fieldFilters and raw disappear when empty; several inputs below, the list form
  // included, must all come out as this.
  const std::string empty_out =
      R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"rows":[],"cols":[],"filters":[],"values":[],)" OPTS "}";
  // A field filter read with only its field number is written with selected spelled out as all,
  // and its place is before options.
  const std::string one_filter_out = R"({"id":1,"name":"P","cacheId":2,)" LOC
      R"(,"rows":[],"cols":[],"filters":[],"values":[],"fieldFilters":[{"field":3,"selected":{"kind":"all"}}],)" OPTS
      "}";
  // A table requires id, name, cacheId and location, so its list form takes four to eleven
  // elements; options may be left out but not be null. PivotFields requires nothing, and its order
  // differs: values come before filters there, after them in a table. A list holding just one
  // inner list therefore fills rows alone.
  const ModeCase cases[] = {
      {kTable, R"({"location":{"r0":0,"c0":0,"r1":0,"c1":0},"cacheId":2,"name":"P","id":1})", empty_out, ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"fieldFilters":[],"raw":null,"comment":{"a":[[]]}})",
       empty_out, ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"fieldFilters":[{"field":3}]})", one_filter_out, ""},
      {kTable,
       R"({"id":1,"name":"P","cacheId":2,)" LOC
       R"(,"rows":[{"field":0}],"cols":[{"field":1,"layout":"tabular"}],"filters":[{"field":2}],)"
       R"("values":[{"field":3,"func":"max"}],"options":{"banded":true},"raw":{"reason":"r","xml":"<x/>"}})",
       R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"rows":[)" AXIS_OUT("0")
       R"(],"cols":[{"field":1,"sort":{"kind":"ascending"},"subtotals":{"kind":"automatic"},"layout":"tabular"}],)"
       R"("filters":[{"field":2,"selected":{"kind":"all"}}],"values":[{"field":3,"func":"max","showAs":{"kind":"normal"}}],)"
       R"("options":{"banded":true,"style":"PivotStyleLight16","valuesIn":"columns","compactRowsIndent":1},)"
       R"("raw":{"reason":"r","xml":"<x/>"}})",
       ""},
      {kTable, R"({})", "error: missing field `id`", ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2})", "error: missing field `location`", ""},
      {kTable, R"({"id":1,"cacheId":2,)" LOC "}", "error: missing field `name`", ""},
      {kTable, R"({"id":1,"name":"P","name":"P","cacheId":2,)" LOC "}", "error: duplicate field `name`", ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"rows":null})",
       "error: invalid type: null, expected a sequence", ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"fieldFilters":null})",
       "error: invalid type: null, expected a sequence", ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"options":null})",
       "error: invalid type: null, expected struct PivotOptions", ""},
      {kTable, R"({"id":4294967295,"name":"P","cacheId":4294967295,)" LOC "}",
       R"({"id":4294967295,"name":"P","cacheId":4294967295,)" LOC
       R"(,"rows":[],"cols":[],"filters":[],"values":[],)" OPTS "}",
       ""},
      {kTable, R"({"id":4294967296,"name":"P","cacheId":2,)" LOC "}",
       "error: invalid value: integer `4294967296`, expected u32", ""},
      {kTable, R"({"id":1,"name":"P","cacheId":-1,)" LOC "}", "error: invalid value: integer `-1`, expected u32", ""},
      {kTable, R"({"id":1.5,"name":"P","cacheId":2,)" LOC "}",
       "error: invalid type: floating point `1.5`, expected u32", ""},
      {kTable, R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"rows":[{"field":0,"hiddenItems":null}]})",
       "error: invalid type: null, expected a sequence", ""},
      {kTable, R"([1,"P",2,{"r0":0,"c0":0,"r1":0,"c1":0}])", empty_out, ""},
      {kTable, R"([1,"P",2])", "error: invalid length 3, expected struct PivotTable with 11 elements", ""},
      {kTable, R"([1,"P",2,{"r0":0,"c0":0,"r1":0,"c1":0},[],[],[],[],[],{},null,0])",
       "error: invalid length 12, expected 11 elements in sequence", ""},
      {kTable, R"(true)", "error: invalid type: boolean `true`, expected struct PivotTable", ""},

      {kFields, R"({})", R"({"rows":[],"cols":[],"values":[],"filters":[]})", ""},
      {kFields, R"({"filters":[{"field":1}],"values":[{"field":0}],"x":1})",
       R"({"rows":[],"cols":[],"values":[{"field":0,"func":"sum","showAs":{"kind":"normal"}}],)"
       R"("filters":[{"field":1,"selected":{"kind":"all"}}]})",
       ""},
      {kFields, R"({"rows":[],"rows":[]})", "error: duplicate field `rows`", ""},
      {kFields, R"({"cols":null})", "error: invalid type: null, expected a sequence", ""},
      {kFields, R"([[{"field":4}]])", R"({"rows":[)" AXIS_OUT("4") R"(],"cols":[],"values":[],"filters":[]})", ""},
      {kFields, R"([[],[],[],[],[]])", "error: invalid length 5, expected 4 elements in sequence", ""},
      {kFields, R"("fields")", "error: invalid type: string \"fields\", expected struct PivotFields", ""},
  };
  // The errors of nested records come through unchanged: a null hiddenItems inside a row field
  // reports the same text as a null list of the table itself.
  cj::testing::expect_both_modes(cases);

  // No "fieldFilters" and an empty one are one record; "raw": null is none.
  auto without = cj::read<PivotTable>(R"({"id":1,"name":"P","cacheId":2,)" LOC "}");
  auto empty = cj::read<PivotTable>(R"({"id":1,"name":"P","cacheId":2,)" LOC R"(,"fieldFilters":[],"raw":null})");
  ASSERT_TRUE(without && empty);
  EXPECT_EQ(*without, *empty);
  EXPECT_EQ(without->options, PivotOptions::defaults());
  // The third constructor argument is the cache id, and the two zeros give the location, both
  // corners at row 0, column 0.
  EXPECT_EQ(*without, PivotTable(1, "P", 2, 0, 0));
}

TEST(PivotRecordsJson, AxisFields) {
  // Every member away from its default, in the order written. Two lists differ in kind:
  // collapsedItems is a set, so 5, 2, 5 comes back as 2, 5, while the manual order is a sequence
  // and keeps 3, 3, 1 with its repeat. The filter gains bottom and by, which the input leaves out,
  // and its count of 3 returns as 3.0.
  const char* full_out =
      R"({"field":7,"sort":{"kind":"manual","order":[3,3,1]},"subtotals":{"kind":"custom","functions":["sum","max"]},)"
      R"("showAllItems":true,"collapsedItems":[2,5],"hiddenItems":[0],"layout":"outline","subtotalBottom":true,)"
      R"("filter":{"kind":"top","data":0,"bottom":false,"count":3.0,"by":"items"},"insertBlankRow":true})";
  // The kind member picks the form of sort, subtotals and filter. What that form needs must be
  // there, as order for manual or functions for custom, though an empty functions list will do. A
  // member of another form, such as order beside ascending, is ignored and not written back. Names
  // match by case, and sort as a bare string is refused.
  const ModeCase cases[] = {
      {kAxis, R"({"field":0})", AXIS_OUT("0"), ""},
      {kAxis,
       R"({"insertBlankRow":true,"filter":{"kind":"top","data":0,"count":3},"subtotalBottom":true,"layout":"outline",)"
       R"("hiddenItems":[0],"collapsedItems":[5,2,5],"showAllItems":true,)"
       R"("subtotals":{"functions":["sum","max"],"kind":"custom"},"sort":{"order":[3,3,1],"kind":"manual"},"field":7})",
       full_out, ""},
      {kAxis, R"({"field":0,"hiddenItems":[],"showAllItems":false,"filter":null,"insertBlankRow":false})",
       AXIS_OUT("0"), ""},
      {kAxis, R"({"field":0,"hiddenItems":null})", "error: invalid type: null, expected a sequence", ""},
      {kAxis, R"({"field":0,"collapsedItems":[1,-1]})", "error: invalid value: integer `-1`, expected u32", ""},
      {kAxis, R"({"field":0,"showAllItems":null})", "error: invalid type: null, expected a boolean", ""},
      {kAxis, R"({"field":0,"showAllItems":1})", "error: invalid type: integer `1`, expected a boolean", ""},
      {kAxis, R"({})", "error: missing field `field`", ""},
      {kAxis, R"({"field":0,"sort":{"kind":"ascending"},"sort":{"kind":"ascending"}})",
       "error: duplicate field `sort`", ""},
      {kAxis, R"({"field":4294967295})", AXIS_OUT("4294967295"), ""},
      {kAxis, R"({"field":-1})", "error: invalid value: integer `-1`, expected u32", ""},
      {kAxis, R"({"field":4294967296})", "error: invalid value: integer `4294967296`, expected u32", ""},
      {kAxis, R"({"field":2.5})", "error: invalid type: floating point `2.5`, expected u32", ""},
      {kAxis, R"({"field":0,"sort":{"kind":"byValue","data":1}})",
       R"({"field":0,"sort":{"kind":"byValue","data":1,"descending":false},"subtotals":{"kind":"automatic"},)"
       R"("layout":"compact"})",
       ""},
      {kAxis, R"({"field":0,"sort":{"kind":"manual"}})", "error: missing field `order`", ""},
      {kAxis, R"({"field":0,"subtotals":{"kind":"custom"}})", "error: missing field `functions`", ""},
      {kAxis, R"({"field":0,"subtotals":{"kind":"custom","functions":[]}})",
       R"({"field":0,"sort":{"kind":"ascending"},"subtotals":{"kind":"custom","functions":[]},"layout":"compact"})",
       ""},
      {kAxis, R"({"field":0,"sort":{"kind":"ascending","order":[1]}})", AXIS_OUT("0"), ""},
      {kAxis, R"({"field":0,"sort":{"kind":"Ascending"}})",
       "error: unknown variant `Ascending`, expected one of `ascending`, `descending`, `manual`, `byValue`", ""},
      {kAxis, R"({"field":0,"sort":"ascending"})",
       "error: invalid type: string \"ascending\", expected internally tagged enum SortOrder", ""},
      {kAxis, R"({"field":0,"layout":"Compact"})",
       "error: unknown variant `Compact`, expected one of `compact`, `outline`, `tabular`", ""},
      {kAxis, R"({"field":0,"filter":{"kind":"value","op":"equal","data":0,"value":1e400}})",
       "error: number out of range", "parse error: number out of range"},
      {kAxis, R"([5])", AXIS_OUT("5"), ""},
      {kAxis, R"([5,{"kind":"descending"},{"kind":"none"},true])",
       R"({"field":5,"sort":{"kind":"descending"},"subtotals":{"kind":"none"},"showAllItems":true,"layout":"compact"})",
       ""},
      {kAxis, R"([])", "error: invalid length 0, expected struct AxisField with 10 elements", ""},
      {kAxis, R"([0,{"kind":"ascending"},{"kind":"automatic"},false,[],[],"compact",false,null,false,1])",
       "error: invalid length 11, expected 10 elements in sequence", ""},
      {kAxis, R"(0)", "error: invalid type: integer `0`, expected struct AxisField", ""},
  };
  // The last string of a case is empty when both readings end alike. It is filled for 1e400 only,
  // a number too large for a double, where the two readings word the error differently. The list
  // form needs the field number alone and takes at most ten elements: [5] reads as a field with
  // defaults, while [] and a list of eleven fail.
  cj::testing::expect_both_modes(cases);

  // Sets read in any order are equal.
  auto a = cj::read<AxisField>(R"({"field":1,"hiddenItems":[3,1,2]})");
  // The repeated 1 is dropped as well, leaving 1, 2, 3 on both sides.
  auto b = cj::read<AxisField>(R"({"field":1,"hiddenItems":[2,3,1,1]})");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
}

// A list of caches read element by element, as a snapshot holds them.
struct Holder {
  std::vector<PivotCache> caches;
  static constexpr auto json = cj::members("Holder", cj::defaulted("caches", &Holder::caches).streamed());
};

// A cache read as part of a list element by element (as the snapshot reads
// it) equals the one read from a whole tree, and fails alike.
TEST(PivotRecordsJson, StreamedRecordsAgreeWithWholeReads) {
  // Records of 2, 0 and 1 items stand against two fields, and a second cache has only empty lists,
  // so the streamed reader must keep uneven records apart and find where one cache ends and the
  // next begins.
  const std::string caches = R"([{"id":1,)" SRC R"(,"fields":[{"name":"a"},{"name":"b"}],)"
                             R"("records":[[{"t":"number","v":1},{"t":"text","v":"x"}],[],[{"t":"bool","v":true}]]},)"
                             R"({"id":2,)" SRC R"(,"fields":[],"records":[]}])";
  auto streamed = cj::read<Holder>(R"({"caches":)" + caches + "}");
  // The vector is read directly, with no streamed member in between, and serves as the reference.
  auto whole = cj::read<std::vector<PivotCache>>(caches);
  ASSERT_TRUE(streamed && whole);
  EXPECT_EQ(streamed->caches, *whole);
  ASSERT_EQ(whole->size(), 2u);
  EXPECT_EQ((*whole)[0].records->size(), 3u);

  // The unknown tag sits in the second record, after one that reads well, so the error has to come
  // out through the records, the cache and the streamed list.
  const std::string bad = R"({"caches":[{"id":1,)" SRC R"(,"fields":[],"records":[[],[{"t":"nope"}]]}]})";
  auto failed = cj::read<Holder>(bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message,
            "unknown variant `nope`, expected one of `blank`, `number`, `text`, `bool`, `error`");
}

// Records read as a streamed list (a tree per record, parsed over the last
// one's storage) give what a tree of the whole list gives, and fail with
// the same text at the same place: every item form and fault of a record
// list, blanks and line breaks between tokens included.
struct RecordList {
  // Here the list of records itself is the streamed member, so the unit read at a time is one
  // record, not a whole cache.
  std::vector<Record> records;
  static constexpr auto json = cj::members("RecordList", cj::required("records", &RecordList::records).streamed());
};

TEST(PivotRecordsJson, StreamedRecordListsAgreeWithWholeTrees) {
  // The rows state no expected result: the whole read decides, and the streamed one has to follow
  // it in both success and failure. A new row therefore needs no outcome worked out. Some put v
  // before t, so the value is met before the tag that says how to read it; others place the fault
  // in a later item or record, after earlier ones have been taken in.
  const char* cases[] = {
      R"([])",
      R"([[]])",
      R"([[],[{"t":"blank"}],[{"t":"number","v":1.5},{"t":"text","v":"x"},{"t":"bool","v":false}]])",
      R"([[{"t":"error","v":"#N/A"},{"t":"text","v":""},{"t":"number","v":-0}]])",
      "[ [ {\"t\" : \"text\" ,\n \"v\":\"a\"} ,\n{\"t\":\"blank\"} ] ,\n[ ] ]",
      R"([[{"v":"late","t":"text"},{"x":1,"t":"number","v":2,"y":[1,{"z":null}]}]])",
      R"([[{"t":"blank","v":null},{"blank":null},{"t":{"text":null},"v":"m"}]])",
      R"([[["text","array form"],["blank"],{"t":"number","v":3}]])",
      R"([[{"t":"te\u0078t","v":"esc"},{"\u0074":"number","\u0076":4}]])",
      R"([[{"t":"text","v":"a"}],{"t":"text"}])",
      R"([[{"t":"text","v":"a"}],3])",
      R"([[{"t":"nope"}]])",
      R"([[{"t":"text","v":1}]])",
      R"([[{"v":1,"t":"text"}]])",
      R"([[{"v":"a"}]])",
      R"([[{"t":"text"}]])",
      R"([[{"t":"text","t":"text","v":"a"}]])",
      R"([[{"t":"text","v":"a","v":"b"}]])",
      R"([[{"t":"blank","v":5}]])",
      R"([[{"t":"bool","v":"yes"}],[{"t":"text","v":"after"}]])",
      R"([[{"t":"text","v":"a"},7,{"t":"text","v":"b"}]])",
      R"([[{"t":"number","v":1e400}]])",
      R"([[{}]])",
      R"([[{"t":null}]])",
      R"([[{"t":"number","v":1},{"t":"text","v":"a"}],[{"t":"number"}]])",
      // A content that fails after its tag, then a duplicate member: the
      // duplicate is what a tree reports.
      R"([[{"t":"text","v":1,"t":"text"}]])",
      R"([[{"t":"text","v":1,"v":"a"}]])",
      R"([[{"t":"blank","v":5,"x":0,"t":"nope"}]])",
      R"([[{"t":"text","v":1,"x":[{"t":2}]}],[{"t":"nope"}]])",
      // A fault of the text after an item that fails to read.
      R"([[{"t":"text","v":1},{"t":]])",
  };
  for (const char* records : cases) {
    // The opening before the records is 11 characters long, and the other text begins with 11
    // blanks, so a fault falls at the same column in both. A longer member name would need as many
    // more blanks.
    auto streamed = cj::read<RecordList>(std::string(R"({"records":)") + records + "}");
    // The same list under a member read as a tree, at the same offsets.
    auto whole = cj::read<std::vector<Record>>(std::string(R"(           )") + records);
    // Settled first, because the branch below tests streamed alone and then opens the same side of
    // both results: whole must hold a value or an error to match.
    ASSERT_EQ(streamed.has_value(), whole.has_value()) << records;
    if (streamed) {
      EXPECT_EQ(streamed->records, *whole) << records;
    } else {
      // The text includes the place of the error, so this comparison holds only while the offsets
      // are lined up; the bare message compared in the test above does not depend on them.
      EXPECT_EQ(streamed.error().text(), whole.error().text()) << records;
    }
  }
}

}  // namespace
}  // namespace model_sheet::pivot
