// Chart data values and references: the edge cases of their JSON forms read
// straight from text and from a buffered value, equality, from_elem, the
// non-finite repair and a write-read property over random references.
#include "core_model/chart/data_ref.h"

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "codec/json.h"
#include "codec/json/testing.h"
#include "random_records.h"

namespace core_model::chart {
namespace {

namespace cj = codec::json;
using cj::testing::expect_both_modes;
using cj::testing::ModeCase;
using cj::testing::read_as;
using cj::testing::Runner;

// Reads a lone value, for the cases where the outcome must not depend on a surrounding list or
// reference.
constexpr Runner kValue = read_as<ChartValue>;
constexpr Runner kValues = read_as<std::vector<ChartValue>>;
constexpr Runner kRef = read_as<DataRef>;

// The same message is expected for a bad value on its own and for one inside a literal's list, so
// the text is kept in one place.
#define UNTAGGED "error: data did not match any variant of untagged enum ChartValue"

// Numbers are held as doubles, so 3 is written back as 3.0. The last column is filled where the
// modes differ: 1e400 is too large for a double, and in buffered mode it already fails while the
// text is parsed into the buffer. Lengths in the array form do not count the tag, which is why
// ["ref"] is reported as length 0. Tag index 1 names literal, and 2 is past the end.
const ModeCase kCases[] = {
    // Values: the JSON kind alone tells the variant; digits in a string stay text.
    {kValues, R"([1,"a",null,"12",-0.5,1e300])", R"([1.0,"a",null,"12",-0.5,1e300])", ""},
    {kValue, "3", "3.0", ""},
    {kValue, "true", UNTAGGED, ""},
    {kValue, "[1]", UNTAGGED, ""},
    {kValue, R"({"number":1})", UNTAGGED, ""},
    {kValue, "1e400", "error: number out of range", "parse error: number out of range"},
    // A reference: "type" anywhere, written first; "cache" absent, null or [].
    {kRef, R"({"formula":"Sheet1!$B$2:$B$7","type":"ref"})", R"({"type":"ref","formula":"Sheet1!$B$2:$B$7"})", ""},
    {kRef, R"({"type":"ref","formula":"S!A1","cache":null})", R"({"type":"ref","formula":"S!A1"})", ""},
    {kRef, R"({"type":"ref","formula":"S!A1","cache":[]})", R"({"type":"ref","formula":"S!A1","cache":[]})", ""},
    {kRef, R"({"type":"ref","formula":"S!A1","cache":[2,"x",null],"other":{"a":[1]}})",
     R"({"type":"ref","formula":"S!A1","cache":[2.0,"x",null]})", ""},
    {kRef, R"({"type":"ref"})", "error: missing field `formula`", ""},
    {kRef, R"({"type":"ref","formula":5})", "error: invalid type: integer `5`, expected a string", ""},
    {kRef, R"({"type":"ref","formula":"A1","cache":{}})", "error: invalid type: map, expected a sequence", ""},
    {kRef, R"({"type":"ref","formula":"A1","formula":"B1"})", "error: duplicate field `formula`", ""},
    {kRef, R"({"type":"literal","values":[]})", R"({"type":"literal","values":[]})", ""},
    {kRef, R"({"type":"literal"})", "error: missing field `values`", ""},
    {kRef, R"({"type":"literal","values":null})", "error: invalid type: null, expected a sequence", ""},
    {kRef, R"({"type":"literal","values":[1,true,3]})", UNTAGGED, ""},
    // The tag: required, once, a string naming a variant exactly; an index
    // only from a buffered value.
    {kRef, R"({"formula":"A1"})", "error: missing field `type`", ""},
    {kRef, R"({"type":"ref","type":"ref","formula":"A1"})", "error: duplicate field `type`", ""},
    {kRef, R"({"type":"Ref","formula":"A1"})", "error: unknown variant `Ref`, expected `ref` or `literal`", ""},
    {kRef, R"({"type":1,"values":[7]})", "error: invalid type: integer `1`, expected variant identifier",
     R"({"type":"literal","values":[7.0]})"},
    {kRef, R"({"type":2,"values":[7]})", "error: invalid type: integer `2`, expected variant identifier",
     "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
    {kRef, "null", "error: invalid type: null, expected internally tagged enum DataRef", ""},
    {kRef, R"("ref")", R"(error: invalid type: string "ref", expected internally tagged enum DataRef)", ""},
    // Array forms and their length messages.
    {kRef, R"(["ref","S!A1"])", R"({"type":"ref","formula":"S!A1"})", ""},
    {kRef, R"(["ref","S!A1",[1]])", R"({"type":"ref","formula":"S!A1","cache":[1.0]})", ""},
    {kRef, R"(["ref"])", "error: invalid length 0, expected struct variant DataRef::Ref with 3 elements", ""},
    {kRef, R"(["literal"])", "error: invalid length 0, expected struct variant DataRef::Literal with 1 element", ""},
    // Categories in levels: their outer levels by position too.
    {kRef, R"(["ref","A1",["a"],[["G"]]])", R"({"type":"ref","formula":"A1","cache":["a"],"outerLevels":[["G"]]})", ""},
    {kRef, R"(["ref","A1",null,4])", "error: invalid type: integer `4`, expected a sequence", ""},
    {kRef, R"(["ref","A1",null,[],4])", "error: invalid length 4, expected 3 elements in sequence", ""},
};

TEST(DataRefJson, EdgeCasesInBothModes) { expect_both_modes(kCases); }

TEST(DataRefJson, ErrorsFromTextCarryPositions) {
  auto r = cj::read<DataRef>(R"({"type":"literal","values":[1,true]})");
  ASSERT_FALSE(r);
  // Column 36 is the closing brace of the object, while the offending true stands at columns 31 to
  // 34. The table's messages carry no position, so this is checked apart.
  EXPECT_EQ(r.error().text(), "data did not match any variant of untagged enum ChartValue at line 1 column 36");
}

TEST(ChartValue, EqualityFollowsDoubles) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero and negative zero are equal as doubles although they are written differently. The Number
  // struct is filled in directly here because ChartValue::number turns a NaN into a blank, and the
  // next check needs a real one.
  EXPECT_EQ(ChartValue{ChartValue::Number{0.0}}, ChartValue{ChartValue::Number{-0.0}});
  const DataRef with_nan = DataRef::literal({ChartValue{ChartValue::Number{nan}}});
  // One NaN among the values is enough to make a reference unequal to itself, so unrepaired data
  // cannot be tested for equality.
  EXPECT_NE(with_nan, with_nan);
  EXPECT_NE(ChartValue::text("1"), ChartValue{ChartValue::Number{1.0}});
  // A reference without a cache and one with an empty cache are different states, just as the JSON
  // form keeps an absent cache apart from [].
  EXPECT_NE(DataRef::ref("A1"), DataRef::ref("A1", std::vector<ChartValue>{}));
  // Both hold an empty list, so the variant itself has to take part in the comparison.
  EXPECT_NE(DataRef::ref("A1", std::vector<ChartValue>{}), DataRef::literal({}));
  EXPECT_EQ(DataRef::ref("A1", std::vector{ChartValue::blank()}), DataRef::ref("A1", std::vector{ChartValue::blank()}));
}

TEST(ChartValue, FromElemAndBuilders) {
  // A count of zero gives an empty list, not a list with one element.
  EXPECT_TRUE(ChartValue::from_elem(ChartValue::blank(), 0).empty());
  const auto three = ChartValue::from_elem(ChartValue::text("x"), 3);
  ASSERT_EQ(three.size(), 3u);
  for (const ChartValue& v : three) EXPECT_EQ(v, ChartValue::text("x"));
  // A number from outside that is not finite is a blank.
  EXPECT_TRUE(ChartValue::number(std::numeric_limits<double>::infinity()).is_blank());
  EXPECT_TRUE(ChartValue::number(std::nan("")).is_blank());
  // as_number hands out a pointer, so it is checked for null before the next line dereferences it.
  ASSERT_NE(ChartValue::number(2.5).as_number(), nullptr);
  EXPECT_EQ(*ChartValue::number(2.5).as_number(), 2.5);
}

TEST(ChartValue, NonFiniteRepairAndWriting) {
  const double inf = std::numeric_limits<double>::infinity();
  // Built past the checking builder so that a NaN and an infinity really reach the writer and the
  // repair.
  DataRef ref = DataRef::literal({ChartValue{ChartValue::Number{1.0}}, ChartValue{ChartValue::Number{std::nan("")}},
                                  ChartValue{ChartValue::Number{-inf}}, ChartValue::text("t")});
  // Should one reach the writer it is written null, which reads back blank.
  EXPECT_EQ(*cj::write(ref), R"({"type":"literal","values":[1.0,null,null,"t"]})");
  // The repair changes the reference in place. Bad numbers become blanks and are not removed, so
  // the list keeps its four entries and their positions.
  repair_non_finite(ref);
  EXPECT_EQ(ref, DataRef::literal({ChartValue::number(1.0), ChartValue::blank(), ChartValue::blank(),
                                   ChartValue::text("t")}));
  // This would fail if a NaN were left, since a NaN is unequal to itself.
  EXPECT_EQ(ref, ref);
  DataRef cached = DataRef::ref("A1", std::vector{ChartValue{ChartValue::Number{inf}}});
  // The repair has to reach the cache of a reference as well as the values of a literal.
  repair_non_finite(cached);
  EXPECT_EQ(cached, DataRef::ref("A1", std::vector{ChartValue::blank()}));
}

TEST(DataRef, BreakingAReferenceKeepsItsLastValues) {
  // Cells that still resolve give the cache; otherwise the old cache stays.
  DataRef resolved = DataRef::ref("Gone!$A$1:$A$2", std::vector{ChartValue::number(1)});
  // The fresh values replace the cached 1, and the NaN among them is stored as a blank, so
  // breaking a reference cannot bring a non-finite number into the record.
  resolved.break_reference(std::vector{ChartValue::number(5), ChartValue{ChartValue::Number{std::nan("")}}});
  EXPECT_EQ(resolved, DataRef::ref("#REF!", std::vector{ChartValue::number(5), ChartValue::blank()}));
  DataRef unresolved = DataRef::ref("Gone!$A$1", std::vector{ChartValue::text("old")});
  unresolved.break_reference(std::nullopt);
  EXPECT_EQ(unresolved, DataRef::ref("#REF!", std::vector{ChartValue::text("old")}));
  DataRef never_cached = DataRef::ref("Gone!$A$1");
  never_cached.break_reference(std::nullopt);
  // With neither fresh values nor an old cache, the cache stays absent; an empty one would compare
  // unequal.
  EXPECT_EQ(never_cached, DataRef::ref("#REF!"));
  DataRef literal = DataRef::literal({ChartValue::number(2)});
  // A literal has no formula to break, so the values passed in are ignored and its own 2 stays.
  literal.break_reference(std::vector{ChartValue::number(3)});
  EXPECT_EQ(literal, DataRef::literal({ChartValue::number(2)}));
}

TEST(DataRef, DiagnosticText) {
  EXPECT_EQ(debug_text(DataRef::ref("S!A1", std::vector{ChartValue::number(1), ChartValue::text("a")})),
            R"(DataRef::Ref { formula: "S!A1", cache: Some([Number(1.0), Text("a")]) })");
  EXPECT_EQ(debug_text(DataRef::literal({ChartValue::blank()})), "DataRef::Literal { values: [Blank] }");
}

// The sparse list against the dense list it stands for: random builds and
// edits give the same entries, walk, JSON and equality as a plain vector
// given the same steps.
TEST(ChartValues, BehavesAsItsDenseList) {
  // Two generators: this one makes the values and the one below chooses the steps. It is made
  // without the poison flag, because a NaN would make the equality checks fail even for correct
  // lists.
  testing::RandomRecords gen(91);
  std::mt19937 g(5);
  // Takes a remainder, so the result lies in 0 to n - 1 and n must not be 0.
  auto below = [&](std::size_t n) { return static_cast<std::size_t>(g() % n); };
  for (int round = 0; round < 300; ++round) {
    std::vector<ChartValue> dense = gen.values();
    ChartValues sparse = dense;
    if (below(2) == 0) {
      // From points in any order, repeats and out-of-range indexes included.
      const std::size_t size = below(12);
      std::vector<ChartValues::Point> pts;
      // Starts the plain list over at the new length with blanks, which is what an index without a
      // point must read as.
      dense.assign(size, ChartValue::blank());
      for (std::size_t n = below(10); n > 0; --n) {
        // Indexes run from 0 to 15 while the length is at most 11, so some points fall outside the
        // list.
        ChartValues::Point p{below(16), gen.value()};
        // Applies the point rules by hand: a repeated index overwrites the earlier value and one
        // past the end is dropped. The copy has to be taken before the point is moved into the
        // list.
        if (p.index < size) dense[p.index] = p.value;
        pts.push_back(std::move(p));
      }
      sparse = ChartValues::from_points(size, std::move(pts));
    }
    for (std::size_t step = below(8); step > 0; --step) {
      switch (below(3)) {
        case 0: {
          ChartValue v = gen.value();
          // The plain list copies the value first, since the sparse list then takes it by move.
          dense.push_back(v);
          sparse.push_back(std::move(v));
          break;
        }
        case 1: {
          const std::size_t n = below(10);
          // Growing adds default values here and must add blanks in the sparse list; the two agree
          // because a default ChartValue is blank. Shrinking must also discard the points past the
          // new end, or a later growth would bring them back.
          dense.resize(n);
          sparse.resize(n);
          break;
        }
        default:
          // An empty list has no entry to replace, and below(0) would divide by zero.
          if (!dense.empty()) {
            const std::size_t k = below(dense.size());
            ChartValue v = gen.value();
            dense[k] = v;
            // Setting a blank over a value has to remove its point, not store a blank one; the
            // check on points() further down depends on this.
            sparse.set(k, std::move(v));
          }
      }
    }
    ASSERT_EQ(sparse.size(), dense.size());
    EXPECT_EQ(sparse.dense(), dense);
    // Walking the list must yield the blanks between points too, so the walk is as long as the
    // plain list.
    EXPECT_EQ(std::vector<ChartValue>(sparse.begin(), sparse.end()), dense);
    for (std::size_t k = 0; k < dense.size(); ++k) EXPECT_EQ(sparse[k], dense[k]);
    for (const ChartValues::Point& p : sparse.points()) EXPECT_FALSE(p.value.is_blank());
    // Equality must follow the entries alone: a list reached by edits equals one built from the
    // final values in a single step.
    EXPECT_EQ(sparse, ChartValues(dense));
    EXPECT_EQ(*cj::write(sparse), *cj::write(dense));
    auto back = cj::read<ChartValues>(*cj::write(dense));
    // Guards the dereference of the list that was read back.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, sparse);
  }
}

TEST(ChartValues, LengthWithoutPoints) {
  const ChartValues blanks = ChartValues::blanks(1'048'576);
  EXPECT_EQ(blanks.size(), 1'048'576u);
  EXPECT_TRUE(blanks.points().empty());
  // The last entry reads as blank although no point is stored for it.
  EXPECT_TRUE(blanks.back().is_blank());
  EXPECT_EQ(blanks, ChartValues(std::vector<ChartValue>(1'048'576)));
  // Neither list holds a point, so the length has to be compared as well.
  EXPECT_NE(blanks, ChartValues::blanks(1'048'575));
  // A later point for an index replaces the earlier one; a blank point holds nothing.
  const auto from = ChartValues::from_points(
      4, {{3, ChartValue::text("a")}, {1, ChartValue::number(1)}, {3, ChartValue::text("b")}, {2, ChartValue::blank()},
          {9, ChartValue::number(9)}});
  EXPECT_EQ(from, ChartValues({ChartValue::blank(), ChartValue::number(1), ChartValue::blank(), ChartValue::text("b")}));
  // Of the five points two remain: index 1 and the later one for index 3. The one at 2 is blank,
  // and 9 lies past the length of 4.
  EXPECT_EQ(from.points().size(), 2u);
  ChartValues nan = {ChartValue{ChartValue::Number{std::nan("")}}, ChartValue::number(2)};
  EXPECT_NE(nan, nan);
  repair_non_finite(nan);
  EXPECT_EQ(nan, ChartValues({ChartValue::blank(), ChartValue::number(2)}));
  // The repaired NaN loses its point while the length stays 2, so index 0 now reads as a blank.
  EXPECT_EQ(nan.points().size(), 1u);
  EXPECT_EQ(debug_text(nan), "[Blank, Number(2.0)]");
}

// Random finite records: written, read back in both modes, equal, and
// rewritten byte for byte.
TEST(DataRefJson, WriteReadProperty) {
  testing::RandomRecords gen(87);
  // The generator makes both references and their values without poison, so no repair is needed
  // before comparing.
  for (int i = 0; i < 500; ++i) testing::expect_round_trip(gen.data_ref());
}

}  // namespace
}  // namespace core_model::chart
