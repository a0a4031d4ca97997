// calc-bridge: the program's command table without windows, for tests that
// drive the back end the way a page does. One JSON object a line on
// standard input, one a line on standard output:
//
//   in   {"id":1,"label":"main","cmd":"ping","args":{}}    a call from the page of window "main"
//        {"id":2,"close":"main"}                         a close request of a window
//        {"id":3,"open":"doc-1"}                         a new window with that label
//        {"id":4,"dialogAnswers":["/tmp/a.xlsx",null]}   answers for the next file dialogs, in
//                                                        order (null: cancelled); with none
//                                                        queued a dialog is cancelled
//   out  {"id":1,"reply":{"ok":"Molvane Calc 3.14159.0"}}  the call's reply
//        {"label":"main","script":"…"}                     what the shell runs in that page (events)
//        {"dialog":{"kind":"open","label":"main",…}}    a file dialog shown: its title, start
//                                                        folder, suggested name, filters (name,
//                                                        patterns) and the answer it gave
//        {"exit":0}                                      the program ended with this status
//
// The per-user files go to a temporary folder removed at the end, or to the
// folder given with --data-dir. --dialog-answers FILE queues the answers of
// a JSON array in FILE before the first call. End of input ends the program
// with status 0.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/headless_platform.h"
#include "calc_shell/origin.h"
#include "calc_shell/startup.h"
#include "codec/json.h"

