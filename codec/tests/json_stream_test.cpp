// Deferred arrays and streamed members: a parse that keeps chosen arrays as
// checked spans, and records that read such arrays element by element, with
// the same results, failure texts and positions as a read of the whole tree.
#include "codec/json.h"
#include "codec/json/nested.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace demo_stream {

namespace cj = codec::json;

struct Item {
  std::uint32_t at = 0;
  std::string text;
  std::optional<double> width;
  static constexpr auto json =
      cj::members("Item", cj::required("at", &Item::at), cj::defaulted("text", &Item::text).skip_if_empty(),
                  cj::optional_trailing("width", &Item::width).skip_if_empty());
  friend bool operator==(const Item&, const Item&) = default;
};

// The same records twice: once with the lists streamed, once read whole.
struct Page {
  std::string name;
  std::vector<Item> items;
  std::vector<std::uint32_t> marks;
  static constexpr auto json =
      cj::members("Page", cj::required("name", &Page::name), cj::defaulted("items", &Page::items).streamed(),
                  cj::defaulted("marks", &Page::marks).skip_if_empty());
  friend bool operator==(const Page&, const Page&) = default;
};
struct Book {
  std::vector<Page> pages;
  std::uint32_t version = 0;
  static constexpr auto json = cj::members("Book", cj::required("pages", &Book::pages).streamed(),
                                           cj::defaulted("version", &Book::version).skip_if_default());
  friend bool operator==(const Book&, const Book&) = default;
};

struct PlainPage {
  std::string name;
  std::vector<Item> items;
  std::vector<std::uint32_t> marks;
  static constexpr auto json =
      cj::members("Page", cj::required("name", &PlainPage::name), cj::defaulted("items", &PlainPage::items),
                  cj::defaulted("marks", &PlainPage::marks).skip_if_empty());
};
struct PlainBook {
  std::vector<PlainPage> pages;
  std::uint32_t version = 0;
  static constexpr auto json = cj::members("Book", cj::required("pages", &PlainBook::pages),
                                           cj::defaulted("version", &PlainBook::version).skip_if_default());
};

TEST(JsonStream, ParseKeepsOnlyRootMembersDeferred) {
  const std::string text = R"({"pages":[{"pages":[1]}, 2],"other":[3],"n":{"pages":[4]}})";
  constexpr std::array<std::string_view, 1> keys{"pages"};
  auto v = cj::parse(text, keys);
  ASSERT_TRUE(v) << v.error().text();
  const cj::Value* pages = v->find("pages");
  ASSERT_TRUE(pages && pages->is_deferred());
  const cj::DeferredSpan span = pages->as_deferred();
  EXPECT_EQ(text.substr(span.begin, span.end - span.begin), R"([{"pages":[1]}, 2])");
  EXPECT_EQ(pages->end_offset(), span.end);
  EXPECT_TRUE(v->find("other")->is_array());
  EXPECT_TRUE(v->find("n")->find("pages")->is_array());

  // Each element is parsed on its own, its own root members deferred in turn.
  cj::ElementStream elements(text, span, keys);
  cj::Value e;
  ASSERT_EQ(elements.next(e), true);
  EXPECT_TRUE(e.find("pages")->is_deferred());
  ASSERT_EQ(elements.next(e), true);
  EXPECT_EQ(e.as_unsigned(), 2u);
  EXPECT_EQ(elements.next(e), false);

  cj::ElementStream empty("[ ]", cj::DeferredSpan{0, 3}, keys);
  EXPECT_EQ(empty.next(e), false);
  cj::ElementStream wrong("{}", cj::DeferredSpan{0, 2}, keys);
  EXPECT_FALSE(wrong.next(e).has_value());
}

