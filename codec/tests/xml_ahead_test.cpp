// The tokenizer run ahead on its own thread against the tokenizer itself:
// the same calls on the same document must give the same views of it, the
// same plain texts and subtrees, and the same errors, whatever the size of
// the batches handed over and wherever a document breaks off.
#include "codec/xml_ahead.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace x = codec::xml;

// A view as where it stands in the document, so that equal texts at other
// places differ.
std::string at(std::string_view doc, std::string_view v) {
  if (v.data() == nullptr) return v.empty() ? "-" : "?";
  if (v.data() < doc.data() || v.data() + v.size() > doc.data() + doc.size()) return "outside";
  return std::to_string(v.data() - doc.data()) + "+" + std::to_string(v.size());
}

std::string show(std::string_view doc, const std::expected<x::Event, x::XmlError>& e) {
  if (!e) return "ERR " + e.error().message + " @" + std::to_string(e.error().offset);
  std::string out = "E" + std::to_string(static_cast<int>(e->kind));
  if (e->kind == x::EventKind::Eof) return out;
  return out + " n" + at(doc, e->name) + " c" + at(doc, e->content) + " r" + at(doc, e->raw);
}

std::string show(std::string_view doc, const std::optional<std::string_view>& t) {
  return t ? "T " + at(doc, *t) : "none";
}

std::string show(std::string_view doc, const std::expected<x::Subtree, x::XmlError>& s) {
  if (!s) return "ERR " + s.error().message + " @" + std::to_string(s.error().offset);
  return "S " + at(doc, s->outer) + " " + at(doc, s->inner);
}

// One step of a reader, as the worksheet reader mixes them.
enum class Call { Next, PlainText, PlainChild, Skip };

template <class Tokens>
std::vector<std::string> trace(std::string_view doc, Tokens& t, const std::vector<Call>& calls) {
  std::vector<std::string> out;
  for (const Call c : calls) {
    switch (c) {
      case Call::Next:
        out.push_back(show(doc, t.next()));
        break;
      case Call::PlainText:
        out.push_back(show(doc, t.take_plain_text()));
        break;
      case Call::PlainChild:
        out.push_back(show(doc, t.take_plain_child("v")));
        break;
      case Call::Skip:
        out.push_back(show(doc, t.skip_element()));
        break;
    }
  }
  return out;
}

void expect_same(std::string_view doc, const std::vector<Call>& calls) {
  x::Tokenizer plain(doc);
  const auto want = trace(doc, plain, calls);
  for (const std::size_t batch :
       {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{2048}}) {
    x::ReadAhead ahead(doc, true, batch);
    ASSERT_TRUE(ahead.ahead());
    const auto got = trace(doc, ahead, calls);
    ASSERT_EQ(got, want) << "batch " << batch << " document:\n" << doc;
  }
  x::ReadAhead here(doc, false);
  EXPECT_FALSE(here.ahead());
  EXPECT_EQ(trace(doc, here, calls), want);
}

// A worksheet reader's calls: a plain child after each "c" start, plain
// text after each "v" start, a skip of each "ext" start, else the next
// event. Decided from the plain tokenizer's own events, then replayed.
std::vector<Call> reader_calls(std::string_view doc) {
  std::vector<Call> calls;
  x::Tokenizer t(doc);
  for (int i = 0; i < 100'000; ++i) {
    calls.push_back(Call::Next);
    auto e = t.next();
    if (!e || e->kind == x::EventKind::Eof) {
      calls.push_back(Call::Next);  // and again: the end and a failure stay
      break;
    }
    if (e->kind != x::EventKind::Start) continue;
    if (e->name == "c") {
      calls.push_back(Call::PlainChild);
      (void)t.take_plain_child("v");
    } else if (e->name == "v") {
      calls.push_back(Call::PlainText);
      (void)t.take_plain_text();
    } else if (e->name == "ext") {
      calls.push_back(Call::Skip);
      (void)t.skip_element();
    }
  }
  return calls;
}

