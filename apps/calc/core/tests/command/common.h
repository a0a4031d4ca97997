// What the command tests share: a command text read as the request reader
// reads it, shown as its written form or as "error: " and the message.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "calc_core/command/command.h"
#include "codec/json/value.h"

namespace calc_core::testing {

// From a parsed value, and through read_command_text: both must agree, and
// neither carries a position.
inline std::string read_shown(std::string_view text) {
  auto tree = codec::json::parse(text);
  if (!tree) return "parse error: " + tree.error().message;
  auto cmd = read_command(*tree);
  auto streamed = read_command_text(text);
  EXPECT_EQ(cmd.has_value(), streamed.has_value()) << text;
  if (!cmd) {
    EXPECT_FALSE(cmd.error().position.has_value()) << text;
    if (!streamed) {
      EXPECT_EQ(streamed.error().message, cmd.error().message) << text;
      EXPECT_FALSE(streamed.error().position.has_value()) << text;
    }
    return "error: " + cmd.error().message;
  }
  if (streamed) {
    EXPECT_TRUE(*streamed == *cmd) << text;
  }
  return command_text(*cmd);
}

}  // namespace calc_core::testing
