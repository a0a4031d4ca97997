// Error literals: texts, case-insensitive reading, refusals.
#include "engine_formula/value/error_kind.h"

#include <gtest/gtest.h>

namespace engine_formula {
namespace {

TEST(ErrorKind, TextsRoundTripThroughFromStr) {
  for (int i = 0; i < kErrorKindCount; ++i) {
    auto kind = static_cast<ErrorKind>(i);
    auto back = error_from_str(error_text(kind));
    ASSERT_TRUE(back.has_value()) << error_text(kind);
    EXPECT_EQ(*back, kind);
  }
}

TEST(ErrorKind, FromStrCases) {
  struct Case {
    const char* text;
    bool ok;
    ErrorKind kind;
  } cases[] = {
      {"#value!", true, ErrorKind::Value}, {"#n/a", true, ErrorKind::NA},
      {"#Div/0!", true, ErrorKind::Div0},  {" #N/A", false, ErrorKind::NA},
      {"#N/A ", false, ErrorKind::NA},     {"#NA", false, ErrorKind::NA},
      {"", false, ErrorKind::NA},
  };
  for (const Case& c : cases) {
    auto r = error_from_str(c.text);
    EXPECT_EQ(r.has_value(), c.ok) << c.text;
    if (c.ok && r) {
      EXPECT_EQ(*r, c.kind) << c.text;
    }
  }
  EXPECT_EQ(error_from_str(" #N/A").error(), "unknown error literal ` #N/A`");
}

}  // namespace
}  // namespace engine_formula