const std::string_view kDocuments[] = {
    "",
    "<a/>",
    "\xEF\xBB\xBF<r><c><v>1</v></c></r>",
    "\xFF\xFE<\0a\0/\0>\0",
    "<r><c r=\"A1\"><v>12.5</v></c><c><v></v></c><c/><c><f>A1+1</f><v>2</v></c></r>",
    "<r><c><v>1</v> </c><c> <v>2</v></c><c><v>1</v></c ></r>",
    "<r><c><v>a&amp;b</v></c><c><v>caf\xC3\xA9</v></c><c><v>a\r\nb</v></c></r>",
    "<r><c><v a=\"1\">1</v></c><c><x:v>1</x:v></c><c><v>1</v><v>2</v></c></r>",
    "<r><v>1</v ><v>1</vv></r>",
    "<r><ext><a><b>t</b></a><v>1</v></ext><ext>plain</ext><ext/></r>",
    "<r><ext><a></ext>",
    "<r><ext><a/>",
    "<r><c><v>1</v></c",
    "<r><c><v>1",
    "<r><c><v",
    "<r>\n<c><v>1</v></d></r>",
    "<r><!-- c --><?pi x?><![CDATA[<c>]]>&#65;&x;</r>",
};

TEST(XmlReadAhead, SameAsTheTokenizerOnTrickyDocuments) {
  for (const std::string_view doc : kDocuments) {
    SCOPED_TRACE(std::string(doc));
    expect_same(doc, reader_calls(doc));
    // Calls at the wrong moments are refused alike.
    expect_same(doc, {Call::Skip, Call::PlainText, Call::Next, Call::PlainChild, Call::Next,
                      Call::PlainText, Call::Skip, Call::Next, Call::Next, Call::PlainChild,
                      Call::Skip, Call::Next});
  }
}

// Worksheet-like documents broken off and damaged at random places, read
// with the worksheet reader's calls and with random ones.
TEST(XmlReadAhead, SameAsTheTokenizerOnRandomDocuments) {
  const std::string_view pieces[] = {
      "<c r=\"B7\" s=\"1\"><v>12</v></c>",
      "<c t=\"s\"><v>3</v></c>",
      "<c><f>SUM(A1:A3)</f><v>6</v></c>",
      "<c t=\"inlineStr\"><is><t>x&amp;y</t></is></c>",
      "<c/>",
      "<c><v></v></c>",
      "<v>7</v>",
      "<row r=\"2\">",
      "</row>",
      "<ext><a b=\"1\"><v>1</v></a></ext>",
      "<ext>t</ext>",
      "text",
      "\r\n",
      "caf\xC3\xA9",
      "<!--x-->",
      "<![CDATA[<v>]]>",
      "&#10;",
      "<x:v>1</x:v>",
      "<c><v>1</v> </c>",
      "</c>",
      "<c>",
  };
  std::mt19937 rng(20261228);
  for (int round = 0; round < 400; ++round) {
    std::string doc = "<sheetData>";
    const int n = static_cast<int>(rng() % 40);
    for (int i = 0; i < n; ++i) doc += pieces[rng() % std::size(pieces)];
    if (rng() % 2) doc += "</sheetData>";
    if (rng() % 3 == 0 && !doc.empty()) doc.resize(rng() % doc.size());
    if (rng() % 3 == 0 && !doc.empty()) doc[rng() % doc.size()] = "<>&/\"'= v"[rng() % 9];
    SCOPED_TRACE(doc);
    expect_same(doc, reader_calls(doc));
    std::vector<Call> calls;
    for (int i = 0; i < 80; ++i) {
      const unsigned k = rng() % 8;
      calls.push_back(k < 5    ? Call::Next
                      : k == 5 ? Call::PlainText
                      : k == 6 ? Call::PlainChild
                               : Call::Skip);
    }
    expect_same(doc, calls);
  }
}

// The reader may stop anywhere: the thread is stopped and joined, also
// while it waits for the reader to catch up.
TEST(XmlReadAhead, ReaderStoppingEarlyStopsTheThread) {
  std::string doc = "<r>";
  for (int i = 0; i < 50'000; ++i) doc += "<c><v>1</v></c>";
  doc += "</r>";
  for (const int taken : {0, 1, 5, 20'000}) {
    x::ReadAhead ahead(doc, true, 16);
    for (int i = 0; i < taken; ++i) ASSERT_TRUE(ahead.next().has_value());
  }
  x::ReadAhead all(doc, true, 16);
  std::size_t events = 0;
  while (true) {
    auto e = all.next();
    ASSERT_TRUE(e.has_value());
    if (e->kind == x::EventKind::Eof) break;
    ++events;
  }
  EXPECT_EQ(events, 2u + 50'000u * 5u);
}

TEST(XmlReadAhead, OnlyLargeDocumentsPay) {
  EXPECT_FALSE(x::read_ahead_pays(1000));
}

}  // namespace
