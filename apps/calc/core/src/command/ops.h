// The per-kind operations of the command box: each kind's payload is made,
// copied, destroyed, compared, written and read by one table of functions
// that its family's file (kinds/<family>.cpp) defines. This header names the
// tables only; kinds/payload_ops.h makes them.
#pragma once

#include <string_view>

#include "calc_core/command/command.h"

namespace codec::json::detail {
struct TaggedParts;
}  // namespace codec::json::detail

namespace calc_core::detail {

// The tag member of a command's JSON form.
inline constexpr std::string_view kCommandTag = "type";

struct CommandOps {
  void* (*make)();  // the payload with its members' defaults
  void* (*copy)(const void* payload);
  void (*destroy)(void* payload) noexcept;
  bool (*equal)(const void* a, const void* b);
  // The payload's members without the braces, after the tag.
  void (*write_members)(codec::json::Writer& w, const void* payload);
  // Reads the members from a buffered reader; on success `out` owns a new
  // payload, on failure it is untouched.
  codec::json::Status (*read)(const codec::json::Reader& r, const codec::json::detail::TaggedParts& parts,
                              void*& out);
  bool has_members;
};

// The operations of `kind`.
[[nodiscard]] const CommandOps& command_ops(CommandKind kind) noexcept;

#define CALC_COMMAND_OPS_DECLARE(wire, type) extern const CommandOps ops_##type;
CALC_COMMAND_KINDS(CALC_COMMAND_OPS_DECLARE)
#undef CALC_COMMAND_OPS_DECLARE

}  // namespace calc_core::detail
