// The file, recent and recovery commands through the bridge program on a
// temporary data folder, with scripted dialog answers: what each answers,
// what lands on disk, and what the recent list and the recovery copies hold
// afterwards.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app_common/session/session.h"
#include "bridge_process.h"
#include "codec/base64.h"
#include "codec/json.h"
#include "support/temp_dir.h"

namespace calc_shell {
namespace {

using app_common::testing::listing;
using app_common::testing::mode_of;
using app_common::testing::read_file;
using app_common::testing::TempDir;
using app_common::testing::write_file;
using testing::Bridge;
using testing::BridgeOptions;

namespace json = codec::json;

std::string b64(std::string_view bytes) { return codec::base64::encode(bytes); }

std::string jq(std::string_view text) {
  std::string out;
  json::append_quoted(out, text);
  return out;
}

// The paths of a recent_list reply, newest first.
std::vector<std::string> recent_paths(const std::string& reply) {
  std::vector<std::string> out;
  const std::string head = R"({"ok":)";
  if (!reply.starts_with(head)) return {"<" + reply + ">"};
  auto list = json::read<std::vector<app_common::session::RecentEntry>>(reply.substr(head.size(), reply.size() - head.size() - 1));
  if (!list) return {"<" + reply + ">"};
  for (const auto& e : *list) out.push_back(e.path.value_or("<none>"));
  return out;
}

// The OpenedFile of a file, and the reply holding it.
std::string opened_file(const std::filesystem::path& p, std::string_view bytes) {
  return R"({"path":)" + jq(p.string()) + R"(,"name":)" + jq(p.filename().string()) +
         R"(,"bytesBase64":)" + jq(b64(bytes)) + "}";
}
std::string opened(const std::filesystem::path& p, std::string_view bytes) {
  return R"({"ok":)" + opened_file(p, bytes) + "}";
}

std::string saved(const std::filesystem::path& p) {
  return R"({"ok":{"path":)" + jq(p.string()) + R"(,"name":)" + jq(p.filename().string()) + "}}";
}

std::string save_args(std::string_view name, std::string_view base64, bool save_as) {
  return R"({"suggestedName":)" + jq(name) + R"(,"bytesBase64":)" + jq(base64) +
         R"(,"saveAs":)" + (save_as ? "true" : "false") + "}";
}

struct Folders {
  TempDir data;
  TempDir files;
  BridgeOptions options() const { return {data.path(), {}, std::nullopt}; }
};

TEST(FileCommands, OpenDialogAnswersFiltersRefusalsAndRouting) {
  Folders f;
  const auto book = f.files / "Quarter report.xlsx";
  const auto other = f.files / "other.csv";
  write_file(book, "PK workbook bytes");
  write_file(other, "a,b\n1,2\n");
  // Files too large to open, sparse so that they cost nothing: refused by
  // their size before a byte is read. A named pipe is refused without
  // waiting for a writer.
  const auto huge = f.files / "huge.xlsx";
  const auto just_over = f.files / "just over.csv";
  write_file(huge, "");
  write_file(just_over, "");
  std::filesystem::resize_file(huge, std::uint64_t{3} << 30);
  std::filesystem::resize_file(just_over, (std::uint64_t{512} << 20) + 1);
  const auto pipe = f.files / "pipe.xlsx";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Bridge bridge(f.options());

  EXPECT_EQ(bridge.call("recent_list"), R"({"ok":[]})");
  EXPECT_EQ(bridge.call("recovery_list"), R"({"ok":[]})");

  // Nothing scripted: the dialog is cancelled; it showed the default filters.
  EXPECT_EQ(bridge.call("open_file_dialog"), R"({"ok":null})");
  ASSERT_EQ(bridge.others.size(), 1u);
  EXPECT_EQ(bridge.others.back(),
            R"({"dialog":{"kind":"open","label":"main","title":"","start":null,"suggested":null,"filters":[)"
            R"({"name":"Excel workbook, CSV, TXT","patterns":["*.[xX][lL][sS][xX]","*.[cC][sS][vV]","*.[tT][xX][tT]","*.[tT][sS][vV]"]},)"
            R"({"name":"Excel workbook","patterns":["*.[xX][lL][sS][xX]"]},)"
            R"({"name":"CSV / TXT","patterns":["*.[cC][sS][vV]","*.[tT][xX][tT]","*.[tT][sS][vV]"]}],"answer":null}})");

  struct Case {
    std::string answer, reply_start;
  } refused[] = {
      {"https://example.com/a.xlsx", R"({"err":"the dialog returned a non-file path"})"},
      {"file://elsewhere/a.xlsx", R"({"err":"the dialog returned a non-file path"})"},
      {"relative/a.xlsx", R"({"err":"the dialog returned a non-file path"})"},
      {(f.files / "missing.xlsx").string(), R"j({"err":"i/o error: No such file or directory (os error 2)"})j"},
      {f.files.path().string(), R"j({"err":"i/o error: Is a directory (os error 21)"})j"},
      {huge.string(), R"j({"err":"i/o error: the file is 3.0 GiB (3221225472 bytes); a file of more than 512.0 MiB (536870912 bytes) cannot be opened"})j"},
      {just_over.string(), R"j({"err":"i/o error: the file is 512.0 MiB (536870913 bytes); a file of more than 512.0 MiB (536870912 bytes) cannot be opened"})j"},
      {pipe.string(), R"j({"err":"i/o error: “pipe.xlsx” is a named pipe, not a file"})j"},
  };
  // Without the bytes the file is refused alike, before anything is read.
  for (const Case& c : refused)
    for (const std::string with_bytes : {"true", "false"}) {
      bridge.answer_dialogs("[" + jq(c.answer) + "]");
      EXPECT_EQ(bridge.call("open_file_dialog",
                            R"({"dialog":{"title":"Öffnen","filterName":"Excel-Arbeitsmappe"},"withBytes":)" + with_bytes + "}"),
                c.reply_start)
          << c.answer << " withBytes " << with_bytes;
    }
  EXPECT_NE(bridge.others.back().find(R"("title":"Öffnen","start":null,"suggested":null,"filters":[{"name":"Excel-Arbeitsmappe, CSV, TXT")"),
            std::string::npos)
      << bridge.others.back();
  EXPECT_NE(bridge.others.back().find(R"({"name":"Excel-Arbeitsmappe","patterns")"), std::string::npos);
  EXPECT_EQ(bridge.call("recent_list"), R"({"ok":[]})");

  // A file URL of this machine is its path; the file is read, recorded and
  // the window now counts as holding it.
  bridge.answer_dialogs("[" + jq("file://" + book.string()) + "]");
  EXPECT_EQ(bridge.call("open_file_dialog"), opened(book, "PK workbook bytes"));
  EXPECT_EQ(recent_paths(bridge.call("recent_list")), std::vector<std::string>{book.string()});

  // The same file again: the window holding it comes forward, nothing is read.
  const std::string before = bridge.call("recent_list");
  bridge.answer_dialogs("[" + jq(book.string()) + "]");
  EXPECT_EQ(bridge.call("open_file_dialog"), R"({"ok":null})");
  EXPECT_EQ(bridge.call("recent_list"), before);

  // Another file while this window holds one: a new window gets it queued.
  bridge.answer_dialogs("[" + jq(other.string()) + "]");
  EXPECT_EQ(bridge.call("open_file_dialog"), R"({"ok":null})");
  std::string pending;
  for (int i = 0; i < 200 && pending != R"({"ok":true})"; ++i) {
    pending = bridge.call("launch_pending", "{}", "doc-1");
    if (pending != R"({"ok":true})") ::usleep(20000);
  }
  EXPECT_EQ(pending, R"({"ok":true})");
  EXPECT_EQ(bridge.call("take_launch_documents", R"({"open":true})", "doc-1"),
            R"({"ok":{"file":)" + opened_file(other, "a,b\n1,2\n") + R"(,"notOpened":[],"unsupported":[]}})");
  EXPECT_EQ(recent_paths(bridge.call("recent_list")), (std::vector<std::string>{other.string(), book.string()}));

  // Taken without the bytes, the queued file is the new window's picked one.
  const auto third = f.files / "third.csv";
  write_file(third, "c\n3\n");
  bridge.answer_dialogs("[" + jq(third.string()) + "]");
  EXPECT_EQ(bridge.call("open_file_dialog"), R"({"ok":null})");
  pending.clear();
  for (int i = 0; i < 200 && pending != R"({"ok":true})"; ++i) {
    pending = bridge.call("launch_pending", "{}", "doc-2");
    if (pending != R"({"ok":true})") ::usleep(20000);
  }
  EXPECT_EQ(bridge.call("take_launch_documents", R"({"open":true,"withBytes":false})", "doc-2"),
            R"({"ok":{"file":{"path":)" + jq(third.string()) + R"(,"name":"third.csv"},"notOpened":[],"unsupported":[]}})");
  EXPECT_EQ(bridge.call("open_picked", R"({"as":"text"})", "doc-2"), opened(third, "c\n3\n"));
}

// The document request's reply text inside a call's answer.
std::string reply_inside(const std::string& answer) {
  auto v = json::parse(answer);
  const json::Value* ok = v ? v->find("ok") : nullptr;
  if (!ok || !ok->is_string()) return "<" + answer + ">";
  return ok->as_string();
}

// Opening without the bytes: the dialog names the picked file, which the
// window then opens as its workbook (the document's "opened" reply, the
// binding bound as by "openXlsx") or reads for the text import. The page
// names no path; a file that cannot be opened any more binds nothing.
TEST(FileCommands, APickedFileOpensInTheWindowWithoutItsBytesAtThePage) {
  Folders f;
  const auto book = f.files / "Quarter report.xlsx";
  const auto text = f.files / "list.csv";
  const auto broken = f.files / "broken.xlsx";
  const auto gone = f.files / "gone.xlsx";
  write_file(text, "a,b\n1,2\n");
  write_file(broken, "not a package");
  write_file(gone, "soon gone");
  Bridge bridge(f.options());
  const auto dispatch = [&](const std::string& request) {
    return reply_inside(bridge.call("dispatch", R"({"request":)" + jq(request) + "}"));
  };
  ASSERT_TRUE(dispatch(R"({"type":"apply","command":{"type":"setInput","sheet":0,"row":0,"col":0,"input":"42"}})")
                  .starts_with(R"({"ok")"));
  auto saved_book = json::parse(dispatch(R"({"type":"saveXlsx"})"));
  const json::Value* saved_ok = saved_book ? saved_book->find("ok") : nullptr;
  const json::Value* base64 = saved_ok ? saved_ok->find("bytesBase64") : nullptr;
  ASSERT_TRUE(base64 && base64->is_string());
  auto bytes = codec::base64::decode(base64->as_string());
  ASSERT_TRUE(bytes);
  write_file(book, std::string(bytes->begin(), bytes->end()));
  ASSERT_TRUE(dispatch(R"({"type":"newDocument"})").starts_with(R"({"ok")"));

  EXPECT_EQ(bridge.call("open_picked", R"({"as":"workbook"})"), R"({"err":"no file is being opened in this window"})");
  EXPECT_EQ(bridge.call("open_picked", R"({"as":"picture"})"),
            R"({"err":"unknown kind for open_picked: expected \"workbook\" or \"text\""})");

