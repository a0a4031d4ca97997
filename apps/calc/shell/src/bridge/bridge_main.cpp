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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "bridge/headless_platform.h"
#include "calc_shell/bridge_lines.h"
#include "calc_shell/origin.h"
#include "calc_shell/startup.h"
#include "codec/json.h"

namespace {

namespace json = codec::json;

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
  write_line(calc_shell::bridge::reply_line(id, reply_json));
}

void handle(calc_shell::HeadlessPlatform& platform, const std::string& text) {
  namespace bridge = calc_shell::bridge;
  bridge::Line line = bridge::read_line(text);
  const auto id = line.id;
  if (auto* refused = std::get_if<bridge::Refused>(&line.request)) {
    write_reply(id, bridge::error_reply(refused->error));
    return;
  }
  if (auto* answers = std::get_if<bridge::DialogAnswers>(&line.request)) {
    const std::size_t queued = platform.script_dialogs(std::move(answers->answers));
    write_reply(id, "{\"ok\":" + std::to_string(queued) + "}");
    return;
  }
  if (auto* close = std::get_if<bridge::Close>(&line.request)) {
    write_reply(id, platform.close_window(close->label) ? R"({"ok":true})" : R"({"ok":false})");
    return;
  }
  if (auto* open = std::get_if<bridge::Open>(&line.request)) {
    calc_shell::WindowSpec spec;
    spec.config.label = open->label;
    auto created = platform.create_window(spec);
    write_reply(id, created ? R"({"ok":true})" : bridge::error_reply(created.error()));
    return;
  }
  auto& call = std::get<bridge::Call>(line.request);
  const auto labels = platform.window_labels();
  if (std::find(labels.begin(), labels.end(), call.label) == labels.end()) {
    write_reply(id, bridge::error_reply("no window " + call.label));
    return;
  }
  ++pending;
  platform.sink()->on_invoke(call.label, calc_shell::app_url("index.html"), call.message,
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
  // The stores put their files in the per-user data directory, which is
  // taken only as an absolute path: a relative folder is the working
  // directory's, as a command line means it.
  std::error_code cwd_ec;
  if (data_dir->is_relative()) data_dir = std::filesystem::absolute(*data_dir, cwd_ec);
  if (cwd_ec) {
    std::fprintf(stderr, "calc-bridge: --data-dir %s: %s\n", data_dir->c_str(), cwd_ec.message().c_str());
    return 2;
  }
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
