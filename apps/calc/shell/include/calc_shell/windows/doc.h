// calc_shell::windows::Doc: the record of one document window: its file
// binding (which file the document belongs to), its document host, the queue
// of files waiting to be opened in it, and its close guard.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app_common/launch/queue.h"

namespace calc_shell::windows {

// The file binding of a window. Every operation takes the binding's mutex
// for its whole run.
class DocPath {
 public:
  // A file's bytes are being handed to the page to be opened.
  void opening(std::string path);
  // A recovery copy taken while the document was bound to `path` (whose
  // stamp was then `stamp`) is being handed to the page to be restored.
  void recovering(std::string path, std::optional<std::string> stamp);
  // The document has been saved to `path`.
  void set(std::string path);
  // The stamp the bound file must still have for a save in place: the file
  // as it was read when opened, as it was written by the last save, or as it
  // was when a restored recovery copy was taken; none when the file could
  // not be looked at. A file changed since by another program is not written
  // over without asking.
  [[nodiscard]] std::optional<std::string> guard_stamp() const;
  [[nodiscard]] std::optional<std::string> current() const;
  // The file being opened at `path` could not be read after all: the
  // window holds it no more, as if its dialog had never picked it.
  void not_opened(const std::string& path);
  // The path being opened (handed to the page or picked for it), if any.
  [[nodiscard]] std::optional<std::string> opening_path() const;
  // The current path, else the one being opened, else none.
  [[nodiscard]] std::optional<std::string> bound() const;
  [[nodiscard]] bool loaded() const;
  // No file bound or being opened and nothing loaded since the last new document.
  [[nodiscard]] bool untouched() const;

  // Keeps the binding in step with a document request and its reply: only
  // a success reply (one beginning with {"ok") of "openXlsx", "openText",
  // "restoreRecovery", "loadSnapshotJson" or "newDocument" changes it.
  void observe(std::string_view request, std::string_view reply);
  // The same for a request whose type is known.
  void observe_type(std::string_view type, std::string_view reply);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> current_path_;
  std::optional<std::string> opening_path_;
  std::optional<std::string> opening_stamp_;
  std::optional<std::string> recovering_path_;
  std::optional<std::string> recovering_stamp_;
  std::optional<std::string> guard_stamp_;
  bool loaded_ = false;
};

// A file's stamp: its modification time in nanoseconds and its size; none
// when the file cannot be looked at.
[[nodiscard]] std::optional<std::string> file_stamp(const std::string& path);

// The "type" of a document request read on its own: an object's "type"
// member (other members skipped) or an array's only element; none when the
// text is anything else.
[[nodiscard]] std::optional<std::string> request_type(std::string_view request);

// What runs a window's document requests: the document protocol over the
// window's undo host (calc_document_host), or a stand-in in tests. Called
// under the record's host lock only.
class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  // The reply text ({"ok":…} or {"err":…}) of one request text.
  [[nodiscard]] virtual std::string dispatch(std::string_view request) = 0;
  // The reply text of "openXlsx" for a file's own bytes. By default the
  // request is written out with their base64 and dispatched; the document
  // core's host takes the bytes as they are.
  [[nodiscard]] virtual std::string open_xlsx(std::string bytes, const std::string& name);
};

// Answers every request with the protocol's error reply saying document
// requests are not available yet.
[[nodiscard]] std::unique_ptr<DocumentHost> unavailable_host();

// A document window's host: a new empty document under an undo host that
// keeps the window's 200 undo steps, clean at revision 0; each request runs
// through the document protocol. Defined apart from the rest of the shell,
// in the one place that sees the document core's types.
[[nodiscard]] std::unique_ptr<DocumentHost> calc_document_host();

// The window's document host behind its own mutex.
class CalcState {
 public:
  explicit CalcState(std::unique_ptr<DocumentHost> host) : host_(std::move(host)) {}
  [[nodiscard]] std::string dispatch(std::string_view request);
  [[nodiscard]] std::string open_xlsx(std::string bytes, const std::string& name);

 private:
  std::mutex mutex_;
  std::unique_ptr<DocumentHost> host_;
};

struct Doc {
  explicit Doc(std::unique_ptr<DocumentHost> document = unavailable_host()) : host(std::move(document)) {}

  DocPath binding;
  CalcState host;
  // The paths waiting to be opened in this window.
  app_common::launch::LaunchQueue queue;
  // While set, a close request of the window asks the page instead.
  std::atomic<bool> close_guard{false};
};

// Runs one request through the record's host, then lets the binding observe
// the request and the reply; the two locks are never held together.
[[nodiscard]] std::string dispatch(Doc& doc, std::string_view request);

// Opens a workbook of the file's own bytes in the record's host, as
// dispatch does an "openXlsx" request, the binding observing its reply.
[[nodiscard]] std::string open_workbook(Doc& doc, std::string bytes, const std::string& name);

// The calling window of a command: its label and its record.
struct CurrentDoc {
  std::string label;
  std::shared_ptr<Doc> doc;
};

}  // namespace calc_shell::windows
