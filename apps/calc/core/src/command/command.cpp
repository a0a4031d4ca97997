// The command box and its JSON form. Nothing here sees a payload type: the
// tag is read here, and each kind's members are read, written, compared,
// copied and destroyed through its operations table, defined in its
// family's file under kinds/.
#include "calc_core/command/command.h"

#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include "codec/json.h"
#include "command/ops.h"

namespace calc_core {

namespace detail {
namespace {

#define CALC_COMMAND_OPS_ENTRY(wire, type) &ops_##type,
constexpr std::array<const CommandOps*, kCommandKindCount> kOps = {CALC_COMMAND_KINDS(CALC_COMMAND_OPS_ENTRY)};
#undef CALC_COMMAND_OPS_ENTRY

}  // namespace

const CommandOps& command_ops(CommandKind kind) noexcept { return *kOps[static_cast<std::size_t>(kind)]; }

void wrong_kind(CommandKind, CommandKind) { throw std::bad_variant_access(); }

std::string CommandJson::expecting() const { return "internally tagged enum CalcCommand"; }

codec::json::Status CommandJson::read(const codec::json::Reader& r, const codec::json::Value& v,
                                      CalcCommand& out) const {
  codec::json::detail::TaggedParts parts;
  if (auto s = codec::json::detail::read_tagged_parts(r, v, "CalcCommand", kCommandTag, kCommandNames, parts); !s)
    return s;
  const auto kind = static_cast<CommandKind>(parts.index);
  void* payload = nullptr;
  if (auto s = command_ops(kind).read(r.as_buffered(), parts, payload); !s) return s;
  out = CalcCommand::adopt(kind, payload);
  return {};
}

void CommandJson::write(codec::json::Writer& w, const CalcCommand& c) const {
  w.begin_object();
  w.key(kCommandTag);
  w.string(c.name());
  if (c.payload()) command_ops(c.kind()).write_members(w, c.payload());
  w.end_object();
}

}  // namespace detail

CalcCommand::CalcCommand() : payload_(detail::command_ops(CommandKind::SetInput).make()) {}

CalcCommand CalcCommand::defaults(CommandKind kind) { return CalcCommand(kind, detail::command_ops(kind).make()); }

CalcCommand::CalcCommand(const CalcCommand& other)
    : kind_(other.kind_), payload_(other.payload_ ? detail::command_ops(other.kind_).copy(other.payload_) : nullptr) {}

CalcCommand& CalcCommand::operator=(const CalcCommand& other) {
  // Copied first: `other` may live inside this command's own payload.
  if (this != &other) *this = CalcCommand(other);
  return *this;
}

CalcCommand& CalcCommand::operator=(CalcCommand&& other) noexcept {
  if (this == &other) return *this;
  // Taken before the old payload goes, which may hold `other`.
  const CommandKind kind = other.kind_;
  void* payload = std::exchange(other.payload_, nullptr);
  reset();
  kind_ = kind;
  payload_ = payload;
  return *this;
}

CalcCommand::~CalcCommand() { reset(); }

void CalcCommand::reset() noexcept {
  if (payload_) detail::command_ops(kind_).destroy(std::exchange(payload_, nullptr));
}

bool CalcCommand::has_members() const noexcept { return detail::command_ops(kind_).has_members; }

bool operator==(const CalcCommand& a, const CalcCommand& b) {
  if (a.kind_ != b.kind_) return false;
  if (!a.payload_ || !b.payload_) return a.payload_ == b.payload_;
  return detail::command_ops(a.kind_).equal(a.payload_, b.payload_);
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
