// Members compiled apart read and write exactly as in place: the same bytes,
// the same failures and positions, and a streamed list still streamed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/json.h"
#include "json_apart.h"

namespace codec::json::apart_test {
namespace {

// Both records describe themselves under the name "Split", so a failure text that quotes the
// record name cannot differ on that account.
TEST(JsonApart, ReadsAndWritesAsInPlace) {
  const char* texts[] = {
      R"({"name":"a","items":[{"id":1,"label":"x"},{"id":2}],"best":{"id":3,"label":"y"}})",
      R"({"name":"a"})",
      R"(["a",[[1,"x"]],[2,"z"]])",
      R"({"name":"a","items":[{"id":1},{"label":"x"}]})",
      R"({"name":"a","items":[{"id":-1}]})",
      R"({"name":"a","items":[{"id":1,"id":2}]})",
      R"({"name":"a","best":{"id":1},"best":null})",
      R"({"name":"a","items":{"id":1}})",
      R"({"name":"a","best":[]})",
      R"({"name":"a","items":[1,]})",
  };
  for (const char* text : texts) {
    auto split = read<Split>(text);
    auto whole = read<Whole>(text);
    ASSERT_EQ(split.has_value(), whole.has_value()) << text;
    if (!split) {
      // Neither result holds a value here, so the texts are compared and the rest of the pass,
      // which dereferences both, is skipped.
      EXPECT_EQ(split.error().text(), whole.error().text()) << text;
      continue;
    }
    EXPECT_EQ(split->name, whole->name) << text;
    EXPECT_EQ(split->items, whole->items) << text;
    EXPECT_EQ(split->best, whole->best) << text;
    auto a = write(*split);
    // Built from the members of split, so both writers get the same data and a difference in bytes
    // comes from the writing.
    auto b = write(Whole{split->name, split->items, split->best});
    ASSERT_TRUE(a && b) << text;
    EXPECT_EQ(*a, *b) << text;
    // Reads the record again from a parsed tree instead of the text. The parse result is
    // dereferenced unchecked because read has already accepted this text.
    auto buffered = read_value<Split>(*parse(text));
    ASSERT_TRUE(buffered) << text;
    EXPECT_EQ(*buffered, *split) << text;
  }
}

TEST(JsonApart, StreamedMemberStaysStreamed) {
  // Both members are apart but "items" alone is streamed, so it must be among the deferred keys
  // and "best" must not.
  const auto keys = detail::deferred_keys<Split>();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "items"), keys.end());
  EXPECT_EQ(std::find(keys.begin(), keys.end(), "best"), keys.end());
}

}  // namespace
}  // namespace codec::json::apart_test