  // A file that cannot be read or loaded once picked: the call fails (the
  // read) or the document refuses it (the load), and the window stays unbound.
  bridge.answer_dialogs("[" + jq(gone.string()) + "]");
  ASSERT_EQ(bridge.call("open_file_dialog", R"({"withBytes":false})"), saved(gone));
  std::filesystem::remove(gone);
  EXPECT_EQ(bridge.call("open_picked", R"({"as":"workbook"})"),
            R"j({"err":"i/o error: No such file or directory (os error 2)"})j");
  bridge.answer_dialogs("[" + jq(broken.string()) + "]");
  ASSERT_EQ(bridge.call("open_file_dialog", R"({"withBytes":false})"), saved(broken));
  EXPECT_TRUE(reply_inside(bridge.call("open_picked", R"({"as":"workbook"})")).starts_with(R"({"err")"));
  std::size_t dialogs = bridge.others.size();
  EXPECT_EQ(bridge.call("save_file", save_args("broken.xlsx", b64("x"), false)), R"({"ok":null})");
  EXPECT_EQ(bridge.others.size(), dialogs + 1);
  EXPECT_EQ(read_file(broken), "not a package");
  ASSERT_TRUE(dispatch(R"({"type":"newDocument"})").starts_with(R"({"ok")"));

