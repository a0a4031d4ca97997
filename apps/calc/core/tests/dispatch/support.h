// Test support for the protocol tests: a fresh host as a document window
// has it, a request sent as text, and the members of a reply read back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "calc_core/command/all.h"
#include "calc_core/dispatch/dispatch.h"
#include "codec/json.h"

namespace calc_core::dispatch::testing {

inline CalcHost fresh_host() { return CalcHost(CalcDocument{}, kUndoLimit); }

// The reply parsed back; a reply that is not JSON fails the test.
inline codec::json::Value parsed(std::string_view reply) {
  auto v = codec::json::parse(reply);
  EXPECT_TRUE(v) << reply;
  return v ? std::move(*v) : codec::json::Value{};
}

// The envelope of a "patch" reply (null when the reply is something else).
inline codec::json::Value envelope_of(std::string_view reply) {
  codec::json::Value v = parsed(reply);
  const codec::json::Value* ok = v.find("ok");
  const codec::json::Value* env = ok ? ok->find("envelope") : nullptr;
  EXPECT_TRUE(env) << reply;
  return env ? *env : codec::json::Value{};
}

// A setInput request for one cell of the first sheet.
inline std::string set_input(std::uint32_t row, std::uint32_t col, std::string_view text) {
  std::string quoted;
  codec::json::append_quoted(quoted, text);
  return R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":)" + std::to_string(row) +
         R"(,"col":)" + std::to_string(col) + R"(,"input":)" + quoted + "}}";
}

// The error code of a reply, empty for an "ok" reply.
inline std::string error_code_of(std::string_view reply) {
  codec::json::Value v = parsed(reply);
  const codec::json::Value* err = v.find("err");
  return err && err->find("code") ? err->find("code")->as_string() : std::string();
}

}  // namespace calc_core::dispatch::testing