TEST(JsonStream, NestedDeferralKeepsOnlyTheParentsMembersDeferred) {
  // The arrays under "cells" of the object under "command" only: not the
  // root's own "cells", not those of a deeper object, not when "command" is
  // not an object.
  const std::string text =
      R"({"cells":[1],"command":{"cells":[2,3],"inner":{"cells":[4]}},"other":{"cells":[5]}})";
  constexpr std::array<std::string_view, 1> keys{"cells"};
  const cj::NestedDeferral nested{"command", keys};
  auto v = cj::parse(text, {}, nested);
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_TRUE(v->find("cells")->is_array());
  const cj::Value* cells = v->find("command")->find("cells");
  ASSERT_TRUE(cells && cells->is_deferred());
  EXPECT_EQ(cells->as_deferred().count, 2u);
  EXPECT_TRUE(v->find("command")->find("inner")->find("cells")->is_array());
  EXPECT_TRUE(v->find("other")->find("cells")->is_array());
  auto as_array = cj::parse(R"({"command":[{"cells":[1]}]})", {}, nested);
  ASSERT_TRUE(as_array);
  EXPECT_TRUE(as_array->find("command")->as_array()[0].find("cells")->is_array());
  // With root keys as well, both levels defer.
  auto both = cj::parse(text, keys, nested);
  ASSERT_TRUE(both);
  EXPECT_TRUE(both->find("cells")->is_deferred());
  EXPECT_TRUE(both->find("command")->find("cells")->is_deferred());
  // A fault inside a deferred array is found at the same place as by a
  // whole parse.
  const std::string broken = R"({"command":{"cells":[1,]}})";
  EXPECT_EQ(cj::parse(broken, {}, nested).error().text(), cj::parse(broken).error().text());
}

TEST(JsonStream, SyntaxFaultsComeFirstAndAtTheSamePlace) {
  constexpr std::array<std::string_view, 1> keys{"pages"};
  const char* texts[] = {
      R"({"pages":[{"a":1},{"a":]})",
      R"({"pages":[1,2,]})",
      R"({"pages":[1,2)",
      R"({"pages":["\x"]})",
      "{\"pages\":[\"\xff\"]}",
      R"({"pages":[1],"x":tru})",
      R"({"pages":[1]} [])",
      R"({"x":{"a":1},"pages":[[[[1]]]], "y":-})",
  };
  for (const char* text : texts) {
    auto whole = cj::parse(text);
    auto deferred = cj::parse(text, keys);
    ASSERT_FALSE(whole) << text;
    ASSERT_FALSE(deferred) << text;
    EXPECT_EQ(deferred.error().text(), whole.error().text()) << text;
  }
  // The depth bound holds inside a deferred array as in a whole tree.
  const std::string deep = R"({"pages":)" + std::string(130, '[') + std::string(130, ']') + "}";
  EXPECT_EQ(cj::parse(deep, keys).error().text(), cj::parse(deep).error().text());
}