  // The answer names the file and holds no bytes; the file is recorded.
  bridge.answer_dialogs("[" + jq(book.string()) + "]");
  EXPECT_EQ(bridge.call("open_file_dialog", R"({"withBytes":false})"), saved(book));
  EXPECT_EQ(recent_paths(bridge.call("recent_list")).front(), book.string());
  const std::string opened_reply = reply_inside(bridge.call("open_picked", R"({"as":"workbook"})"));
  EXPECT_TRUE(opened_reply.starts_with(R"({"ok":{"type":"opened")")) << opened_reply;
  const std::string a1 = dispatch(R"({"type":"snapshot","sheet":0,"r0":0,"c0":0,"r1":0,"c1":0})");
  EXPECT_NE(a1.find("42"), std::string::npos) << a1;
  // Bound to the file: a plain Save writes over it without a dialog.
  dialogs = bridge.others.size();
  EXPECT_EQ(bridge.call("save_file", save_args("ignored.xlsx", b64("saved again"), false)), saved(book));
  EXPECT_EQ(bridge.others.size(), dialogs);
  EXPECT_EQ(read_file(book), "saved again");

  // A text file picked so is read for the import, as the dialog would have.
  ASSERT_TRUE(dispatch(R"({"type":"newDocument"})").starts_with(R"({"ok")"));
  bridge.answer_dialogs("[" + jq(text.string()) + "]");
  EXPECT_EQ(bridge.call("open_file_dialog", R"({"withBytes":false})"), saved(text));
  EXPECT_EQ(bridge.call("open_picked", R"({"as":"text"})"), opened(text, "a,b\n1,2\n"));
}

TEST(FileCommands, SaveWithDialogThenInPlaceKeepingTheMode) {
  Folders f;
  const auto first = f.files / "Book1.xlsx";
  const auto second = f.files / "Renamed.xlsx";
  Bridge bridge(f.options());

  // Unbound and nothing scripted: the save dialog shows with the suggested
  // name and only the workbook filter, and is cancelled; nothing is written.
  EXPECT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64("v1"), false)), R"({"ok":null})");
  ASSERT_FALSE(bridge.others.empty());
  EXPECT_EQ(bridge.others.back(),
            R"({"dialog":{"kind":"save","label":"main","title":"","start":null,"suggested":"Book1.xlsx","filters":[)"
            R"({"name":"Excel workbook","patterns":["*.[xX][lL][sS][xX]"]}],"answer":null}})");
  EXPECT_FALSE(std::filesystem::exists(first));

  // Bad base64 with a dialog: refused after the dialog, before any write.
  bridge.answer_dialogs("[" + jq(first.string()) + "]");
  EXPECT_EQ(bridge.call("save_file", save_args("Book1.xlsx", "abc", false)),
            R"({"err":"invalid base64: base64 length 3 is not a multiple of 4"})");
  EXPECT_FALSE(std::filesystem::exists(first));

  bridge.answer_dialogs("[" + jq(first.string()) + "]");
  EXPECT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64("v1"), false)), saved(first));
  EXPECT_EQ(read_file(first), "v1");
  EXPECT_EQ(recent_paths(bridge.call("recent_list")), std::vector<std::string>{first.string()});

  // Bound: saved in place without a dialog, the file's mode kept.
  ::chmod(first.c_str(), 0640);
  const std::size_t dialogs = bridge.others.size();
  EXPECT_EQ(bridge.call("save_file", save_args("ignored.xlsx", b64("version two"), false)), saved(first));
  EXPECT_EQ(bridge.others.size(), dialogs);
  EXPECT_EQ(read_file(first), "version two");
  EXPECT_EQ(mode_of(first), 0640u);

  struct Case {
    std::string base64, reply;
  } refused[] = {
      {"abc", R"({"err":"invalid base64: base64 length 3 is not a multiple of 4"})"},
      {"ab!=", R"({"err":"invalid base64: invalid base64 character at offset 2"})"},
      {"QR==", R"j({"err":"invalid base64: invalid last base64 symbol at offset 1 (non-zero bits beyond the data)"})j"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(bridge.call("save_file", save_args("Book1.xlsx", c.base64, false)), c.reply) << c.base64;
    EXPECT_EQ(read_file(first), "version two");
  }

  // Save As starts in the bound file's folder; afterwards the window is
  // bound to the new file.
  bridge.answer_dialogs("[" + jq(second.string()) + "]");
  EXPECT_EQ(bridge.call("save_file", save_args("Renamed.xlsx", b64("v3"), true)), saved(second));
  EXPECT_NE(bridge.others.back().find(R"("start":)" + jq(f.files.path().string())), std::string::npos)
      << bridge.others.back();
  EXPECT_EQ(bridge.call("save_file", save_args("x.xlsx", b64("v4"), false)), saved(second));
  EXPECT_EQ(read_file(second), "v4");
  EXPECT_EQ(read_file(first), "version two");
  EXPECT_EQ(recent_paths(bridge.call("recent_list")), (std::vector<std::string>{second.string(), first.string()}));

  // Saving never leaves a temporary file beside the workbook.
  EXPECT_EQ(listing(f.files.path()), (std::vector<std::string>{"Book1.xlsx", "Renamed.xlsx"}));
}

