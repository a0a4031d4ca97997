// The JSON form of CellRect: writing, both reading forms and the reader's
// error texts.
#include "engine_formula/value/cell_rect_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codec/json.h"

namespace engine_formula {
namespace {

TEST(CellRectJson, WritesCompactObjectInOrder) {
  auto one = codec::json::write(CellRect{0, 1, 1048575, 16383});
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, R"({"r0":0,"c0":1,"r1":1048575,"c1":16383})");
  auto list = codec::json::write(std::vector<CellRect>{{1, 2, 3, 4}, {5, 6, 7, 8}});
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, R"([{"r0":1,"c0":2,"r1":3,"c1":4},{"r0":5,"c0":6,"r1":7,"c1":8}])");
}

TEST(CellRectJson, ReadsBothForms) {
  struct Case {
    const char* json;
    CellRect rect;
  } cases[] = {
      {R"({"r0":1,"c0":2,"r1":3,"c1":4})", {1, 2, 3, 4}},
      {R"({"c1":4,"r1":3,"c0":2,"r0":1})", {1, 2, 3, 4}},
      {R"({"r0":1,"c0":2,"r1":3,"c1":4,"sheet":[1,{"x":null}]})", {1, 2, 3, 4}},
      {R"([1,2,3,4])", {1, 2, 3, 4}},
      {R"({"r0":9,"c0":9,"r1":0,"c1":0})", {9, 9, 0, 0}},  // kept as given
      {R"([0,0,4294967295,4294967295])", {0, 0, 4294967295u, 4294967295u}},
  };
  for (const Case& c : cases) {
    auto r = codec::json::read<CellRect>(c.json);
    ASSERT_TRUE(r) << c.json << ": " << r.error().text();
    EXPECT_EQ(*r, c.rect) << c.json;
  }
}

TEST(CellRectJson, ErrorTexts) {
  struct Case {
    const char* json;
    const char* message;
  } cases[] = {
      {R"({"r0":1,"c0":2,"r1":3})", "missing field `c1`"},
      {R"({"r0":1,"r0":1,"c0":2,"r1":3,"c1":4})", "duplicate field `r0`"},
      {R"("A1:B2")", "invalid type: string \"A1:B2\", expected struct CellRect"},
      {R"(7)", "invalid type: integer `7`, expected struct CellRect"},
      {R"(null)", "invalid type: null, expected struct CellRect"},
      {R"({"r0":1.5,"c0":2,"r1":3,"c1":4})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"r0":-1,"c0":2,"r1":3,"c1":4})", "invalid value: integer `-1`, expected u32"},
      {R"({"r0":4294967296,"c0":2,"r1":3,"c1":4})", "invalid value: integer `4294967296`, expected u32"},
      {R"([1,2,3])", "invalid length 3, expected struct CellRect with 4 elements"},
      {R"([1,2,3,4,5])", "invalid length 5, expected 4 elements in sequence"},
  };
  for (const Case& c : cases) {
    auto r = codec::json::read<CellRect>(c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().message, c.message) << c.json;
  }
  // Faults read straight from text carry their place.
  auto r = codec::json::read<CellRect>(R"({"r0":1,"c0":2,"r1":3})");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find(" at line 1 column "), std::string::npos) << r.error().text();
}

}  // namespace
}  // namespace engine_formula
