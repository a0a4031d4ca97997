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
  std::string dispatch(std::string_view request) override { return calc_core::dispatch::dispatch(host_, request); }
  std::string open_xlsx(std::string bytes, const std::string& name) override {
    std::string reply = calc_core::dispatch::open_xlsx(host_, bytes, name);
    std::string().swap(bytes);
    return reply;
  }

 private:
  calc_core::dispatch::CalcHost host_{calc_core::CalcDocument{}, calc_core::dispatch::kUndoLimit};
};

}  // namespace

std::unique_ptr<DocumentHost> calc_document_host() { return std::make_unique<CalcDocumentHost>(); }

}  // namespace calc_shell::windows