// What a save writes and the name chosen for it agree: a workbook is never
// written under a CSV name nor CSV text under a workbook's; the refusal is
// the page's text (or the shell's own) and leaves no file and no binding.
TEST(FileCommands, SaveAsRefusesANameOfAnotherType) {
  Folders f;
  Bridge bridge(f.options());
  const auto save = [](std::string_view name, std::string_view extra) {
    return R"({"suggestedName":)" + jq(name) + R"(,"bytesBase64":)" + jq(b64("bytes")) + R"(,"saveAs":true)" +
           std::string(extra) + "}";
  };
  const std::string csv = R"(,"format":"csv")";
  const std::string wrong = R"(,"dialog":{"title":"Enregistrer sous","wrongType":"« {name} » : pas un classeur"})";
  struct Case {
    std::string file, args, reply;
  } cases[] = {
      {"people-out.csv", "", R"({"err":"“people-out.csv” is the name of another type of file, and a workbook is saved as .xlsx: nothing was written. Save As CSV writes a CSV file."})"},
      {"people-out.CSV", wrong, R"({"err":"« people-out.CSV » : pas un classeur"})"},
      {"notes.txt", R"(,"format":"xlsx")", "err"},
      {"macros.xlsm", "", "err"},
      {"sheet.ods", "", "err"},
      {"table.xlsx", csv, R"({"err":"“table.xlsx” is the name of another type of file, and CSV text is saved as .csv, .txt or .tsv: nothing was written."})"},
      {"table.XLSX", csv, "err"},
      {"report.pdf", csv, "err"},
  };
  for (const Case& c : cases) {
    bridge.answer_dialogs("[" + jq((f.files / c.file).string()) + "]");
    const std::string reply = bridge.call("save_file", save(c.file, c.args));
    if (c.reply == "err")
      EXPECT_TRUE(reply.starts_with(R"({"err":"“)" + c.file + "”")) << c.file << ": " << reply;
    else
      EXPECT_EQ(reply, c.reply) << c.file;
  }
  EXPECT_EQ(listing(f.files.path()), std::vector<std::string>{});
  EXPECT_EQ(bridge.call("recent_list"), R"({"ok":[]})");

  // Names that agree, or say nothing, are written.
  struct Written {
    std::string file, args;
  } written[] = {{"Book.XLSX", ""}, {"plain", ""}, {"q1.final", ""}, {"people.csv", csv}, {"people.tsv", csv}, {"people", csv}};
  for (const Written& w : written) {
    bridge.answer_dialogs("[" + jq((f.files / w.file).string()) + "]");
    EXPECT_EQ(bridge.call("save_file", save(w.file, w.args)), saved(f.files / w.file)) << w.file;
  }
  EXPECT_EQ(listing(f.files.path()), (std::vector<std::string>{"Book.XLSX", "people", "people.csv", "people.tsv", "plain", "q1.final"}));

  // The CSV save dialog offers the CSV type; an unknown format is refused before any dialog.
  bridge.answer_dialogs("[null]");
  EXPECT_EQ(bridge.call("save_file", save("people.csv", csv)), R"({"ok":null})");
  EXPECT_NE(bridge.others.back().find(R"("filters":[{"name":"CSV / TXT","patterns":["*.[cC][sS][vV]","*.[tT][xX][tT]","*.[tT][sS][vV]"]}])"), std::string::npos)
      << bridge.others.back();
  const std::size_t dialogs = bridge.others.size();
  EXPECT_EQ(bridge.call("save_file", save("x.pdf", R"(,"format":"pdf")")), R"({"err":"unknown format for save_file: expected \"xlsx\" or \"csv\""})");
  EXPECT_EQ(bridge.others.size(), dialogs);
}