TEST(JsonStream, StreamedReadsEqualWholeReads) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: the read succeeds
  } cases[] = {
      {R"({"pages":[]})", nullptr},
      {R"({"version":3,"pages":[{"name":"a","items":[{"at":1,"text":"x"},{"at":2,"width":1.5}]},{"name":"b"}]})",
       nullptr},
      {R"({"pages":[{"name":"a","items":[{"at":1}],"marks":[4,5],"extra":[1,{}]}]})", nullptr},
      // Array forms of the elements.
      {R"({"pages":[["a",[[7,"t"]]]]})", nullptr},
      {R"({"pages":[{"name":"a","items":null}]})", "invalid type: null, expected a sequence at line 1 column 34"},
      {R"({"pages":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
      {R"({"pages":[{"name":"a","items":[{"at":1},{"at":-1}]}]})",
       "invalid value: integer `-1`, expected u32 at line 1 column 48"},
      {"{\"pages\":[{\"name\":\"a\",\n\"items\":[{\"at\":1},\n{\"text\":\"x\"}]}]}",
       "missing field `at` at line 3 column 12"},
      {R"({"pages":[{"name":"a","items":[],"items":[1]}]})", "duplicate field `items` at line 1 column 44"},
      {R"({"pages":[1],"pages":[]})", "invalid type: integer `1`, expected struct Page at line 1 column 11"},
      {R"({"pages":[],"pages":[]})", "duplicate field `pages` at line 1 column 22"},
      {R"({"pages":[{"name":"a"},{"items":[]}]})", "missing field `name` at line 1 column 35"},
      {R"({"version":1})", "missing field `pages` at line 1 column 13"},
      {R"({"pages":[{"name":"a","items":[{"at":1,"width":"w"}]}]})",
       "invalid type: string \"w\", expected f64 at line 1 column 50"},
  };
  for (const Case& c : cases) {
    auto streamed = cj::read<Book>(c.text);
    auto whole = cj::read<PlainBook>(c.text);
    if (!c.error) {
      ASSERT_TRUE(streamed) << c.text << ": " << streamed.error().text();
      ASSERT_TRUE(whole) << c.text;
      // Both write the same text, and what the streamed record writes reads
      // back equal.
      auto out = cj::write(*streamed);
      ASSERT_TRUE(out);
      EXPECT_EQ(*out, *cj::write(*whole)) << c.text;
      auto again = cj::read<Book>(*out);
      ASSERT_TRUE(again) << *out;
      EXPECT_EQ(*again, *streamed) << c.text;
    } else {
      ASSERT_FALSE(streamed) << c.text;
      ASSERT_FALSE(whole) << c.text;
      EXPECT_EQ(streamed.error().text(), c.error) << c.text;
      EXPECT_EQ(whole.error().text(), c.error) << c.text;
    }
  }
}

TEST(JsonStream, BufferedValuesAndDescriptionsReadTheSame) {
  const char* text = R"({"pages":[{"name":"a","items":[{"at":1}]}]})";
  // A tree parsed whole (no deferred arrays) reads through the same members.
  auto tree = cj::parse(text);
  ASSERT_TRUE(tree);
  auto buffered = cj::read_value<Book>(*tree);
  ASSERT_TRUE(buffered) << buffered.error().text();
  auto direct = cj::read_with(Book::json, text);
  ASSERT_TRUE(direct) << direct.error().text();
  EXPECT_EQ(*buffered, *direct);
  ASSERT_EQ(direct->pages.size(), 1u);
  EXPECT_EQ(direct->pages[0].items, (std::vector<Item>{{1, "", std::nullopt}}));
}

TEST(JsonStream, DeferredValuesAreNotWrittenWithoutTheirText) {
  cj::Value v(cj::DeferredSpan{0, 2});
  EXPECT_EQ(cj::describe(v), "sequence");
  auto out = cj::write(v);
  ASSERT_FALSE(out);
  EXPECT_EQ(out.error().text(), "a deferred array cannot be written without its source text");
}

// A streamed list of built-in elements (tuples): each element is parsed whole
// and read as the plain list reads it, with the same failures.
struct Rows {
  std::vector<std::tuple<std::uint32_t, std::string>> cells;
  static constexpr auto json = cj::members("Rows", cj::required("cells", &Rows::cells).streamed());
};

TEST(JsonStream, StreamedListOfTuples) {
  auto ok = cj::read<Rows>(R"({"cells":[[1,"a"],[2,"b"]]})");
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->cells.size(), 2u);
  EXPECT_EQ(std::get<1>(ok->cells[1]), "b");
  auto bad = cj::read<Rows>(R"({"cells":[[1,"a"],[2]]})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "invalid length 1, expected a tuple of size 2");
}

// The checked way of reading a whole text: the parse checks all of it, then
// the records are read.
template <class T>
std::expected<T, cj::JsonError> read_checked(std::string_view text, std::span<const std::string_view> keys) {
  cj::ArrayIndex index;
  auto tree = cj::parse(text, keys, &index);
  if (!tree) return std::unexpected(tree.error());
  T out{};
  if (cj::Status s = cj::read_into(cj::Reader::from_text(text, &index), *tree, out); !s)
    return std::unexpected(s.error());
  return out;
}

