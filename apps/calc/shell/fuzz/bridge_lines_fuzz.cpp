// Fuzz target of calc-bridge's line reader: any bytes as one input line.
// Every line gives one request or a refusal, and the reply line built for
// it is one JSON object. A call's message reads back as the command the
// line named, with the line's arguments or an empty object, and a line
// written from the request reads as the same request.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "calc_shell/bridge_lines.h"
#include "codec/json.h"

namespace json = codec::json;
namespace bridge = calc_shell::bridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bridge::Line line = bridge::read_line(text);
  std::string reply = R"({"ok":true})";
  if (const auto* refused = std::get_if<bridge::Refused>(&line.request)) reply = bridge::error_reply(refused->error);
  auto written = json::parse(bridge::reply_line(line.id, reply));
  if (!written || !written->find("reply")) __builtin_trap();

  const auto* call = std::get_if<bridge::Call>(&line.request);
  if (!call) return 0;
  auto message = json::parse(call->message);
  if (!message) __builtin_trap();
  const json::Value* cmd = message->find("cmd");
  const json::Value* args = message->find("args");
  if (!cmd || !cmd->is_string() || !args) __builtin_trap();
  // The same call as a line of its own: label, command and arguments.
  std::string again = "{";
  if (line.id) {
    again += "\"id\":";
    json::append_unsigned(again, *line.id);
    again += ",";
  }
  again += "\"label\":";
  json::append_quoted(again, call->label);
  again += ",\"cmd\":";
  json::append_quoted(again, cmd->as_string());
  again += ",\"args\":";
  json::Writer w(again);
  w.value(*args);
  again += "}";
  if (!(bridge::read_line(again) == line)) __builtin_trap();
  return 0;
}