// A named pipe where the file should go stays a named pipe: Save As onto it,
// as a workbook or as CSV text, and a save in place after the file was
// swapped for one, are refused with a message, and the window stays bound to
// what it was bound to.
// Save (not Save As) of `bytes` into `book`: written in place without a
// dialog while the file is as the window knows it; `changed` (by another
// program, which wrote "written by another program"), the save dialog asks
// instead, here cancelled, and the other program's bytes stay.
void save_in_place_unless_changed(Bridge& bridge, const std::filesystem::path& book, const std::string& bytes,
                                  bool changed) {
  const std::size_t dialogs = bridge.others.size();
  const std::string reply = bridge.call("save_file", save_args(book.filename().string(), b64(bytes), false));
  if (!changed) {
    EXPECT_EQ(reply, saved(book));
    EXPECT_EQ(bridge.others.size(), dialogs);
    EXPECT_EQ(read_file(book), bytes);
  } else {
    EXPECT_EQ(reply, R"({"ok":null})");
    ASSERT_EQ(bridge.others.size(), dialogs + 1);
    EXPECT_NE(bridge.others.back().find(R"("kind":"save")"), std::string::npos);
    EXPECT_EQ(read_file(book), "written by another program");
  }
}

// A file another program changed since the window last wrote it is not
// written over by Save: the save dialog asks instead (here it is cancelled,
// and the other program's bytes stay).
TEST(FileCommands, SaveInPlaceAsksWhenAnotherProgramChangedTheFile) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed on disk" : "unchanged");
    Folders f;
    const auto book = f.files / "Book1.xlsx";
    Bridge bridge(f.options());
    bridge.answer_dialogs("[" + jq(book.string()) + "]");
    ASSERT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64("first"), true)), saved(book));
    if (changed) write_file(book, "written by another program");
    save_in_place_unless_changed(bridge, book, "second", changed);
  }
}

