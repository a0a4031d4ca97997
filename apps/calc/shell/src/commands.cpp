// The command table: each command's placement, its arguments in fill order,
// and its body; and the handler that fills the arguments and runs the body
// where it belongs.
#include "calc_shell/commands.h"

#include <array>
#include <new>

#include "app_common/connector/model.h"
#include "app_common/session/session.h"
#include "calc_shell/ai_origins.h"
#include "calc_shell/command_args.h"
#include "calc_shell/config.h"
#include "calc_shell/connectors.h"
#include "calc_shell/files.h"
#include "calc_shell/launch.h"
#include "calc_shell/pdf.h"
#include "calc_shell/session.h"
#include "calc_shell/smoke.h"
#include "calc_shell/windows/desktop.h"
#include "calc_shell/windows/menu.h"
#include "mobile_plugin/pdf.h"
#include "mobile_plugin/plugin.h"

namespace calc_shell {

namespace json = codec::json;

namespace {

Reply ping(Call&) { return json::Value(ping_text()); }

// The request runs through the calling window's document host; a protocol
// failure travels inside the reply, so the call itself never fails.
Reply dispatch(Call& call) {
  auto request = Args(call.command, call.args).required<std::string>("request");
  if (!request) return reject(request.error());
  return json::Value(windows::dispatch(*windows::desktop::current_doc(call).doc, *request));
}

// The document picker, share sheet and document providers of mobile shells:
// the plug-in has none of them here, so the answer is its Unsupported error.
// `picker` says whether the call hands the plug-in a workbook picker's types.
Reply mobile_document(Call& call, bool picker) {
  App* app = call.app;
  auto answer = blocking<mobile_plugin::MobilePluginError>(app->runtime(), [app, picker] {
    (void)app->get<mobile_plugin::MolvaneMobile>();
    if (picker) (void)mobile_plugin::spreadsheet_document_types();
    return mobile_plugin::MobilePluginError::unsupported();
  });
  if (!answer) return reject(answer.error());
  return reject(answer->text());
}

Reply mobile_with_picker(Call& call) { return mobile_document(call, true); }
Reply mobile_without_picker(Call& call) { return mobile_document(call, false); }

constexpr Placement M = Placement::Main;
constexpr Placement T = Placement::Task;
using A = ArgType;

constexpr ArgSpec kNone[] = {{"", A::Text, true}};
constexpr std::span<const ArgSpec> none(kNone, 0);

constexpr ArgSpec kSmoke[] = {{"report", A::SmokeReport}};
constexpr ArgSpec kDispatch[] = {{"request", A::Text}};
constexpr ArgSpec kOpenDialog[] = {{"dialog", A::Dialog, true}, {"withBytes", A::Boolean, true}};
constexpr ArgSpec kOpenPicked[] = {{"as", A::Text}};
constexpr ArgSpec kSaveFile[] = {
    {"suggestedName", A::Text}, {"bytesBase64", A::Text}, {"saveAs", A::Boolean}, {"dialog", A::Dialog, true}, {"format", A::Text, true}};
constexpr ArgSpec kId[] = {{"id", A::Text}};
constexpr ArgSpec kRecoveryPut[] = {{"entry", A::RecoveryEntry}};
constexpr ArgSpec kCloseGuard[] = {{"on", A::Boolean}};
constexpr ArgSpec kTargetPath[] = {{"target", A::Target}, {"path", A::Text}};
constexpr ArgSpec kConnectorWrite[] = {{"target", A::Target},
                                       {"path", A::Text},
                                       {"bytesBase64", A::Text},
                                       {"ifMatch", A::Text, true},
                                       {"ifNoneMatch", A::Boolean, true}};
constexpr ArgSpec kConnectorRename[] = {
    {"target", A::Target}, {"from", A::Text}, {"to", A::Text}, {"overwrite", A::Boolean, true}};
constexpr ArgSpec kJson[] = {{"json", A::Text}};
constexpr ArgSpec kSecretSet[] = {{"id", A::Text}, {"secret", A::Text}};
constexpr ArgSpec kPdf[] = {{"suggestedName", A::Text}, {"paper", A::Paper}};
constexpr ArgSpec kExportPdf[] = {
    {"suggestedName", A::Text}, {"paper", A::Paper}, {"dialog", A::Dialog, true}, {"pages", A::Count, true}};
constexpr ArgSpec kTakeLaunch[] = {{"open", A::Boolean}, {"withBytes", A::Boolean, true}};
constexpr ArgSpec kRecentOpen[] = {{"path", A::Text}, {"withBytes", A::Boolean, true}};
constexpr ArgSpec kDocumentBytes[] = {{"suggestedName", A::Text}, {"bytesBase64", A::Text}};
constexpr ArgSpec kSaveDocument[] = {{"suggestedName", A::Text}, {"bytesBase64", A::Text}, {"saveAs", A::Boolean}};
constexpr ArgSpec kMenuTexts[] = {{"texts", A::MenuTexts}};
constexpr ArgSpec kAiOrigins[] = {{"origins", A::AiOrigins}};

constexpr std::array<CommandEntry, 41> kCommands = {{
    {"ping", M, none, ping},
    {"smoke_report", T, kSmoke, smoke_report},
    {"dispatch", M, kDispatch, dispatch},
    {"open_file_dialog", T, kOpenDialog, open_file_dialog},
    {"save_file", T, kSaveFile, save_file},
    {"recent_list", M, none, recent_list},
    {"recent_open", T, kRecentOpen, recent_open},
    {"recovery_list", M, none, recovery_list},
    {"recovery_get", M, kId, recovery_get},
    {"recovery_put", M, kRecoveryPut, recovery_put},
    {"recovery_remove", M, kId, recovery_remove},
    {"set_close_guard", M, kCloseGuard, windows::desktop::set_close_guard},
    {"print_webview", M, none, print_webview},
    {"connector_list", T, kTargetPath, connector_list},
    {"connector_stat", T, kTargetPath, connector_stat},
    {"connector_read", T, kTargetPath, connector_read},
    {"connector_write", T, kConnectorWrite, connector_write},
    {"connector_mkdir", T, kTargetPath, connector_mkdir},
    {"connector_delete", T, kTargetPath, connector_delete},
    {"connector_rename", T, kConnectorRename, connector_rename},
    {"connector_store_load", T, none, connector_store_load},
    {"connector_store_save", T, kJson, connector_store_save},
    {"connector_secret_get", T, kId, connector_secret_get},
    {"connector_secret_set", T, kSecretSet, connector_secret_set},
    {"connector_secret_delete", T, kId, connector_secret_delete},
    {"share_pdf", T, kPdf, pdf::share_pdf},
    {"print_pdf", T, kPdf, pdf::print_pdf},
    {"export_pdf", T, kExportPdf, pdf::export_pdf},
    {"take_launch_documents", T, kTakeLaunch, take_launch_documents},
    {"launch_pending", M, none, launch_pending},
    {"take_launch_document", T, none, mobile_without_picker},
    {"share_document", T, kDocumentBytes, mobile_with_picker},
    {"export_document", T, kDocumentBytes, mobile_with_picker},
    {"save_document", T, kSaveDocument, mobile_with_picker},
    {"open_document", T, none, mobile_with_picker},
    {"menu_texts", M, kMenuTexts, windows::desktop::menu_texts},
    {"window_new", T, none, windows::desktop::window_new},
    {"close_cancelled", M, none, windows::desktop::close_cancelled},
    {"ai_origins_set", T, kAiOrigins, ai_origins_set},
    {"export_pdf_ready", M, none, pdf::export_pdf_ready},
    {"open_picked", T, kOpenPicked, open_picked},
}};

template <class T>
std::expected<void, std::string> check(const Args& a, const ArgSpec& spec) {
  if (spec.optional) {
    auto r = a.optional<T>(spec.key);
    if (!r) return std::unexpected(std::move(r.error()));
  } else {
    auto r = a.required<T>(spec.key);
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return {};
}

// A command that runs out of memory (a large file, a large answer) fails
// alone, with a text the page shows; the process, and every window's work
// with it, goes on.
Reply run_body(const CommandEntry& entry, Call& call) {
  try {
    return entry.body(call);
  } catch (const std::bad_alloc&) {
    return reject("out of memory in " + std::string(entry.name));
  }
}

}  // namespace

std::string ping_text() { return std::string(kProductName) + " " + std::string(kVersion); }

std::span<const CommandEntry> command_table() { return kCommands; }

const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& e : kCommands)
    if (e.name == name) return &e;
  return nullptr;
}

