// The opaque runs of formula text: where each ends, and where none starts.
#include "engine_formula/parser/scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace engine_formula {
namespace {

TEST(Scan, OpaqueRunEnds) {
  struct Case {
    std::string_view text;
    std::size_t pos;
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"\"ab\"&1", 0, 4},
      {"\"a\"\"b\"&1", 0, 6},  // a doubled quote stays inside
      {"'it''s'!A1", 0, 7},
      {"'open", 0, 5},  // never closed: to the end
      {"\"open\"\"", 0, 7},
      {"T[[#This Row],[a]]+1", 1, 18},  // nested brackets
      {"T[It'[s]+1", 1, 8},             // an escaped bracket is a character
      {"T[it's]+\"x\"", 1, 7},          // so is a quote in a name
      {"T[a", 1, 3},
      {"R[1]C", 1, 4},
      {"A1+1", 0, std::nullopt},
      {"A1", 2, std::nullopt},
      {"]", 0, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(scan::opaque_run_end(c.text, c.pos), c.end) << c.text << " at " << c.pos;
}

}  // namespace
}  // namespace engine_formula