TEST(FileCommands, SaveRefusesToReplaceANamedPipe) {
  Folders f;
  const auto book = f.files / "Book1.xlsx";
  const auto pipe = f.files / "pipe.xlsx";
  const auto swapped = f.files / "swapped.xlsx";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::filesystem::create_symlink(pipe, f.files / "to-pipe.csv");
  Bridge bridge(f.options());
  bridge.answer_dialogs("[" + jq(book.string()) + "]");
  ASSERT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64("v1"), true)), saved(book));
  bridge.answer_dialogs("[" + jq(swapped.string()) + "]");
  ASSERT_EQ(bridge.call("save_file", save_args("swapped.xlsx", b64("v1"), true)), saved(swapped));
  std::filesystem::remove(swapped);
  ASSERT_EQ(::mkfifo(swapped.c_str(), 0600), 0);

  struct Case {
    std::optional<std::filesystem::path> answer;  // none: in place
    std::string format, reply;
  } cases[] = {
      {swapped, "", R"({"err":"i/o error: “swapped.xlsx” is a named pipe, not a file: nothing was written"})"},
      // In place: the file is no longer the one last written, so the save
      // dialog asks (and is cancelled) before anything is tried.
      {std::nullopt, "", R"({"ok":null})"},
      {pipe, "", R"({"err":"i/o error: “pipe.xlsx” is a named pipe, not a file: nothing was written"})"},
      {f.files / "to-pipe.csv", R"(,"format":"csv")", R"({"err":"i/o error: “to-pipe.csv” is a named pipe, not a file: nothing was written"})"},
  };
  for (const Case& c : cases) {
    std::string args = save_args("x.xlsx", b64("v2"), c.answer.has_value());
    args.insert(args.size() - 1, c.format);
    if (c.answer) bridge.answer_dialogs("[" + jq(c.answer->string()) + "]");
    EXPECT_EQ(bridge.call("save_file", args), c.reply) << (c.answer ? c.answer->string() : "in place");
  }
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_fifo(swapped));
  EXPECT_EQ(listing(f.files.path()), (std::vector<std::string>{"Book1.xlsx", "pipe.xlsx", "swapped.xlsx", "to-pipe.csv"}));
  EXPECT_EQ(recent_paths(bridge.call("recent_list")), (std::vector<std::string>{swapped.string(), book.string()}));
  EXPECT_EQ(read_file(book), "v1");
}

// A file-size limit stands in for a full disk: the save stops part-way, and
// the workbook on disk is the old one, whole.
TEST(FileCommands, SaveOntoAFullDiskLeavesTheOriginalIntact) {
  Folders f;
  const auto book = f.files / "Book1.xlsx";
  BridgeOptions options = f.options();
  options.file_size_limit = 64 * 1024;
  Bridge bridge(options);
  const std::string original(10000, 'o');
  bridge.answer_dialogs("[" + jq(book.string()) + "]");
  ASSERT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64(original), true)), saved(book));

  EXPECT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64(std::string(200000, 'n')), false)),
            R"j({"err":"i/o error: File too large (os error 27)"})j");
  EXPECT_EQ(read_file(book), original);
  EXPECT_EQ(listing(f.files.path()), std::vector<std::string>{"Book1.xlsx"});
  // Still bound to the file: a save that fits goes through.
  EXPECT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64("small"), false)), saved(book));
  EXPECT_EQ(read_file(book), "small");
}