namespace {

namespace json = codec::json;

struct Line {
  std::optional<std::uint64_t> id;
  std::string label = "main";
  std::optional<std::string> cmd;
  std::optional<json::Value> args;
  std::optional<std::string> close;
  std::optional<std::string> open;
  std::optional<std::vector<std::optional<std::string>>> dialogAnswers;
  static constexpr auto json = json::members(
      "BridgeLine", json::optional("id", &Line::id), json::defaulted("label", &Line::label, [] { return std::string("main"); }),
      json::optional("cmd", &Line::cmd), json::optional("args", &Line::args), json::optional("close", &Line::close),
      json::optional("open", &Line::open), json::optional("dialogAnswers", &Line::dialogAnswers));
};

// What a shown file dialog reports.
struct DialogFilter {
  std::string name;
  std::vector<std::string> patterns;
  static constexpr auto json =
      json::members("DialogFilter", json::required("name", &DialogFilter::name),
                    json::required("patterns", &DialogFilter::patterns));
};

struct DialogShown {
  std::string kind;
  std::string label;
  std::string title;
  std::optional<std::string> start;
  std::optional<std::string> suggested;
  std::vector<DialogFilter> filters;
  std::optional<std::string> answer;
  static constexpr auto json = json::members(
      "DialogShown", json::required("kind", &DialogShown::kind), json::required("label", &DialogShown::label),
      json::required("title", &DialogShown::title), json::optional("start", &DialogShown::start),
      json::optional("suggested", &DialogShown::suggested), json::required("filters", &DialogShown::filters),
      json::optional("answer", &DialogShown::answer));
};

struct DialogLine {
  DialogShown dialog;
  static constexpr auto json = json::members("DialogLine", json::required("dialog", &DialogLine::dialog));
};

std::mutex out_mutex;
// Calls not yet answered, and whether the input has ended: the program ends
// once both say there is nothing left (main thread only).
std::size_t pending = 0;
bool input_ended = false;

void end_when_idle(calc_shell::HeadlessPlatform& platform) {
  if (input_ended && pending == 0) platform.exit(0);
}

void write_line(const std::string& line) {
  std::lock_guard lock(out_mutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void write_reply(std::optional<std::uint64_t> id, const std::string& reply_json) {
  std::string out = "{\"id\":";
  if (id)
    json::append_unsigned(out, *id);
  else
    out += "null";
  out += ",\"reply\":" + reply_json + "}";
  write_line(out);
}

void handle(calc_shell::HeadlessPlatform& platform, const std::string& text) {
  auto line = json::read<Line>(text);
  if (!line) {
    std::string err;
    json::append_quoted(err, "bad line: " + line.error().text());
    write_reply(std::nullopt, "{\"err\":" + err + "}");
    return;
  }
  const auto labels = platform.window_labels();
  const auto exists = [&](const std::string& l) { return std::find(labels.begin(), labels.end(), l) != labels.end(); };
  if (line->dialogAnswers) {
    const std::size_t queued = platform.script_dialogs(std::move(*line->dialogAnswers));
    write_reply(line->id, "{\"ok\":" + std::to_string(queued) + "}");
    return;
  }
  if (line->close) {
    write_reply(line->id, platform.close_window(*line->close) ? R"({"ok":true})" : R"({"ok":false})");
    return;
  }
  if (line->open) {
    calc_shell::WindowSpec spec;
    spec.config.label = *line->open;
    auto created = platform.create_window(spec);
    std::string err;
    if (!created) json::append_quoted(err, created.error());
    write_reply(line->id, created ? R"({"ok":true})" : "{\"err\":" + err + "}");
    return;
  }
  if (!line->cmd) {
    write_reply(line->id, R"({"err":"a line needs cmd, close or open"})");
    return;
  }
  if (!exists(line->label)) {
    std::string err;
    json::append_quoted(err, "no window " + line->label);
    write_reply(line->id, "{\"err\":" + err + "}");
    return;
  }
  std::string message;
  json::Writer w(message);
  w.begin_object();
  w.key("cmd");
  w.string(*line->cmd);
  w.key("args");
  if (line->args)
    w.value(*line->args);
  else
    w.begin_object(), w.end_object();
  w.end_object();
  const auto id = line->id;
  ++pending;
  platform.sink()->on_invoke(line->label, calc_shell::app_url("index.html"), message,
                             [id, &platform](std::string reply) {
                               write_reply(id, reply);
                               --pending;
                               end_when_idle(platform);
                             });
}

}  // namespace

int main(int argc, char** argv) {
  // Requests arrive on std::cin only (replies leave through C stdio): a
  // cin kept in step with C stdio reads a character a call, and a pasted
  // block's request line is most of a megabyte.
  std::ios::sync_with_stdio(false);
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> answers_file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) data_dir = argv[++i];
    if (a == "--dialog-answers" && i + 1 < argc) answers_file = argv[++i];
  }
  std::optional<std::vector<std::optional<std::string>>> answers;
  if (answers_file) {
    std::ifstream in(*answers_file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto read = json::read<std::vector<std::optional<std::string>>>(text);
    if (!in || !read) {
      std::fprintf(stderr, "calc-bridge: --dialog-answers %s: %s\n", answers_file->c_str(),
                   read ? "cannot be read" : read.error().text().c_str());
      return 2;
    }
    answers = std::move(*read);
  }
  std::optional<std::filesystem::path> temporary;
  if (!data_dir) {
    std::string pattern = (std::filesystem::temp_directory_path() / "calc-bridge-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("calc-bridge: mkdtemp");
      return 1;
    }
    temporary = data_dir = pattern;
  }
  // The stores put their files in the per-user data directory.
  setenv("XDG_DATA_HOME", data_dir->c_str(), 1);

  calc_shell::HeadlessPlatform platform([](const std::string& label, const std::string& script) {
    std::string out = "{\"label\":";
    json::append_quoted(out, label);
    out += ",\"script\":";
    json::append_quoted(out, script);
    out += "}";
    write_line(out);
  });
  platform.on_dialog = [](std::string_view kind, const std::string& label, const calc_shell::FileDialogSpec& spec,
                          const std::optional<std::string>& answer) {
    DialogLine out{{std::string(kind), label, spec.title, spec.start_directory, spec.suggested_name, {}, answer}};
    for (const auto& [name, extensions] : spec.filters) {
      DialogFilter f{name, {}};
      for (const std::string& e : extensions) f.patterns.push_back(calc_shell::any_case_pattern(e));
      out.dialog.filters.push_back(std::move(f));
    }
    if (auto text = json::write(out)) write_line(*text);
  };
  if (answers) (void)platform.script_dialogs(std::move(*answers));
  std::thread reader([&platform] {
    std::string text;
    while (std::getline(std::cin, text)) {
      if (text.empty()) continue;
      platform.post([&platform, text] { handle(platform, text); });
    }
    platform.post([&platform] {
      input_ended = true;
      end_when_idle(platform);
    });
  });
  reader.detach();
  std::error_code ec;
  const int status = calc_shell::run(platform, {"calc-bridge"}, std::filesystem::current_path(ec).string());
  write_line("{\"exit\":" + std::to_string(status) + "}");
  if (temporary) std::filesystem::remove_all(*temporary, ec);
  std::_Exit(status);
}
