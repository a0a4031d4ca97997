// calc_shell files: what the shell's file-handling commands share: their
// one error type and its texts, the records of a file handed to the page or
// written for it, the workbook dialogs' filters, the reading and the
// whole-file writing of a user's file, and the running of dialogs and file
// work on the pool for blocking work. The document never passes through
// here: the page turns bytes into a workbook and back with its own requests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app_common/session/error.h"
#include "calc_shell/command_args.h"
#include "calc_shell/invoke.h"
#include "calc_shell/platform.h"
#include "calc_shell/runtime.h"
#include "codec/json/record.h"

namespace calc_shell {

class App;

using Path = std::filesystem::path;

// The failure of the file, dialog, recent, recovery, launch, mobile-document
// and PDF commands; the page receives exactly its text as a JSON string.
struct FileError {
  enum class Kind { Plugin, Io, Base64, NotAFile, Dialog, Store, NotRecent, WrongType };
  Kind kind = Kind::Io;
  std::string text;
  // Io: the operating system's error number.
  int error_number = 0;

  // The plug-in's own text, unchanged.
  [[nodiscard]] static FileError plugin(std::string text);
  // "i/o error: Permission denied (os error 13)".
  [[nodiscard]] static FileError io(int error_number);
  // "invalid base64: " and the decoder's description of the fault.
  [[nodiscard]] static FileError base64(std::string_view message);
  // "the dialog returned a non-file path".
  [[nodiscard]] static FileError not_a_file();
  // `failure` already reads "file dialog failed: …" (as blocking() words it)
  // or is the bare reason, which gets that beginning.
  [[nodiscard]] static FileError dialog(std::string_view failure);
  // The store error's own text.
  [[nodiscard]] static FileError store(const app_common::session::SessionError& error);
  // "no file is being opened in this window": the window's picked file was
  // asked for when its dialog had picked none.
  [[nodiscard]] static FileError nothing_picked();
  // "not a recent file: " and the path as given.
  [[nodiscard]] static FileError not_recent(std::string_view path);
  // A save whose chosen name says another type than the bytes written:
  // `text` with each "{name}" replaced by the name.
  [[nodiscard]] static FileError wrong_type(std::string_view text, std::string_view name);
  // A file past kMaxOpenedSize, refused before a byte is read: "i/o error:
  // the file is 3.0 GiB (3221225472 bytes); …", with EFBIG.
  [[nodiscard]] static FileError too_large(std::uint64_t size);
  // An allocation that failed while a file of `size` bytes was opened, with
  // ENOMEM.
  [[nodiscard]] static FileError out_of_memory(std::uint64_t size);
  // A named pipe, a device or a socket at `path` (of file type `mode`),
  // refused for reading or writing: "i/o error: “fifo” is a named pipe, not
  // a file", with EINVAL; a refused write adds that nothing was written.
  [[nodiscard]] static FileError special_file(const std::filesystem::path& path, mode_t mode, bool writing);

  // The rejection of a command: the text as a JSON string.
  [[nodiscard]] Reply reply() const { return reject(text); }
};

// A path as text for the page: bytes that are not UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string path_text(const Path& path);
// The last component as text, or the empty text when there is none.
[[nodiscard]] std::string file_name_text(const Path& path);

// A file handed to the page.
struct OpenedFile {
  std::string path;
  std::string name;
  std::string bytesBase64;

  static constexpr auto json =
      codec::json::members("OpenedFile", codec::json::required("path", &OpenedFile::path),
                           codec::json::required("name", &OpenedFile::name),
                           codec::json::required("bytesBase64", &OpenedFile::bytesBase64));
};

// A file picked for the page without its contents (`open_file_dialog` with
// "withBytes" false): the window reads it when asked (`open_picked`).
struct PickedFile {
  std::string path;
  std::string name;

  static constexpr auto json = codec::json::members("PickedFile", codec::json::required("path", &PickedFile::path),
                                                    codec::json::required("name", &PickedFile::name));
};

// A file written for the page.
struct SavedFile {
  std::string path;
  std::string name;

  [[nodiscard]] static SavedFile of(const Path& path) { return {path_text(path), file_name_text(path)}; }

