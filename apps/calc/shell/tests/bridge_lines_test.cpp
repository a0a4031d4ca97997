// calc-bridge's line reader: each kind of line, the order among several
// requests in one line, refusals with their reply texts, and the reply line.
#include "calc_shell/bridge_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace {

namespace bridge = calc_shell::bridge;

// A line as text, so a failure shows what was read.
std::string describe(const bridge::Line& line) {
  // The id is part of the text, with "-" where there is none, so a lost or invented id fails a
  // comparison just as a wrong request does.
  std::string out = line.id ? std::to_string(*line.id) : "-";
  if (const auto* c = std::get_if<bridge::Call>(&line.request)) return out + " call " + c->label + " " + c->message;
  if (const auto* c = std::get_if<bridge::Close>(&line.request)) return out + " close " + c->label;
  if (const auto* o = std::get_if<bridge::Open>(&line.request)) return out + " open " + o->label;
  if (const auto* r = std::get_if<bridge::Refused>(&line.request)) return out + " refused " + r->error;
  // The four kinds above have returned, so what is left must be DialogAnswers; std::get would
  // throw on another kind.
  out += " answers";
  // A missing answer prints as "null", and an empty list leaves the bare word "answers".
  for (const auto& a : std::get<bridge::DialogAnswers>(line.request).answers) out += " " + a.value_or("null");
  return out;
}

// Ids 5 to 7 fix which request wins when a line holds several: dialogAnswers before close, close
// before open, open before cmd. Id 8 has no request but keeps its id in the refusal, while id 9
// loses its id, because a value of the wrong type makes the whole line unreadable.
TEST(BridgeLines, EachLineGivesOneRequestOrARefusal) {
  struct Case {
    const char* in;
    bridge::Line want;
  } cases[] = {
      {R"({"id":1,"cmd":"ping"})", {1, bridge::Call{"main", R"({"cmd":"ping","args":{}})"}}},
      {R"({"id":2,"label":"doc-1","cmd":"dispatch","args":{"request":"{}","n":[1,null]}})",
       {2, bridge::Call{"doc-1", R"({"cmd":"dispatch","args":{"request":"{}","n":[1,null]}})"}}},
      {R"({"close":"main"})", {std::nullopt, bridge::Close{"main"}}},
      {R"({"id":3,"open":"doc-2"})", {3, bridge::Open{"doc-2"}}},
      {R"({"id":4,"dialogAnswers":["/tmp/a.xlsx",null]})",
       {4, bridge::DialogAnswers{{std::string("/tmp/a.xlsx"), std::nullopt}}}},
      {R"({"id":5,"cmd":"ping","open":"x","close":"y","dialogAnswers":[]})", {5, bridge::DialogAnswers{}}},
      {R"({"id":6,"cmd":"ping","open":"x","close":"y"})", {6, bridge::Close{"y"}}},
      {R"({"id":7,"cmd":"ping","open":"x"})", {7, bridge::Open{"x"}}},
      {R"({"id":8,"label":"main"})", {8, bridge::Refused{"a line needs cmd, close or open"}}},
      {R"({"id":9,"cmd":5})", {std::nullopt, bridge::Refused{"bad line: invalid type: integer `5`, expected a string at line 1 column 15"}}},
      {"not json", {std::nullopt, bridge::Refused{"bad line: expected ident at line 1 column 2"}}},
  };
  // Both sides go through describe, so the comparison needs no equality on Line.
  for (const Case& c : cases) EXPECT_EQ(describe(bridge::read_line(c.in)), describe(c.want)) << c.in;
}

// The reply goes in as JSON, not as a quoted string, so it must already be valid JSON.
TEST(BridgeLines, ReplyLines) {
  EXPECT_EQ(bridge::reply_line(7, R"({"ok":null})"), R"({"id":7,"reply":{"ok":null}})");
  // Without an id the line still carries the key, as null. error_reply escapes the quotes in its
  // message.
  EXPECT_EQ(bridge::reply_line(std::nullopt, bridge::error_reply("bad \"line\"")),
            R"({"id":null,"reply":{"err":"bad \"line\""}})");
}

}  // namespace
