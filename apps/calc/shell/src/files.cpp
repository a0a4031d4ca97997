// The file commands' shared parts, and `open_file_dialog` and `save_file`.
#include "calc_shell/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <new>
#include <span>

#include <fmt/format.h>

#include "app_common/connector/http.h"
#include "app_common/launch/paths.h"
#include "app_common/session/replace.h"
#include "calc_shell/app.h"
#include "calc_shell/session.h"
#include "calc_shell/windows/desktop.h"
#include "codec/base64.h"
#include "codec/utf8.h"

namespace calc_shell {

namespace json = codec::json;
using app_common::session::os_error_text;

FileError FileError::plugin(std::string text) { return {Kind::Plugin, std::move(text)}; }
FileError FileError::io(int error_number) {
  return {Kind::Io, "i/o error: " + os_error_text(error_number), error_number};
}
FileError FileError::base64(std::string_view message) {
  return {Kind::Base64, "invalid base64: " + std::string(message)};
}
FileError FileError::not_a_file() { return {Kind::NotAFile, "the dialog returned a non-file path"}; }
// The prefix is put on only when it is missing, so a failure that already carries it is not given
// it twice.
FileError FileError::dialog(std::string_view failure) {
  constexpr std::string_view kPrefix = "file dialog failed: ";
  if (failure.starts_with(kPrefix)) return {Kind::Dialog, std::string(failure)};
  return {Kind::Dialog, std::string(kPrefix) + std::string(failure)};
}
FileError FileError::store(const app_common::session::SessionError& error) { return {Kind::Store, error.text()}; }
FileError FileError::nothing_picked() { return {Kind::NotAFile, "no file is being opened in this window"}; }
FileError FileError::not_recent(std::string_view path) {
  return {Kind::NotRecent, "not a recent file: " + std::string(path)};
}
// Puts the name in place of every "{name}" in the text. The search goes on after the slot in the
// template, not in the output, so a file that is itself called "{name}" is not expanded again. A
// text without the slot is copied unchanged, which lets a translated message leave the name out.
FileError FileError::wrong_type(std::string_view text, std::string_view name) {
  std::string out;
  constexpr std::string_view kSlot = "{name}";
  for (std::size_t at = 0;;) {
    const std::size_t hit = text.find(kSlot, at);
    out.append(text.substr(at, hit == std::string_view::npos ? std::string_view::npos : hit - at));
    if (hit == std::string_view::npos) break;
    out.append(name);
    at = hit + kSlot.size();
  }
  return {Kind::WrongType, std::move(out)};
}

namespace {

static_assert(kMaxOpenedSize == app_common::connector::kFileBodyLimit,
              "a file opens from the disk exactly when it opens from a server");

// "3.0 GiB (3221225472 bytes)": the size as a user reads it, and exactly.
std::string size_text(std::uint64_t size) {
  constexpr std::string_view kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (size < 1024) return fmt::format("{} bytes", size);
  // The first division happens before the loop, so unit 0 already means KiB. For 3221225472 the
  // value goes 3145728, 3072, 3.0 while the unit moves to GiB. The loop stops at the last unit, so
  // larger sizes show as a big number of TiB instead of reading past the table.
  double scaled = static_cast<double>(size) / 1024;
  std::size_t unit = 0;
  while (scaled >= 1024 && unit + 1 < std::size(kUnits)) scaled /= 1024, ++unit;
  return fmt::format("{:.1f} {} ({} bytes)", scaled, kUnits[unit], size);
}

std::string_view special_kind(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

// The message gives both the file's size and the bound. EFBIG is set by hand because no system
// call failed here; an Io error carries a number next to its text, as FileError::io does with
// errno.
FileError FileError::too_large(std::uint64_t size) {
  return {Kind::Io,
          fmt::format("i/o error: the file is {}; a file of more than {} cannot be opened", size_text(size),
                      size_text(kMaxOpenedSize)),
          EFBIG};
}
FileError FileError::out_of_memory(std::uint64_t size) {
  return {Kind::Io, fmt::format("i/o error: not enough memory to open a file of {}", size_text(size)), ENOMEM};
}
FileError FileError::special_file(const std::filesystem::path& path, mode_t mode, bool writing) {
  const std::string_view kind = special_kind(mode);
  std::string text = "i/o error: “" + file_name_text(path) + "” is " + std::string(kind);
  // The wording depends on what special_kind answers: "a socket" gets ", not a file" added, while
  // its fallback "not a regular file" already says so and does not start with "a ". A new kind has
  // to keep to one of these two forms.
  if (kind.starts_with("a ")) text += ", not a file";
  if (writing) text += ": nothing was written";
  return {Kind::Io, std::move(text), EINVAL};
}

// The text is for showing and for JSON, which need valid UTF-8, while a path on disk may hold
// other bytes. Code that has to reach the file again should keep path.native() instead of this
// result.
std::string path_text(const Path& path) {
  std::string out;
  codec::utf8::append_valid(out, path.native());
  return out;
}

std::string file_name_text(const Path& path) {
  // "a/b/" has no last component; "a/.." names the folder, not a file.
  const Path name = path.filename();
  if (name.empty() || name == "." || name == "..") return std::string();
  return path_text(name);
}

json::Value to_json(OpenedFile&& file) {
  json::Value::Object members;
  members.push_back({"path", json::Value(std::move(file.path))});
  members.push_back({"name", json::Value(std::move(file.name))});
  members.push_back({"bytesBase64", json::Value(std::move(file.bytesBase64))});
  return json::Value(std::move(members));
}

// The name labels the workbook filter and also begins the combined one: with a filterName of
// "Excel" the list reads "Excel, CSV, TXT", "Excel", "CSV / TXT". Without text only the xlsx
// filter remains, which is how save_dialog uses it for a workbook. A missing title leaves the
// spec's own default in place.
FileDialogSpec xlsx_dialog(const std::optional<DialogText>& dialog, bool with_text) {
  FileDialogSpec spec;
  if (dialog && dialog->title) spec.title = *dialog->title;
  const std::string name =
      dialog && dialog->filterName ? *dialog->filterName : std::string(kDefaultFilterName);
  if (with_text) {
    spec.filters.push_back({name + ", CSV, TXT", {"xlsx", "csv", "txt", "tsv"}});
    spec.filters.push_back({name, {"xlsx"}});
    spec.filters.push_back({"CSV / TXT", {"csv", "txt", "tsv"}});
  } else {
    spec.filters.push_back({name, {"xlsx"}});
  }
  return spec;
}

// The comparison is exact, so "XLSX" is as unknown as "pdf"; save_file turns the empty result into
// an error before any dialog opens.
std::optional<SavedType> saved_type(std::string_view format) {
  if (format == "xlsx") return SavedType::Workbook;
  if (format == "csv") return SavedType::Text;
  return std::nullopt;
}

namespace {

// Extensions that name a type of their own, by what they hold.
constexpr std::string_view kWorkbookExtensions[] = {"xlsx", "xlsm", "xlsb", "xls", "xltx", "xltm", "ods", "fods", "numbers"};
constexpr std::string_view kTextExtensions[] = {"csv", "tsv", "txt", "prn"};
constexpr std::string_view kOtherExtensions[] = {"pdf", "html", "htm", "xml", "json", "zip"};

bool among(std::string_view extension, std::span<const std::string_view> list) {
  return std::ranges::find(list, extension) != list.end();
}

}  // namespace

bool names_other_type(const Path& path, SavedType type) {
  std::string extension = path.extension().string();
  // The extension comes with its dot, so a length below 2 covers both no extension and a name that
  // ends in a dot. Neither claims a type, and both are accepted.
  if (extension.size() < 2) return false;
  extension.erase(0, 1);
  // Only ASCII letters are lowered, by hand, so "REPORT.PDF" matches the lists whatever the locale
  // is.
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // A workbook may end in .xlsx or in something none of the lists know: "budget.v2" passes, since
  // "v2" names no type, while "budget.xlsm" and "budget.csv" are refused. For text, the text
  // extensions are accepted too, so "budget.prn" passes.
  if (type == SavedType::Workbook) return extension != "xlsx" && (among(extension, kWorkbookExtensions) || among(extension, kTextExtensions) || among(extension, kOtherExtensions));
  return among(extension, kWorkbookExtensions) || among(extension, kOtherExtensions);
}

FileDialogSpec save_dialog(const std::optional<DialogText>& dialog, SavedType type) {
  if (type == SavedType::Workbook) return xlsx_dialog(dialog, false);
  FileDialogSpec spec;
  if (dialog && dialog->title) spec.title = *dialog->title;
  spec.filters.push_back({"CSV / TXT", {"csv", "txt", "tsv"}});
  return spec;
}

// A dialog may answer with an absolute path or with a file URL. A path is taken literally, so a
// percent sign in it is not decoded. A relative path is no answer that can be used, because it
// would depend on the program's working directory.
std::expected<Path, FileError> into_path(std::string_view answer) {
  if (answer.starts_with('/')) return Path(answer);
  if (auto local = app_common::launch::file_url_path(answer)) return *local;
  return std::unexpected(FileError::not_a_file());
}

namespace {

struct OpenedFd {
  app_common::session::Fd fd;
  std::uint64_t size = 0;
};

// Opening never waits on a named pipe; anything but a regular file, and a
// file past the bound, is refused before a byte is read.
std::expected<OpenedFd, FileError> open_for_reading(const Path& path) {
  // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
  // terminal opened by mistake from becoming the controlling one.
  app_common::session::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::unexpected(FileError::io(errno));
  struct stat st {};
  // The checks look at the open descriptor and not at the path, so they describe the very file
  // that will be read even if another one takes its name in between.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(FileError::io(errno));
  // Opening a directory for reading succeeds on POSIX systems, so it has to be refused here;
  // EISDIR gives it the system's usual message.
  if (S_ISDIR(st.st_mode)) return std::unexpected(FileError::io(EISDIR));
  if (!S_ISREG(st.st_mode)) return std::unexpected(FileError::special_file(path, st.st_mode, false));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxOpenedSize) return std::unexpected(FileError::too_large(size));
  return OpenedFd{std::move(fd), size};
}

}  // namespace

// Opens the file only to run the checks of open_for_reading and reads nothing. The answer is a
// snapshot: read_bytes opens the path again and repeats the checks, and may still fail.
std::expected<PickedFile, FileError> pick_file(const Path& path) {
  auto opened = open_for_reading(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return PickedFile{path_text(path), file_name_text(path)};
}

std::expected<std::string, FileError> read_bytes(const Path& path) {
  auto opened = open_for_reading(path);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const int fd = opened->fd.get();
  const std::uint64_t size = opened->size;
  try {
    std::string bytes;
    // The size only saves reallocations. The loop reads until end of file, so a file that shrank
    // gives fewer bytes, and one that reports a size of 0 but has content is still read whole. A
    // failed allocation, here or in a later append, becomes the out of memory error below.
    bytes.reserve(static_cast<std::size_t>(size));
    char chunk[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got < 0) {
        // The descriptor is non-blocking, so EAGAIN is treated like an interrupted call and tried
        // again, not reported as a failed read.
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::unexpected(FileError::io(errno));
      }
      if (got == 0) break;
      // A file that grows while it is read is held to the same bound.
      if (bytes.size() + static_cast<std::size_t>(got) > kMaxOpenedSize)
        return std::unexpected(FileError::too_large(bytes.size() + static_cast<std::size_t>(got)));
      bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return bytes;
  } catch (const std::bad_alloc&) {
    return std::unexpected(FileError::out_of_memory(size));
  }
}

std::optional<FileError> refuse_special_target(const Path& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a device is refused as the device itself would be. A
  // path that cannot be examined, such as a new file's, passes, as does a directory; the write
  // that follows then creates the file or reports its own error.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return std::nullopt;
  return FileError::special_file(path, st.st_mode, true);
}

// The raw bytes and their base64 text are in memory together, the text about a third larger: 3
// bytes become 4 characters. Encoding can therefore run out of memory after the read has
// succeeded, which is why it has its own handler.
std::expected<OpenedFile, FileError> read_file(const Path& path) {
  auto bytes = read_bytes(path);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  try {
    return OpenedFile{path_text(path), file_name_text(path), codec::base64::encode(*bytes)};
  } catch (const std::bad_alloc&) {
    return std::unexpected(FileError::out_of_memory(bytes->size()));
  }
}

// The target is checked and the base64 decoded before the file is touched, so a refused target or
// malformed input leaves the existing content as it was.
std::expected<void, FileError> write_file(const Path& path, std::string_view bytes_base64) {
  if (auto refused = refuse_special_target(path)) return std::unexpected(std::move(*refused));
  auto bytes = codec::base64::decode(bytes_base64);
  if (!bytes) return std::unexpected(FileError::base64(bytes.error().message()));
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto written = app_common::session::replace_file(path, view); !written)
    return std::unexpected(FileError::io(written.error()));
  return {};
}

json::Value to_json(HandedFile&& file) {
  if (auto* opened = std::get_if<OpenedFile>(&file)) return to_json(std::move(*opened));
  return to_json(std::get<PickedFile>(file));
}

// Both branches go through open_for_reading, so a file is refused for the same reasons with or
// without its bytes. They differ in cost: the first holds the whole content, the second just the
// path and name.
std::expected<HandedFile, FileError> hand_file(Runtime& runtime, const Path& path, bool with_bytes) {
  return blocking_file<HandedFile>(runtime, [&path, with_bytes]() -> std::expected<HandedFile, FileError> {
    if (with_bytes) {
      auto opened = read_file(path);
      if (!opened) return std::unexpected(std::move(opened.error()));
      return HandedFile(std::move(*opened));
    }
    auto picked = pick_file(path);
    if (!picked) return std::unexpected(std::move(picked.error()));
    return HandedFile(std::move(*picked));
  });
}

bool with_bytes_argument(const Call& call) {
  // The outer default covers a failed read of the argument and the inner one an absent argument.
  // Both mean true, so the page gets the bytes unless it sends false.
  return Args(call.command, call.args).optional<bool>("withBytes").value_or(std::nullopt).value_or(true);
}

std::expected<std::optional<std::string>, FileError> show_file_dialog(App& app, const std::string& parent,
                                                                      const FileDialogSpec& spec, bool save) {
  using Answer = std::optional<std::string>;
  // The promise is shared with the callback because this function can return first: when the
  // program is ending, the dialog may still be open, and an answer given later needs a live
  // promise to land in.
  auto answer = std::make_shared<std::promise<Answer>>();
  std::future<Answer> chosen = answer->get_future();
  auto shown = app.on_main<bool>([&app, parent, spec, save, answer] {
    auto done = [answer](Answer a) { answer->set_value(std::move(a)); };
    if (save)
      app.platform().save_file_dialog(parent, spec, done);
    else
      app.platform().open_file_dialog(parent, spec, done);
    return true;
  });
  if (!shown) return std::unexpected(FileError::dialog(shown.error()));
  // Waits as long as the user takes, waking every 50 ms to see whether the program is ending. Both
  // callers run this inside a blocking_file job, because a wait of this length would otherwise
  // hold up the thread that makes it.
  while (chosen.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    if (app.ending()) return std::unexpected(FileError::dialog("the program is ending"));
  try {
    return chosen.get();
  } catch (const std::future_error& e) {
    return std::unexpected(FileError::dialog(e.what()));
  }
}

namespace {

std::optional<DialogText> dialog_argument(const Call& call) {
  auto dialog = Args(call.command, call.args).optional<DialogText>("dialog");
  return dialog ? *dialog : std::nullopt;
}

}  // namespace

Reply open_file_dialog(Call& call) {
  App& app = *call.app;
  auto session = app.get<SessionState>();
  const auto current = windows::desktop::current_doc(call);
  const FileDialogSpec spec = xlsx_dialog(dialog_argument(call), true);
  const bool with_bytes = with_bytes_argument(call);
  const std::string label = call.label;

  auto picked = blocking_file<std::optional<Path>>(app.runtime(), [&]() -> std::expected<std::optional<Path>, FileError> {
    auto answer = show_file_dialog(app, label, spec, false);
    if (!answer) return std::unexpected(std::move(answer.error()));
    // An empty answer means the user cancelled. It travels as an empty optional and not as an
    // error, and the page gets null.
    if (!*answer) return std::optional<Path>();
    auto path = into_path(**answer);
    if (!path) return std::unexpected(std::move(path.error()));
    return std::optional<Path>(std::move(*path));
  });
  if (!picked) return picked.error().reply();
  if (!*picked) return json::Value(nullptr);
  const Path path = std::move(**picked);

  // When open_here answers false the page gets null, just as after a cancel, and this window
  // neither reads, records nor binds the path.
  if (!windows::desktop::open_here(app, label, path)) return json::Value(nullptr);

  // Without the bytes the file is only looked at here, so that what the
  // read would refuse is refused now, before anything is recorded; the
  // window reads it when the page asks (open_picked).
  auto handed = hand_file(app.runtime(), path, with_bytes);
  if (!handed) return handed.error().reply();
  // A failure to record the file is dropped on purpose, since the file itself can still be opened.
  // Recording and binding both come after hand_file, so a refused file changes neither the session
  // nor the window's binding.
  if (session) (void)session->record(path);
  // The binding keeps the path's own bytes, so a name that is not UTF-8
  // is saved back to the same file, not to its shown form.
  current.doc->binding.opening(path.native());
  return to_json(std::move(*handed));
}

Reply open_picked(Call& call) {
  App& app = *call.app;
  const auto current = windows::desktop::current_doc(call);
  const std::string as = Args(call.command, call.args).required<std::string>("as").value_or(std::string());
  if (as != "workbook" && as != "text")
    return FileError::plugin("unknown kind for open_picked: expected \"workbook\" or \"text\"").reply();
  // Only the file this window's dialog picked: the page names no path.
  const std::optional<std::string> picked = current.doc->binding.opening_path();
  if (!picked) return FileError::nothing_picked().reply();
  const Path path(*picked);
  // A file that cannot be read any more is not held by the window, as when
  // the dialog's own read fails.
  const auto unread = [&](FileError&& error) {
    current.doc->binding.not_opened(*picked);
    return error.reply();
  };
  if (as == "text") {
    // Text goes back to the page as base64 with its path and name, in the same shape
    // open_file_dialog uses when it sends bytes.
    auto opened = blocking_file<OpenedFile>(app.runtime(), [&path] { return read_file(path); });
    if (!opened) return unread(std::move(opened.error()));
    return to_json(std::move(*opened));
  }
  auto bytes = blocking_file<std::string>(app.runtime(), [&path] { return read_bytes(path); });
  if (!bytes) return unread(std::move(bytes.error()));
  // The workbook goes from the disk to the window's document here: its
  // bytes never travel to the page and back. The answer is the document's
  // reply text, as `dispatch` answers it.
  auto reply = blocking_file<std::string>(app.runtime(), [&]() -> std::expected<std::string, FileError> {
    return windows::open_workbook(*current.doc, std::move(*bytes), file_name_text(path));
  });
  if (!reply) return reply.error().reply();
  return json::Value(std::move(*reply));
}

Reply save_file(Call& call) {
  App& app = *call.app;
  auto session = app.get<SessionState>();
  const auto current = windows::desktop::current_doc(call);
  const Args args(call.command, call.args);
  // The channel has checked the arguments before the body runs.
  const std::string suggested = args.required<std::string>("suggestedName").value_or(std::string());
  const std::string base64 = args.required<std::string>("bytesBase64").value_or(std::string());
  // The default leans towards asking: without a readable value the dialog opens and the bound file
  // is not overwritten.
  const bool save_as = args.required<bool>("saveAs").value_or(true);
  const auto format = args.optional<std::string>("format");
  // The format may be left out and then means a workbook. The two tests are for two layers:
  // whether the argument could be read, and whether it was given.
  const std::optional<SavedType> type = saved_type(format && *format ? **format : std::string("xlsx"));
  if (!type) return FileError::plugin("unknown format for save_file: expected \"xlsx\" or \"csv\"").reply();
  const std::optional<DialogText> dialog = dialog_argument(call);
  // A name chosen in the dialog whose extension says another type than what
  // is written is refused before anything is written: a file never lies about
  // its content. (The file a document is bound to keeps the name it has.)
  const auto refuse_name = [&](const Path& path) -> std::optional<FileError> {
    if (!names_other_type(path, *type)) return std::nullopt;
    const std::string_view fallback = *type == SavedType::Workbook
                                          ? "“{name}” is the name of another type of file, and a workbook is saved as .xlsx: nothing was written. Save As CSV writes a CSV file."
                                          : "“{name}” is the name of another type of file, and CSV text is saved as .csv, .txt or .tsv: nothing was written.";
    return FileError::wrong_type(dialog && dialog->wrongType ? *dialog->wrongType : fallback, file_name_text(path));
  };

  std::optional<Path> target;
  if (!save_as) {
    // The document writes over its file only while that file is as it was
    // read, last saved, or (for a restored recovery copy) when the copy was
    // taken: changed since by another program, the dialog asks, and choosing
    // the same file asks before replacing it.
    if (auto bound = current.doc->binding.current()) {
      const std::optional<std::string> guard = current.doc->binding.guard_stamp();
      // Without a guard stamp there is nothing to compare and the bound file is written directly.
      // With one, the file's present stamp must equal it. If they differ, or no file is bound,
      // target stays empty and the code below opens the dialog even though the page asked for a
      // plain save.
      if (!guard || windows::file_stamp(*bound) == guard) target = Path(*bound);
    }
  }
  std::expected<std::optional<Path>, FileError> written;
  if (target) {
    written = blocking_file<std::optional<Path>>(app.runtime(), [&]() -> std::expected<std::optional<Path>, FileError> {
      if (auto w = write_file(*target, base64); !w) return std::unexpected(std::move(w.error()));
      return target;
    });
  } else {
    FileDialogSpec spec = save_dialog(dialog, *type);
    spec.suggested_name = suggested;
    if (auto bound = current.doc->binding.current()) {
      const Path folder = Path(*bound).parent_path();
      // The dialog starts in the folder of the bound file. A bound path that is a bare name has no
      // parent, and the start directory then stays unset.
      if (!folder.empty()) spec.start_directory = folder.string();
    }
    const std::string label = call.label;
    written = blocking_file<std::optional<Path>>(app.runtime(), [&]() -> std::expected<std::optional<Path>, FileError> {
      auto answer = show_file_dialog(app, label, spec, true);
      if (!answer) return std::unexpected(std::move(answer.error()));
      if (!*answer) return std::optional<Path>();
      auto path = into_path(**answer);
      if (!path) return std::unexpected(std::move(path.error()));
      // This check must stay ahead of write_file. It applies to names from the dialog alone; the
      // branch above writes to the bound file without it.
      if (auto refused = refuse_name(*path)) return std::unexpected(std::move(*refused));
      if (auto w = write_file(*path, base64); !w) return std::unexpected(std::move(w.error()));
      return std::optional<Path>(std::move(*path));
    });
  }
  if (!written) return written.error().reply();
  // The job has three results: an error, an empty optional when the dialog was cancelled, or the
  // path written. A cancel answers null and leaves the binding as it was.
  if (!*written) return json::Value(nullptr);
  const Path& path = **written;
  // The window is bound to the new path only once the write has succeeded, so after a failed Save
  // As the next plain save still goes to the previous file. The native bytes are kept so that a
  // name that is not UTF-8 leads back to the same file.
  current.doc->binding.set(path.native());
  const SavedFile saved = SavedFile::of(path);
  if (session) (void)session->record(path);
  return to_json(saved);
}

}  // namespace calc_shell