  static constexpr auto json = codec::json::members("SavedFile", codec::json::required("path", &SavedFile::path),
                                                    codec::json::required("name", &SavedFile::name));
};

// A record in its JSON form, as a reply value.
template <class T>
[[nodiscard]] codec::json::Value to_json(const T& record) {
  auto text = codec::json::write(record);
  if (!text) return codec::json::Value(nullptr);
  auto value = codec::json::parse(*text);
  return value ? std::move(*value) : codec::json::Value(nullptr);
}

// An OpenedFile as a reply value, its texts moved rather than written out
// and read back (the contents can be large).
[[nodiscard]] codec::json::Value to_json(OpenedFile&& file);

inline constexpr std::string_view kDefaultFilterName = "Excel workbook";

// What a save writes: a workbook (.xlsx) or CSV text (.csv, .txt, .tsv).
enum class SavedType { Workbook, Text };

// The save command's "format" argument: "xlsx" (or none) and "csv".
[[nodiscard]] std::optional<SavedType> saved_type(std::string_view format);

// Whether a chosen file name ends in the extension of a type other than
// `type` (a workbook named ".csv", CSV text named ".xlsx"); a name without an
// extension, or with one that names no known type, says nothing against it.
[[nodiscard]] bool names_other_type(const Path& path, SavedType type);

// The save dialog of `type`: a workbook's only filter is "{name}" (xlsx);
// CSV text's is "CSV / TXT" (csv, txt, tsv).
[[nodiscard]] FileDialogSpec save_dialog(const std::optional<DialogText>& dialog, SavedType type);

// The workbook dialog: the title when one is given; the open dialog
// (`with_text`) filters "{name}, CSV, TXT" (xlsx, csv, txt, tsv), "{name}"
// (xlsx) and "CSV / TXT" (csv, txt, tsv); the save dialog only "{name}"
// (xlsx). No start folder, no suggested name.
[[nodiscard]] FileDialogSpec xlsx_dialog(const std::optional<DialogText>& dialog, bool with_text);

// The dialog's answer as a path: a file-system path as it is, a local file
// URL as its path; anything else is NotAFile.
[[nodiscard]] std::expected<Path, FileError> into_path(std::string_view answer);

// The largest file the program opens. The file travels to the page as
// base64 text in one reply (a third larger), is held there and sent back
// whole to be opened, so an open holds about five copies of it before the
// package inflates its first part; at this size those come to 3.5 GB, and a
// workbook's parts, at the usual compression of XML, already reach the
// package's bound on what its entries may inflate to together. Remote files
// of the connectors have the same bound, so a file opens from a server
// exactly when it opens from the disk.
inline constexpr std::uint64_t kMaxOpenedSize = std::uint64_t{512} << 20;

// The bytes of the regular file at `path`, read in one go; a folder, a pipe
// or a device is refused without reading, and so is a file past
// kMaxOpenedSize. A failed allocation fails the read.
[[nodiscard]] std::expected<std::string, FileError> read_bytes(const Path& path);

// The file at `path` picked for the page without reading it: what
// read_bytes refuses before it reads is refused (the file opens for
// reading, is a regular file and within kMaxOpenedSize), as read_file would.
[[nodiscard]] std::expected<PickedFile, FileError> pick_file(const Path& path);

// The refusal of what a write must not replace: a named pipe, a device or a
// socket at `path` (following a symbolic link); none for a regular file, a
// folder (which the write itself refuses) or nothing at all.
[[nodiscard]] std::optional<FileError> refuse_special_target(const Path& path);

// The whole file, read in one go, as handed to the page.
[[nodiscard]] std::expected<OpenedFile, FileError> read_file(const Path& path);

// Decodes the page's base64 (standard alphabet, canonical padding) and
// replaces the file at `path` whole: a temporary file in its folder, flushed
// and renamed over it, so a failure (a full disk) leaves the old file as it
// was. Nothing is touched when the base64 is refused or `path` names a
// named pipe or a device (refuse_special_target).
[[nodiscard]] std::expected<void, FileError> write_file(const Path& path, std::string_view bytes_base64);

// Runs `work` on the pool for blocking work and waits for it; a job that
// never completes is the Dialog failure.
template <class T>
[[nodiscard]] std::expected<T, FileError> blocking_file(Runtime& runtime,
                                                        std::function<std::expected<T, FileError>()> work) {
  auto done = blocking<std::expected<T, FileError>>(runtime, std::move(work));
  if (!done) return std::unexpected(FileError::dialog(done.error()));
  return std::move(*done);
}

// A file for the page: with its bytes, or only checked (as the read would
// check it) and named, for the window to read when the page asks.
using HandedFile = std::variant<OpenedFile, PickedFile>;
[[nodiscard]] codec::json::Value to_json(HandedFile&& file);

// The file at `path` for the page, read (or only checked) on the pool for
// blocking work.
[[nodiscard]] std::expected<HandedFile, FileError> hand_file(Runtime& runtime, const Path& path, bool with_bytes);

// A command's optional "withBytes" argument: true unless false is given.
[[nodiscard]] bool with_bytes_argument(const Call& call);

// Shows a file dialog over window `parent` on the main thread and waits for
// the user (call from a pool thread): the chosen path or URL, or none when
// cancelled. Fails when the program ends while the dialog is open.
[[nodiscard]] std::expected<std::optional<std::string>, FileError> show_file_dialog(App& app,
                                                                                   const std::string& parent,
                                                                                   const FileDialogSpec& spec,
                                                                                   bool save);

// The bodies of `open_file_dialog`, `open_picked` and `save_file`.
[[nodiscard]] Reply open_file_dialog(Call& call);
[[nodiscard]] Reply open_picked(Call& call);
[[nodiscard]] Reply save_file(Call& call);

}  // namespace calc_shell