constexpr std::array<std::string_view, 1> kPagesKey{"pages"};

// The one-pass read of `text` against the checked read: the same record, or
// the same failure text with its line and column. Whether it failed.
bool one_pass_as_checked(const std::string& text) {
  auto one_pass = cj::read<Book>(text);
  auto checked = read_checked<Book>(text, kPagesKey);
  EXPECT_EQ(one_pass.has_value(), checked.has_value()) << text;
  if (one_pass && checked) {
    EXPECT_EQ(*one_pass, *checked) << text;
  } else if (!one_pass && !checked) {
    EXPECT_EQ(one_pass.error().text(), checked.error().text()) << text;
  }
  return !one_pass;
}

// Texts of books whose strings hold the bytes that matter to stepping over
// an array (brackets, quotes, backslashes in runs of every length, commas,
// text beyond ASCII, control characters), of every length so that they cross
// the scanner's blocks at every offset, with blanks between tokens.
std::string random_name(std::mt19937& rng) {
  static const char* pieces[] = {"[", "]", "{", "}", ",", "\"", "\\", "\\\\", "\\\"", "\\\\\\", "a", "bc", " ",
                                 "\xc3\xa9", "\xf0\x9f\x98\x80", "\n", "\x01", ":"};
  std::string s;
  const std::size_t n = rng() % 40;
  for (std::size_t i = 0; i < n; ++i) s += pieces[rng() % std::size(pieces)];
  return s;
}

Book random_book(std::mt19937& rng) {
  Book b;
  b.version = rng() % 3;
  const std::size_t pages = rng() % 6;
  for (std::size_t p = 0; p < pages; ++p) {
    Page page;
    page.name = random_name(rng);
    const std::size_t items = rng() % 5;
    for (std::size_t i = 0; i < items; ++i) {
      Item item;
      item.at = rng() % 1000;
      item.text = random_name(rng);
      if (rng() % 2) item.width = static_cast<double>(rng() % 1000) / 8.0;
      page.items.push_back(std::move(item));
    }
    for (std::size_t m = rng() % 3; m > 0; --m) page.marks.push_back(rng() % 50);
    b.pages.push_back(std::move(page));
  }
  return b;
}

// Blanks after some of the commas, colons and brackets outside strings.
std::string with_blanks(const std::string& compact, std::mt19937& rng) {
  static const char* blanks[] = {" ", "\n", "\t ", "\r\n  "};
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    out += c;
    if (in_string) {
      if (c == '\\') out += compact[++i];
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if ((c == ',' || c == ':' || c == '[' || c == '{') && rng() % 3 == 0) {
      out += blanks[rng() % std::size(blanks)];
    }
  }
  return out;
}

// The read in one pass (the parse steps over the streamed arrays, each
// element checked as it is read) finds what the checked read finds, and the
// stepping finds the spans and counts the checking parse finds.
TEST(JsonStream, OnePassReadsEqualCheckedReads) {
  std::mt19937 rng(96);
  for (int round = 0; round < 400; ++round) {
    const Book book = random_book(rng);
    const std::string text = with_blanks(*cj::write(book), rng);

    cj::UncheckedArrays arrays;
    auto stepped = cj::parse_unchecked(text, kPagesKey, &arrays);
    auto checked = cj::parse(text, kPagesKey);
    ASSERT_TRUE(stepped && checked) << text;
    EXPECT_EQ(*stepped, *checked) << text;
    EXPECT_EQ(stepped->find("pages")->as_deferred(), checked->find("pages")->as_deferred()) << text;

    // Without falling back: every array stepped over is read through.
    Book one_pass;
    ASSERT_TRUE(cj::read_into(cj::Reader::from_unchecked_text(text, &arrays), *stepped, one_pass)) << text;
    EXPECT_TRUE(arrays.all_read()) << text;
    EXPECT_EQ(arrays.stepped, 1 + book.pages.size()) << text;
    EXPECT_EQ(one_pass, book) << text;
    auto read = cj::read<Book>(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(*read, book);
  }
}

// Broken texts: the same record or the same failure text and position as
// the checked read, whatever byte is changed, dropped or repeated.
TEST(JsonStream, OnePassFailuresEqualCheckedFailures) {
  std::mt19937 rng(1996);
  static const char bytes[] = {'[', ']', '{', '}', '"', ',', ':', '\\', ' ', '1', '-', 'e', 'x', 'n',
                               '\x01', '\xff', '\xc3', '.'};
  int failures = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = with_blanks(*cj::write(random_book(rng)), rng);
    for (int edits = 1 + static_cast<int>(rng() % 3); edits > 0 && !text.empty(); --edits) {
      const std::size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0: text[at] = bytes[rng() % sizeof bytes]; break;
        case 1: text.erase(at, 1 + rng() % 3); break;
        case 2: text.insert(at, 1, bytes[rng() % sizeof bytes]); break;
        default: text.insert(at, text.substr(at, rng() % 12)); break;
      }
    }
    if (one_pass_as_checked(text)) ++failures;
  }
  EXPECT_GT(failures, 1000);
}

