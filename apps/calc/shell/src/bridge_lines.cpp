// The line reader of calc-bridge: a line's members read by its record, then
// the one request it makes.
#include "calc_shell/bridge_lines.h"

#include "codec/json.h"

namespace calc_shell::bridge {

namespace {

namespace json = codec::json;

struct Record {
  std::optional<std::uint64_t> id;
  std::string label = "main";
  std::optional<std::string> cmd;
  std::optional<json::Value> args;
  std::optional<std::string> close;
  std::optional<std::string> open;
  std::optional<std::vector<std::optional<std::string>>> dialogAnswers;
  static constexpr auto json = json::members(
      "BridgeLine", json::optional("id", &Record::id),
      json::defaulted("label", &Record::label, [] { return std::string("main"); }), json::optional("cmd", &Record::cmd),
      json::optional("args", &Record::args), json::optional("close", &Record::close),
      json::optional("open", &Record::open), json::optional("dialogAnswers", &Record::dialogAnswers));
};

}  // namespace

Line read_line(std::string_view text) {
  auto record = json::read<Record>(text);
  if (!record) return Line{std::nullopt, Refused{"bad line: " + record.error().text()}};
  Record& r = *record;
  if (r.dialogAnswers) return Line{r.id, DialogAnswers{std::move(*r.dialogAnswers)}};
  if (r.close) return Line{r.id, Close{std::move(*r.close)}};
  if (r.open) return Line{r.id, Open{std::move(*r.open)}};
  if (!r.cmd) return Line{r.id, Refused{"a line needs cmd, close or open"}};
  std::string message;
  json::Writer w(message);
  w.begin_object();
  w.key("cmd");
  w.string(*r.cmd);
  w.key("args");
  if (r.args)
    w.value(*r.args);
  else
    w.begin_object(), w.end_object();
  w.end_object();
  return Line{r.id, Call{std::move(r.label), std::move(message)}};
}

std::string reply_line(std::optional<std::uint64_t> id, std::string_view reply_json) {
  std::string out = "{\"id\":";
  if (id)
    json::append_unsigned(out, *id);
  else
    out += "null";
  out += ",\"reply\":";
  out += reply_json;
  out += "}";
  return out;
}

std::string error_reply(std::string_view text) {
  std::string out = "{\"err\":";
  json::append_quoted(out, text);
  out += "}";
  return out;
}

}  // namespace calc_shell::bridge