TEST(RecentCommands, TenNewestFirstAndOpeningFromTheList) {
  Folders f;
  std::vector<std::filesystem::path> books;
  for (int i = 0; i < 11; ++i) {
    books.push_back(f.files / ("f" + std::to_string(i) + ".xlsx"));
    write_file(books.back(), "book " + std::to_string(i));
  }
  {
    Bridge bridge(f.options());
    for (const auto& b : books) {
      bridge.answer_dialogs("[" + jq(b.string()) + "]");
      ASSERT_EQ(bridge.call("save_file", save_args("x.xlsx", b64("book " + b.stem().string().substr(1)), true)),
                saved(b));
    }
    std::vector<std::string> want;
    for (int i = 10; i >= 1; --i) want.push_back(books[i].string());
    EXPECT_EQ(recent_paths(bridge.call("recent_list")), want);

    // One entry per file: saving f3 again moves it to the top.
    bridge.answer_dialogs("[" + jq(books[3].string()) + "]");
    ASSERT_EQ(bridge.call("save_file", save_args("x.xlsx", b64("book 3"), true)), saved(books[3]));
    auto list = recent_paths(bridge.call("recent_list"));
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), books[3].string());
    EXPECT_EQ(std::count(list.begin(), list.end(), books[3].string()), 1);

    // The window holds f3 now: opening it from the list brings it forward.
    EXPECT_EQ(bridge.call("recent_open", R"({"path":)" + jq(books[3].string()) + "}"), R"({"ok":null})");
  }

  // A later run with an empty window opens from the list.
  std::filesystem::remove(books[5]);
  ::chmod(books[6].c_str(), 0);
  Bridge bridge(f.options());
  struct Case {
    std::string path, reply;
  } cases[] = {
      {"/never/recorded.xlsx", R"({"err":"not a recent file: /never/recorded.xlsx"})"},
      {books[0].string(), R"({"err":"not a recent file: )" + books[0].string() + R"("})"},
      {books[5].string(), R"j({"err":"i/o error: No such file or directory (os error 2)"})j"},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge.call("recent_open", R"({"path":)" + jq(c.path) + "}"), c.reply);
  auto list = recent_paths(bridge.call("recent_list"));
  EXPECT_EQ(list.size(), 9u);
  EXPECT_EQ(std::count(list.begin(), list.end(), books[5].string()), 0) << "a vanished file leaves the list";

  if (::geteuid() != 0) {
    // Unreadable but there: the entry stays.
    EXPECT_EQ(bridge.call("recent_open", R"({"path":)" + jq(books[6].string()) + "}"),
              R"j({"err":"i/o error: Permission denied (os error 13)"})j");
    EXPECT_EQ(recent_paths(bridge.call("recent_list")).size(), 9u);
  }

  EXPECT_EQ(bridge.call("recent_open", R"({"path":)" + jq(books[8].string()) + "}"), opened(books[8], "book 8"));
  EXPECT_EQ(recent_paths(bridge.call("recent_list")).front(), books[8].string());
  ::chmod(books[6].c_str(), 0600);

  // Without the bytes: refused alike (a vanished file leaves the list), and
  // the file opened is the window's picked one, read when the page asks.
  ASSERT_TRUE(bridge.call("dispatch", R"({"request":"{\"type\":\"newDocument\"}"})").starts_with(R"({"ok":)"));
  std::filesystem::remove(books[4]);
  EXPECT_EQ(bridge.call("recent_open", R"({"path":)" + jq(books[4].string()) + R"(,"withBytes":false})"),
            R"j({"err":"i/o error: No such file or directory (os error 2)"})j");
  EXPECT_EQ(recent_paths(bridge.call("recent_list")).size(), 8u);
  EXPECT_EQ(bridge.call("recent_open", R"({"path":)" + jq(books[9].string()) + R"(,"withBytes":false})"), saved(books[9]));
  EXPECT_EQ(recent_paths(bridge.call("recent_list")).front(), books[9].string());
  EXPECT_EQ(bridge.call("open_picked", R"({"as":"text"})"), opened(books[9], "book 9"));
}

TEST(RecoveryCommands, ARelativeDataFolderIsTheWorkingDirectorys) {
  TempDir here;
  Bridge bridge({std::filesystem::path("data"), {}, std::nullopt, here.path()});
  ASSERT_EQ(bridge.call("recovery_put", R"({"entry":{"id":"x","name":null,"savedAt":1,"revision":1,"json":"{}"}})"),
            R"({"ok":null})");
  bridge.end_input();
  EXPECT_EQ(bridge.line(), R"({"exit":0})");
  EXPECT_EQ(bridge.wait(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(here.path() / "data" / "org.molvane.calc"));
  EXPECT_FALSE(std::filesystem::exists(here.path() / ".local"));
}

TEST(RecoveryCommands, OwnershipByWindowAndStoreRefusals) {
  Folders f;
  Bridge bridge(f.options());
  bridge.send(R"({"id":1,"open":"doc-9"})");
  ASSERT_EQ(bridge.reply("1"), R"({"ok":true})");
  const std::string x = R"({"entry":{"id":"x","name":"Book1","savedAt":20,"revision":3,"json":"{\"sheets\":[]}"}})";
  const std::string y = R"({"entry":{"id":"y","name":null,"savedAt":10,"revision":1,"json":"{}"}})";
  ASSERT_EQ(bridge.call("recovery_put", x), R"({"ok":null})");
  ASSERT_EQ(bridge.call("recovery_put", y, "doc-9"), R"({"ok":null})");

  const std::string info_x = R"({"id":"x","name":"Book1","savedAt":20.0,"revision":3})";
  const std::string info_y = R"({"id":"y","name":null,"savedAt":10.0,"revision":1})";
  struct Case {
    std::string cmd, args, label, reply;
  } cases[] = {
      // Each window lists its own copies and those nobody owns, newest first.
      {"recovery_list", "{}", "main", R"({"ok":[)" + info_x + "]}"},
      {"recovery_list", "{}", "doc-9", R"({"ok":[)" + info_y + "]}"},
      {"recovery_get", R"({"id":"x"})", "doc-9",
       R"({"ok":{"id":"x","name":"Book1","savedAt":20.0,"revision":3,"json":"{\"sheets\":[]}"}})"},
      {"recovery_get", R"({"id":"never"})", "main", R"({"ok":null})"},
      {"recovery_get", R"({"id":"a/b"})", "main", R"({"err":"invalid document id \"a/b\""})"},
      {"recovery_get", R"({"id":""})", "main", R"({"err":"invalid document id \"\""})"},
      {"recovery_remove", R"({"id":"never"})", "main", R"({"ok":null})"},
      {"recovery_remove", R"({"id":"../recent"})", "main", R"({"err":"invalid document id \"../recent\""})"},
      {"recovery_put", R"({"entry":{"id":"bad id","name":null,"savedAt":1,"revision":1,"json":"{}"}})", "main",
       R"({"err":"invalid document id \"bad id\""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(bridge.call(c.cmd, c.args, c.label), c.reply) << c.cmd << " " << c.args;

  // The last window to store a copy owns it.
  ASSERT_EQ(bridge.call("recovery_put", x, "doc-9"), R"({"ok":null})");
  EXPECT_EQ(bridge.call("recovery_list", "{}", "main"), R"({"ok":[]})");
  EXPECT_EQ(bridge.call("recovery_list", "{}", "doc-9"), R"({"ok":[)" + info_x + "," + info_y + "]}");

  // Once its owner has closed, every window lists the copy.
  bridge.send(R"({"id":2,"close":"doc-9"})");
  ASSERT_EQ(bridge.reply("2"), R"({"ok":true})");
  EXPECT_EQ(bridge.call("recovery_list"), R"({"ok":[)" + info_x + "," + info_y + "]}");

  EXPECT_EQ(bridge.call("recovery_remove", R"({"id":"x"})"), R"({"ok":null})");
  EXPECT_EQ(bridge.call("recovery_get", R"({"id":"x"})"), R"({"ok":null})");
  EXPECT_EQ(bridge.call("recovery_list"), R"({"ok":[)" + info_y + "]}");
}

