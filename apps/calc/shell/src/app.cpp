// The application on the platform layer: building, the ready sequence, the
// invoke channel's routing and the shell's own event and window calls.
#include "calc_shell/app.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <thread>

#include "calc_shell/config.h"
#include "calc_shell/origin.h"
#include "calc_shell/shim.h"
#include "codec/kept_buffer.h"

namespace calc_shell {

namespace json = codec::json;

namespace {

// The message the page's shim sends: the command name and its arguments.
struct InvokeMessage {
  std::string cmd;
  std::optional<json::Value> args;
  static constexpr auto json = json::members("InvokeMessage", json::required("cmd", &InvokeMessage::cmd),
                                             json::optional("args", &InvokeMessage::args));
};

struct EventTarget {
  std::string kind;
  std::optional<std::string> label;
  static constexpr auto json = json::members("EventTarget", json::required("kind", &EventTarget::kind),
                                             json::optional_trailing("label", &EventTarget::label));
};

// Event names may hold letters, digits and "-", "/", ":", "_" only, so a
// name can never be more than a name in the scripts that carry it.
bool is_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

bool is_target_kind(std::string_view kind) {
  return kind == "Any" || kind == "AnyLabel" || kind == "App" || kind == "Window" || kind == "Webview" ||
         kind == "WebviewWindow";
}

}  // namespace

Builder::Builder() : state_(std::make_shared<StateRegistry>()) {}

Builder& Builder::single_instance(LaunchHook on_launch) {
  parts_.single_instance = std::move(on_launch);
  return *this;
}

Builder& Builder::plugin(Plugin p) {
  parts_.plugins.push_back(std::move(p));
  return *this;
}

Builder& Builder::on_page_load(PageLoadHook hook) {
  parts_.page_load = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHook hook) {
  parts_.window_event = std::move(hook);
  return *this;
}

Builder& Builder::on_setup(SetupHook hook) {
  parts_.setup = std::move(hook);
  return *this;
}

Builder& Builder::on_menu_event(MenuHook hook) {
  parts_.menu = std::move(hook);
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  parts_.invoke = std::move(handler);
  return *this;
}

std::vector<std::string> Builder::plugin_names() const {
  std::vector<std::string> names;
  for (const Plugin& p : parts_.plugins) names.push_back(p.name);
  return names;
}

std::expected<std::unique_ptr<App>, BuildStop> Builder::build(Platform& platform, AppConfig config,
                                                              const std::vector<std::string>& args,
                                                              const std::string& cwd) {
  if (parts_.single_instance) {
    auto first = platform.claim_single_instance(config.identifier, args, cwd);
    if (!first) return std::unexpected(BuildStop{false, std::move(first.error())});
    if (!*first) return std::unexpected(BuildStop{true, {}});
  }
  auto app = std::make_unique<App>(platform, std::move(config), state_, std::move(parts_));
  for (const Plugin& p : app->parts_.plugins) {
    if (!p.setup) continue;
    if (auto r = p.setup(*app); !r) return std::unexpected(BuildStop{false, p.name + ": " + r.error()});
  }
  return app;
}

App::App(Platform& platform, AppConfig config, std::shared_ptr<StateRegistry> state, AppParts parts)
    : platform_(platform), config_(std::move(config)), state_(std::move(state)), parts_(std::move(parts)) {
  platform_.set_sink(this);
}

App::~App() {
  // Running commands finish while everything they use is still there; one
  // waiting for the main thread gives up.
  ending_ = true;
  runtime_.tasks.shutdown();
  runtime_.blocking.shutdown();
  platform_.set_sink(nullptr);
}

int App::run() {
  struct Ended {
    std::atomic<bool>& flag;
    ~Ended() { flag = true; }
  } ended{ending_};
  return platform_.run([this] {
    for (const WindowConfig& w : config_.windows) {
      if (!w.create_at_startup) continue;
      if (auto r = create_window(w); !r) {
        std::fprintf(stderr, "Failed to setup app: %s\n", r.error().c_str());
        platform_.exit(101);
        return;
      }
    }
    if (parts_.setup) parts_.setup(*this);
  });
}

std::vector<std::string> App::page_scripts(const std::string& label) const {
  std::vector<std::string> scripts{ipc_shim_script(label)};
  // The page learns the report address only when the policy lets it connect there.
  if (!report_origin(report_address()).empty())
    scripts.push_back(report_address_script(report_address()));
  for (const Plugin& p : parts_.plugins) scripts.insert(scripts.end(), p.page_scripts.begin(), p.page_scripts.end());
  return scripts;
}

std::expected<void, std::string> App::create_window(const WindowConfig& window, std::optional<int> x,
                                                    std::optional<int> y) {
  WindowSpec spec;
  spec.config = window;
  spec.url = app_url(window.page);
  spec.page_scripts = page_scripts(window.label);
  spec.x = x;
  spec.y = y;
  return platform_.create_window(spec);
}

std::size_t App::emit_to(const std::string& label, const std::string& event) {
  std::size_t called = 0;
  for (const auto& [window, list] : listeners_) {
    for (const Listener& l : list) {
      if (l.event != event) continue;
      const bool addressed = l.target_kind == "Any" || (l.target_label && *l.target_label == label);
      if (!addressed) continue;
      if (platform_.eval_script(window, event_callback_script(l.handler, event, l.id))) ++called;
    }
  }
  return called;
}

void App::forget_listeners(const std::string& label) { listeners_.erase(label); }

void App::on_invoke(const std::string& label, const std::string& page_uri, const std::string& message,
                    InvokeResponder respond) {
  // Only the program's own pages may call it: a page from anywhere else
  // (were one ever shown) gets a refusal and nothing runs.
  if (!is_own_origin(page_uri)) {
    respond(reply_text(reject("calls from pages outside the application are refused")));
    return;
  }
  auto parsed = json::read<InvokeMessage>(message);
  if (!parsed) {
    respond(reply_text(reject("malformed call: " + parsed.error().text())));
    return;
  }
  json::Value args = parsed->args ? std::move(*parsed->args) : json::Value(json::Value::Object{});
  if (!args.is_object()) {
    respond(reply_text(reject("invalid args for command `" + parsed->cmd + "`: the arguments are not an object")));
    return;
  }
  if (parsed->cmd.starts_with("plugin:")) {
    respond(reply_text(shell_call(label, parsed->cmd, args)));
    return;
  }
  if (!parts_.invoke) {
    respond(reply_text(reject(command_not_found(parsed->cmd))));
    return;
  }
  // An answer given inside the call goes back at once; one from another
  // thread (a task command) is carried to the main thread, where the
  // platform expects it.
  Platform* platform = &platform_;
  auto shared = std::make_shared<InvokeResponder>(std::move(respond));
  parts_.invoke(Call{this, label, std::move(parsed->cmd), std::move(args)},
                [this, platform, shared](Reply reply) {
                  // The answer's text is one more copy of a large answer (a
                  // file's base64): without room for it the call fails, not
                  // the process.
                  std::string text;
                  try {
                    text = reply_text(reply);
                  } catch (const std::bad_alloc&) {
                    reply = reject("out of memory writing the answer");
                    text = reply_text(reply);
                  }
                  // A long answer (a document's patch of many cells) is
                  // written out: its buffer serves the next long one.
                  if (reply && reply->is_string()) codec::memory::reply_buffers().give_back(std::move(reply->as_string()));
                  if (on_main_thread()) {
                    (*shared)(std::move(text));
                    return;
                  }
                  platform->post([shared, text = std::move(text)]() mutable { (*shared)(std::move(text)); });
                });
}

Reply App::shell_call(const std::string& label, const std::string& command, const json::Value& args) {
  const Args a(command, args);
  if (command == "plugin:event|listen") {
    auto event = a.required<std::string>("event");
    if (!event) return reject(event.error());
    auto target = a.required<EventTarget>("target");
    if (!target) return reject(target.error());
    auto handler = a.required<std::uint32_t>("handler");
    if (!handler) return reject(handler.error());
    if (!is_event_name(*event)) return reject("invalid event name " + *event);
    if (!is_target_kind(target->kind)) return reject("invalid event target " + target->kind);
    Listener l{next_listener_++, *event, target->kind, target->label, *handler};
    listeners_[label].push_back(l);
    return json::Value(static_cast<std::uint64_t>(l.id));
  }
  if (command == "plugin:event|unlisten") {
    auto event = a.required<std::string>("event");
    if (!event) return reject(event.error());
    auto id = a.required<std::uint32_t>("eventId");
    if (!id) return reject(id.error());
    auto it = listeners_.find(label);
    if (it != listeners_.end())
      std::erase_if(it->second, [&](const Listener& l) { return l.id == *id && l.event == *event; });
    return json::Value(nullptr);
  }
  if (command == "plugin:window|set_title" || command == "plugin:window|close") {
    // A page may retitle and close only its own window.
    auto target = a.optional<std::string>("label");
    if (!target) return reject(target.error());
    if (*target && **target != label) return reject("a page may only change its own window");
    if (command == "plugin:window|close") {
      platform_.close_window(label);
      return json::Value(nullptr);
    }
    auto title = a.required<std::string>("value");
    if (!title) return reject(title.error());
    platform_.set_title(label, *title);
    return json::Value(nullptr);
  }
  return reject(command + " not allowed");
}

void App::on_page_load(const std::string& label, LoadPhase phase, const std::string& uri) {
  // A new page starts without the listeners of the one before it.
  if (phase == LoadPhase::Started) forget_listeners(label);
  if (parts_.page_load) parts_.page_load(*this, label, phase, uri);
}

void App::on_window_event(const std::string& label, WindowEvent& event) {
  if (parts_.window_event) parts_.window_event(*this, label, event);
  if (event.kind == WindowEvent::Kind::Destroyed) {
    forget_listeners(label);
    if (platform_.window_labels().empty()) platform_.exit(0);
  }
}

void App::on_forwarded_launch(std::vector<std::string> args, std::string cwd) {
  if (parts_.single_instance) (*parts_.single_instance)(*this, std::move(args), std::move(cwd));
}

void App::on_menu_event(const std::string& id) {
  if (parts_.menu) parts_.menu(*this, id);
}

}  // namespace calc_shell
