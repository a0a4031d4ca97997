// Reading commands. The reader of the whole command type is instantiated
// here only: it spans 146 kinds, and every other file reaches it through
// these two functions.
#include "calc_core/command/command.h"

#include <array>
#include <string_view>
#include <type_traits>

#include "codec/json.h"

namespace calc_core {

static_assert(std::is_nothrow_default_constructible_v<CommandVariant>);
static_assert(std::is_nothrow_move_constructible_v<CommandVariant>);
static_assert(std::is_nothrow_move_assignable_v<CommandVariant>);

CalcCommand::CalcCommand() noexcept = default;
CalcCommand::CalcCommand(const CalcCommand& other) = default;
CalcCommand::CalcCommand(CalcCommand&& other) noexcept = default;
CalcCommand& CalcCommand::operator=(const CalcCommand& other) = default;
CalcCommand& CalcCommand::operator=(CalcCommand&& other) noexcept = default;
CalcCommand::~CalcCommand() = default;

bool operator==(const CalcCommand& a, const CalcCommand& b) {
  return static_cast<const CommandVariant&>(a) == static_cast<const CommandVariant&>(b);
}

std::expected<CalcCommand, codec::json::JsonError> read_command(const codec::json::Value& value) {
  return codec::json::read_value<CalcCommand>(value);
}

std::expected<CalcCommand, codec::json::JsonError> read_command_text(std::string_view text) {
  // The clip of a paste stays a checked span of the text, read element by
  // element, so a large paste never holds a tree of all its cells.
  static constexpr std::array<std::string_view, 1> kDeferred = {"cells"};
  codec::json::ArrayIndex index;
  auto tree = codec::json::parse(text, kDeferred, &index);
  if (!tree) return std::unexpected(std::move(tree.error()));
  // Read as a value taken in whole (as a request's command is): no
  // positions, and kinds may be named by index.
  const codec::json::Reader reader = codec::json::Reader::from_text(text, &index).as_buffered();
  CalcCommand out;
  if (auto s = codec::json::read_into(reader, *tree, out); !s) {
    codec::json::JsonError e = std::move(s.error());
    e.position.reset();
    return std::unexpected(std::move(e));
  }
  return out;
}

std::string command_text(const CalcCommand& command) {
  auto text = codec::json::write(command);
  return text ? std::move(*text) : "error: " + text.error().message;
}

}  // namespace calc_core
