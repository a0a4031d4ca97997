// The document host of a window over the document core. This is the only
// translation unit of the shell that sees the core's command and document
// types: they are costly to compile, so everything else reaches them through
// DocumentHost.
#include "calc_core/dispatch/dispatch.h"
#include "calc_shell/windows/doc.h"

namespace calc_shell::windows {

namespace {

class CalcDocumentHost final : public DocumentHost {
 public:
  std::string dispatch(std::string_view request) override {
    std::string reply = calc_core::dispatch::dispatch(host_, request);
    if (reply.starts_with(R"({"err":{"code":"not_implemented")")) {
      auto read = calc_core::dispatch::read_request(request);
      if (read && read->kind() == calc_core::dispatch::RequestKind::NewDocument) return new_document();
    }
    return reply;
  }

 private:
  // Every page starts by asking for a new document. Until the protocol
  // answers that request itself, the host does what it means: an empty
  // workbook, both stacks emptied, clean, the revision raised, answered
  // with the workbook's info as the protocol's reply to it is.
  std::string new_document() {
    host_.replace(calc_core::CalcDocument{});
    return calc_core::dispatch::dispatch(host_, R"({"type":"info"})");
  }

  calc_core::dispatch::CalcHost host_{calc_core::CalcDocument{}, calc_core::dispatch::kUndoLimit};
};

}  // namespace

std::unique_ptr<DocumentHost> calc_document_host() { return std::make_unique<CalcDocumentHost>(); }

}  // namespace calc_shell::windows