// A recovery copy taken while the window was bound to a file, restored in a
// later start, is saved by a plain Save into that file without a dialog,
// as long as the file is as it was when the copy was taken; a file changed
// since makes Save ask for a name and stays as it is. The file the copy
// belongs to is the window's, never a path the page put into the entry.
TEST(RecoveryCommands, ARestoredCopySavesIntoItsFileUnlessTheFileChanged) {
  const std::string snapshot = R"({"sheets":[{"name":"Sheet1","cells":[]}],"styles":[{}]})";
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed on disk" : "unchanged");
    Folders f;
    const auto book = f.files / "Book1.xlsx";
    const auto elsewhere = f.files / "Elsewhere.xlsx";
    {
      Bridge bridge(f.options());
      bridge.answer_dialogs("[" + jq(book.string()) + "]");
      ASSERT_EQ(bridge.call("save_file", save_args("Book1.xlsx", b64("saved"), false)), saved(book));
      const std::string entry = R"({"entry":{"id":"r1","name":"Book1.xlsx","savedAt":5,"revision":2,"json":)" +
                                jq(snapshot) + R"(,"path":)" + jq(elsewhere.string()) + "}}";
      ASSERT_EQ(bridge.call("recovery_put", entry), R"({"ok":null})");
    }
    if (changed) write_file(book, "written by another program");
    Bridge later(f.options());
    const std::string got = later.call("recovery_get", R"({"id":"r1"})");
    ASSERT_NE(got.find(R"("path":)" + jq(book.string())), std::string::npos) << got;
    const std::string restore = R"({"type":"restoreRecovery","json":)" + jq(snapshot) + R"(,"name":"Book1.xlsx"})";
    ASSERT_TRUE(later.call("dispatch", R"({"request":)" + jq(restore) + "}").starts_with(R"({"ok":)"));
    save_in_place_unless_changed(later, book, "restored", changed);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
  }
}

}  // namespace
}  // namespace calc_shell
