// Test support for the protocol tests: a fresh host as a document window
// has it, a request sent as text, and the members of a reply read back.
// Only the entry is included here: a test that needs the request or reply
// records includes their headers itself, and the whole-record helpers are
// compiled once, in support.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "calc_core/dispatch/entry.h"
#include "codec/json/error.h"
#include "codec/json/value.h"
#include "codec/json/writer.h"

namespace calc_core::dispatch::testing {

CalcHost fresh_host();

// The reply of a request as the writer that copies every view gives it
// (the outcome written without taking any of its buffers), to hold beside
// dispatch's one-pass reply.
std::string copied_reply(CalcHost& host, std::string_view request);

// The compact text of the empty patch.
std::string empty_patch_text();

// Cell views written one by one, each as its description writes it, in one
// array; and such an array read back.
std::string cell_views_text(const std::vector<CellView>& views);
std::expected<std::vector<CellView>, codec::json::JsonError> read_cell_views(std::string_view text);

// The reply parsed back; a reply that is not JSON fails the test.
inline codec::json::Value parsed(std::string_view reply) {
  auto v = codec::json::parse(reply);
  EXPECT_TRUE(v) << reply;
  return v ? std::move(*v) : codec::json::Value{};
}

// A text member of the "ok" reply to a request (empty, with a failure of
// the test, when the reply has none).
inline std::string ok_text(CalcHost& host, std::string_view request, std::string_view member) {
  const codec::json::Value v = parsed(dispatch(host, request));
  const codec::json::Value* ok = v.find("ok");
  const codec::json::Value* m = ok ? ok->find(member) : nullptr;
  EXPECT_TRUE(m && m->is_string()) << request;
  return m && m->is_string() ? std::string(m->as_string()) : std::string();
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

// An apply request of one command's JSON text.
inline std::string apply_request(std::string_view command) {
  return R"({"type":"apply","command":)" + std::string(command) + "}";
}

// A member ("code", "message") of a reply's error, empty for an "ok" reply.
inline std::string error_member_of(std::string_view reply, std::string_view member) {
  codec::json::Value v = parsed(reply);
  const codec::json::Value* err = v.find("err");
  return err && err->find(member) ? err->find(member)->as_string() : std::string();
}

// The error code of a reply, empty for an "ok" reply.
inline std::string error_code_of(std::string_view reply) { return error_member_of(reply, "code"); }

// What a failed command must leave as it found it: the cells (as the
// snapshot writes them), the bytes a save writes, the revision, the undo and
// redo depths and the saved marker.
struct HostState {
  std::string cells;
  std::string xlsx;
  std::uint64_t revision = 0;
  std::size_t undo = 0;
  std::size_t redo = 0;
  bool dirty = false;
  friend bool operator==(const HostState&, const HostState&) = default;
};

inline HostState state_of(CalcHost& host) {
  return HostState{ok_text(host, R"({"type":"saveSnapshotJson"})", "json"),
                   ok_text(host, R"({"type":"saveXlsx"})", "bytesBase64"), host.revision(), host.undo_depth(),
                   host.redo_depth(), host.dirty()};
}

}  // namespace calc_core::dispatch::testing