TEST(JsonStream, OnePassCornerCases) {
  const std::string deep_items = R"({"pages":[{"name":"a","items":[)" + std::string(130, '[') +
                                 std::string(130, ']') + "]}]}";
  const std::string deep_ok = R"({"pages":[{"name":"a","marks":)" + std::string(120, '[') +
                              std::string(120, ']') + "}]}";
  const std::string long_name(5000, 'n');
  const std::string texts[] = {
      R"({"pages":[]})",
      R"({"pages":[ ]})",
      R"({"pages":[{"name":"a]"}],"version":2})",
      R"({"version":2,"pages":[{"name":"a\\"},{"name":"b\"]"}]})",
      R"({"pages":[{"name":"a"}]])",
      R"({"pages":[{"name":"a"}],"pages":[]})",
      R"({"pages":[{"name":"a"},]})",
      R"({"pages":[{"name":"a"}  {"name":"b"}]})",
      R"({"pages":[{"name":"a","items":[{"at":1}}]}]})",
      R"({"pages":[{"name":"a","items":[{"at":1},]}]})",
      R"({"pages":[{"name":"a"}],"version":"2"})",
      R"({"pages":[{"name":"a"}],"version":tru})",
      R"({"pages":[{"name":"\q"}]})",
      "{\"pages\":[{\"name\":\"\x01\"}]}",
      R"({"pages":[{"name":"a"})",
      R"({"pages":[{"name":"a","items":[{"at":1e999}]}]})",
      R"({"pages":[{"nam)",
      R"({"pages":[{"name":")" + long_name + R"("}, {"name":")" + long_name + R"(\"}]})",
      deep_items,
      deep_ok,
      R"({"pages":)" + std::string(130, '[') + std::string(130, ']') + "}",
  };
  for (const std::string& text : texts) {
    one_pass_as_checked(text);
    auto checked = read_checked<Book>(text, kPagesKey);
    auto with = cj::read_with(Book::json, text);
    ASSERT_EQ(with.has_value(), checked.has_value()) << text;
    if (!with) {
      EXPECT_EQ(with.error().text(), checked.error().text()) << text;
    }
  }
  // A nesting that reaches the depth bound inside a streamed array is
  // refused by the stepping itself, not left to a reader that counts depth
  // from its element.
  auto nested = [](std::size_t levels) {
    return R"({"pages":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  for (std::size_t levels : {126u, 127u}) {
    cj::UncheckedArrays arrays;
    EXPECT_EQ(cj::parse_unchecked(nested(levels), kPagesKey, &arrays).has_value(), levels == 126) << levels;
    EXPECT_EQ(cj::parse(nested(levels), kPagesKey).has_value(), levels == 126) << levels;
  }
}

}  // namespace demo_stream
