// Registering parsed formulas: references resolved to sheets, shaped into
// cells and ranges, repeats dropped, unknown sheets kept as MissingSheet.
#include <gtest/gtest.h>

#include "engine_formula/graph/dependency_graph.h"
#include "engine_formula/parser/parser.h"

namespace engine_formula {
namespace {

class TwoSheets : public SheetResolver {
 public:
  std::optional<SheetId> sheet_id(std::string_view name) const override {
    if (name == "Sheet1") return SheetId{0};
    if (name == "Data") return SheetId{1};
    return std::nullopt;
  }
};

TEST(Precedents, FromParsedFormulas) {
  const TwoSheets sheets;
  const SheetId s0{0}, s1{1};
  struct Case {
    std::string_view formula;
    std::vector<RangeRef> ranges;
  } cases[] = {
      {"=A1+A1", {RangeRef(s0, 0, 0, 0, 0)}},
      {"=SUM($B$2:C3,{1,2},-Data!A1)", {RangeRef(s0, 1, 1, 2, 2), RangeRef(s1, 0, 0, 0, 0)}},
      {"=A:B", {RangeRef(s0, 0, 0, LAST_ROW, 1)}},
      {"=Data!3:3", {RangeRef(s1, 2, 0, 2, LAST_COL)}},
      {"=Nope!A1+Nope!B2+nope!A1", {}},
      {"=1+2", {}},
      // The sum range read over the criteria range's size follows the
      // written references.
      {"=2*SUMIF(B1:B28,\"x\",A1:A2)",
       {RangeRef(s0, 0, 1, 27, 1), RangeRef(s0, 0, 0, 1, 0), RangeRef(s0, 0, 0, 27, 0)}},
  };
  for (const Case& c : cases) {
    auto e = parser::parse(c.formula);
    ASSERT_TRUE(e.has_value()) << c.formula;
    DependencyGraph g;
    const CellCoord f{s0, 9, 9};
    g.set_formula(f, *e, sheets, s0);
    EXPECT_TRUE(g.is_formula(f));
    EXPECT_EQ(g.precedents(f), c.ranges) << c.formula;
  }
  auto missing = parser::parse("=Nope!A1+Nope!B2+nope!A1");
  ASSERT_TRUE(missing.has_value());
  const auto list = graph::precedents_of(*missing, sheets, s0);
  ASSERT_EQ(list.size(), 2u);  // one per distinct written name, byte for byte
  EXPECT_EQ(list[0], Precedent{Precedent::MissingSheet{"Nope"}});
  EXPECT_EQ(list[1], Precedent{Precedent::MissingSheet{"nope"}});
  // A one-cell area stays a range precedent.
  auto area = parser::parse("=A1:A1");
  ASSERT_TRUE(area.has_value());
  EXPECT_TRUE(std::holds_alternative<Precedent::Range>(graph::precedents_of(*area, sheets, s0)[0].v));
}

}  // namespace
}  // namespace engine_formula
