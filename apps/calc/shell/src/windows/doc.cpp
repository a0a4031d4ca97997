// The file binding of a document window and what document requests do to it.
#include "calc_shell/windows/doc.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "codec/base64.h"
#include "codec/json.h"

namespace calc_shell::windows {

namespace {

// Passes document requests to the window's host and keeps the record of which file the document
// belongs to. A path is first noted as opening or recovering and becomes the current one only when
// a reply that starts with ok is observed, so a failed open leaves the old binding alone. A save
// sets the path directly. A stamp of the file's time and size travels with the path, so that a
// later save can tell whether the file has changed. The host and the binding have separate locks,
// and the host's is released before the reply is observed.
struct RequestType {
  std::string type;
  static constexpr auto json = codec::json::members("RequestType", codec::json::required("type", &RequestType::type));
};

}  // namespace

std::optional<std::string> request_type(std::string_view request) {
  auto r = codec::json::read<RequestType>(request);
  if (!r) return std::nullopt;
  return std::move(r->type);
}

namespace {

class UnavailableHost final : public DocumentHost {
 public:
  std::string dispatch(std::string_view) override {
    // The reply starts with err, so observe ignores it and the binding stays as it was.
    return R"({"err":{"code":"internal","message":"document requests are not available yet"}})";
  }
};

}  // namespace

std::unique_ptr<DocumentHost> unavailable_host() { return std::make_unique<UnavailableHost>(); }

std::string DocumentHost::open_xlsx(std::string bytes, const std::string& name) {
  std::string request = R"({"type":"openXlsx","bytesBase64":")";
  request += codec::base64::encode(std::string_view(bytes));
  // Frees the raw bytes before the request is sent. Base64 turns 3 bytes into 4 characters, so a
  // 30 MB file already takes about 40 MB in the request.
  std::string().swap(bytes);
  request += R"(","name":)";
  // The name may contain quotes or backslashes, so it is escaped; base64 text needs no escaping
  // and is added as it is.
  codec::json::append_quoted(request, name);
  request += '}';
  return dispatch(request);
}

std::string CalcState::dispatch(std::string_view request) {
  // Held until the host has answered, so requests for one document run one after another.
  std::lock_guard lock(mutex_);
  return host_->dispatch(request);
}

std::string CalcState::open_xlsx(std::string bytes, const std::string& name) {
  std::lock_guard lock(mutex_);
  return host_->open_xlsx(std::move(bytes), name);
}

std::string dispatch(Doc& doc, std::string_view request) {
  std::string reply = doc.host.dispatch(request);
  doc.binding.observe(request, reply);
  return reply;
}

std::string open_workbook(Doc& doc, std::string bytes, const std::string& name) {
  std::string reply = doc.host.open_xlsx(std::move(bytes), name);
  // The type is given directly: the request was built inside the host, so there is no text here to
  // read it from.
  doc.binding.observe_type("openXlsx", reply);
  return reply;
}

void DocPath::opening(std::string path) {
  // The file as it was read: a save in place later writes over it only
  // while it is still so.
  std::optional<std::string> stamp = file_stamp(path);
  // Taken after the stamp was read, so that other threads do not wait for the disk.
  std::lock_guard lock(mutex_);
  opening_path_ = std::move(path);
  opening_stamp_ = std::move(stamp);
}

// The stamp comes from the caller and is not read now, because the file may have changed since the
// recovery copy was made.
void DocPath::recovering(std::string path, std::optional<std::string> stamp) {
  std::lock_guard lock(mutex_);
  recovering_path_ = std::move(path);
  recovering_stamp_ = std::move(stamp);
}

void DocPath::set(std::string path) {
  // The file as this save wrote it.
  std::optional<std::string> stamp = file_stamp(path);
  std::lock_guard lock(mutex_);
  current_path_ = std::move(path);
  opening_path_.reset();
  opening_stamp_.reset();
  guard_stamp_ = std::move(stamp);
}

std::optional<std::string> DocPath::guard_stamp() const {
  std::lock_guard lock(mutex_);
  return guard_stamp_;
}

std::optional<std::string> DocPath::current() const {
  std::lock_guard lock(mutex_);
  return current_path_;
}

void DocPath::not_opened(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Only the open that failed is withdrawn. If a.xlsx fails after b.xlsx was noted, the entry for
  // b.xlsx stays.
  if (opening_path_ != path) return;
  opening_path_.reset();
  opening_stamp_.reset();
}

std::optional<std::string> DocPath::opening_path() const {
  std::lock_guard lock(mutex_);
  return opening_path_;
}

std::optional<std::string> DocPath::bound() const {
  std::lock_guard lock(mutex_);
  // The settled file wins: while a.xlsx is bound and b.xlsx is opening, this gives a.xlsx.
  return current_path_ ? current_path_ : opening_path_;
}

bool DocPath::loaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

bool DocPath::untouched() const {
  std::lock_guard lock(mutex_);
  // A document loaded from text has no path, so loaded_ is needed to tell it from a fresh window.
  return !current_path_ && !opening_path_ && !loaded_;
}

void DocPath::observe(std::string_view request, std::string_view reply) {
  if (!reply.starts_with(R"({"ok")")) return;
  const std::optional<std::string> type = request_type(request);
  if (!type) return;
  observe_type(*type, reply);
}

void DocPath::observe_type(std::string_view type, std::string_view reply) {
  if (!reply.starts_with(R"({"ok")")) return;
  std::lock_guard lock(mutex_);
  // A recovery copy is restored into the file it was taken from, held to
  // that file's stamp; any other replacement forgets both.
  std::optional<std::string> recovered_path = std::exchange(recovering_path_, std::nullopt);
  std::optional<std::string> recovered_stamp = std::exchange(recovering_stamp_, std::nullopt);
  if (type == "openXlsx") {
    // Without a noted path the workbook counts as loaded but has no file, and its guard stamp is
    // cleared too.
    current_path_ = std::exchange(opening_path_, std::nullopt);
    guard_stamp_ = current_path_ ? std::exchange(opening_stamp_, std::nullopt) : std::nullopt;
    opening_stamp_.reset();
    loaded_ = true;
  } else if (type == "restoreRecovery") {
    current_path_ = std::move(recovered_path);
    guard_stamp_ = current_path_ ? std::move(recovered_stamp) : std::nullopt;
    opening_path_.reset();
    opening_stamp_.reset();
    loaded_ = true;
  } else if (type == "openText" || type == "loadSnapshotJson") {
    current_path_.reset();
    opening_path_.reset();
    opening_stamp_.reset();
    guard_stamp_.reset();
    loaded_ = true;
  } else if (type == "newDocument") {
    current_path_.reset();
    opening_path_.reset();
    opening_stamp_.reset();
    guard_stamp_.reset();
    // Unloaded and without a path, the window counts as untouched again.
    loaded_ = false;
  } else {
    // Another request leaves a copy being restored as it was.
    recovering_path_ = std::move(recovered_path);
    recovering_stamp_ = std::move(recovered_stamp);
  }
}

// Gives nanoseconds and size: a file changed at 5 s and 7 ns with 42 bytes has the stamp
// "5000000007:42". A file that cannot be examined has none.
std::optional<std::string> file_stamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const long long ns = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
  return fmt::format("{}:{}", ns, static_cast<long long>(st.st_size));
}

}  // namespace calc_shell::windows
