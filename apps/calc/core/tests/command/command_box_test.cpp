// Every kind through the command box: each payload type names its own kind,
// copies deeply, compares only with its own kind, survives moves and
// self-assignment, and its default written form reads back as itself (a
// built kind) or as its refusal (a kind whose area is not built yet), by
// name and by index, as an object and as an array.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "calc_core/command/all.h"
#include "common.h"

namespace calc_core {
namespace {

using testing::read_shown;

template <class T>
constexpr bool is_pending() {
  if constexpr (requires { T::json; })
    return std::is_same_v<std::remove_cvref_t<decltype(T::json)>, PendingKind<T>>;
  else
    return false;
}

struct KindCase {
  CalcCommand command;
  bool pending;
  bool empty;
};

// One command of every kind with its payload's defaults, in kind order.
std::vector<KindCase> every_kind() {
  std::vector<KindCase> out;
#define CALC_TEST_KIND(wire, type) out.push_back({CalcCommand{type{}}, is_pending<type>(), std::is_empty_v<type>});
  CALC_COMMAND_KINDS(CALC_TEST_KIND)
#undef CALC_TEST_KIND
  return out;
}

TEST(CommandBox, EveryKindNamesItselfCopiesAndCompares) {
  const std::vector<KindCase> kinds = every_kind();
  ASSERT_EQ(kinds.size(), kCommandKindCount);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const CalcCommand& c = kinds[i].command;
    const std::string name(kCommandNames[i]);
    EXPECT_EQ(c.index(), i) << name;
    EXPECT_EQ(c.name(), kCommandNames[i]);
    EXPECT_EQ(c.has_members(), !kinds[i].empty) << name;
    EXPECT_TRUE(CalcCommand::defaults(c.kind()) == c) << name;

    CalcCommand copy = c;
    EXPECT_TRUE(copy == c) << name;
    EXPECT_NE(copy.payload(), c.payload()) << name << ": a copy holds its own payload";
    copy = copy;  // self-assignment keeps the payload
    EXPECT_TRUE(copy == c) << name;
    CalcCommand moved = std::move(copy);
    EXPECT_TRUE(moved == c) << name;
    EXPECT_EQ(copy.payload(), nullptr) << name;
    copy = moved;  // a moved-from command takes a new value
    EXPECT_TRUE(copy == c) << name;

    for (std::size_t j = 0; j < kinds.size(); ++j)
      if (j != i) {
        EXPECT_FALSE(kinds[j].command == c) << name << " equals " << kCommandNames[j];
      }
  }
}

TEST(CommandBox, EveryKindReadsBackOrRefuses) {
  for (const KindCase& k : every_kind()) {
    const std::string name(k.command.name());
    const std::string written = command_text(k.command);
    const std::string by_index = R"({"type":)" + std::to_string(k.command.index()) + "}";
    if (k.pending) {
      const std::string refusal = "error: command `" + name + "` is not available yet";
      EXPECT_EQ(written, R"({"type":")" + name + R"("})");
      for (const std::string& text : {written, by_index, R"([")" + name + R"(",1,"x"])",
                                      R"({"type":")" + name + R"(","sheet":0})"})
        EXPECT_EQ(read_shown(text), refusal) << text;
      continue;
    }
    auto tree = codec::json::parse(written);
    ASSERT_TRUE(tree) << written;
    auto back = read_command(*tree);
    ASSERT_TRUE(back) << written << ": " << back.error().message;
    EXPECT_TRUE(*back == k.command) << written;
    EXPECT_EQ(command_text(*back), written);
  }
}

// A payload asked for by the wrong kind is a programming fault, as with
// std::get; get_if answers null.
TEST(CommandBox, WrongKindIsRefused) {
  CalcCommand c = SetInput{0, 1, 2, "x"};
  EXPECT_EQ(c.get_if<ClearRange>(), nullptr);
  ASSERT_NE(c.get_if<SetInput>(), nullptr);
  EXPECT_EQ(c.get<SetInput>().input, "x");
  EXPECT_THROW((void)c.get<ClearRange>(), std::bad_variant_access);
  c.get<SetInput>().input = "y";
  EXPECT_EQ(command_text(c), R"({"type":"setInput","sheet":0,"row":1,"col":2,"input":"y"})");
  // A command assigned from a member of its own payload keeps that member.
  CalcCommand outer = Compound{{SetInput{0, 0, 0, "inner"}, ClearRange{}}};
  outer = outer.get<Compound>().commands[0];
  EXPECT_EQ(outer.get<SetInput>().input, "inner");
  CalcCommand moved = Compound{{SetInput{0, 0, 0, "moved"}}};
  moved = std::move(moved.get<Compound>().commands[0]);
  EXPECT_EQ(moved.get<SetInput>().input, "moved");
  EXPECT_EQ(CalcCommand{}.kind(), CommandKind::SetInput);
  EXPECT_TRUE(CalcCommand{} == CalcCommand{SetInput{}});
}

}  // namespace
}  // namespace calc_core