std::expected<void, std::string> fill_args(const CommandEntry& entry, const json::Value& args) {
  const Args a(entry.name, args);
  for (const ArgSpec& spec : entry.args) {
    std::expected<void, std::string> r;
    switch (spec.type) {
      case ArgType::Text: r = check<std::string>(a, spec); break;
      case ArgType::Boolean: r = check<bool>(a, spec); break;
      case ArgType::Count: r = check<std::uint32_t>(a, spec); break;
      case ArgType::Dialog: r = check<DialogText>(a, spec); break;
      case ArgType::Paper: r = check<mobile_plugin::pdf::Paper>(a, spec); break;
      case ArgType::RecoveryEntry: r = check<app_common::session::RecoveryEntry>(a, spec); break;
      case ArgType::MenuTexts: r = check<windows::desktop::MenuTexts>(a, spec); break;
      case ArgType::Target: r = check<app_common::connector::ConnectorTarget>(a, spec); break;
      case ArgType::SmokeReport: r = check<SmokeReport>(a, spec); break;
      case ArgType::AiOrigins: r = check<std::vector<AiOriginEntry>>(a, spec); break;
    }
    if (!r) return r;
  }
  return {};
}

InvokeHandler command_handler() {
  return [](Call call, Responder respond) {
    const CommandEntry* entry = find_command(call.command);
    if (entry == nullptr) {
      respond(reject(command_not_found(call.command)));
      return;
    }
    if (auto filled = fill_args(*entry, call.args); !filled) {
      respond(reject(std::move(filled.error())));
      return;
    }
    if (entry->placement == Placement::Main) {
      respond(run_body(*entry, call));
      return;
    }
    call.app->runtime().tasks.post(
        [entry, call = std::move(call), respond = std::move(respond)]() mutable { respond(run_body(*entry, call)); });
  };
}

}  // namespace calc_shell
