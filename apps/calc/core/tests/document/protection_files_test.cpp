// Protection through files: a sheet protected here with a password, saved,
// is protected in openpyxl (flags, a SHA-512 hash with 100,000 rounds) and
// in LibreOffice, which refuses a wrong password and lifts it with the right
// one; the corpus's protect files load with their flags and locked cells.
// The peers run as child processes in a private folder, stopped by id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calc_core/command/all.h"
#include "calc_core/dispatch/error.h"
#include "codec/json.h"
#include "calc_core/document/document.h"
#include "corpus.h"
#include "document/handlers.h"
#include "handler_support.h"
#include "peer_run.h"

namespace calc_core {
namespace {

namespace fs = std::filesystem;
using model_sheet::SheetProtection;
using testing::command;

fs::path peer_script(const char* name) {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "apps" / "calc" / "core" / "tests" / "document" / "peers" / name;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A document whose first sheet is protected by the command with a password
// (sort and format-cells allowed) and whose structure is locked.
fs::path save_protected(const fs::path& dir) {
  CalcDocument doc;
  EXPECT_TRUE(doc.apply(command(R"({"type":"setInput","sheet":0,"row":0,"col":0,"input":"7"})")));
  auto p = doc.apply(command(
      R"({"type":"protectSheet","sheet":0,"options":{"sort":false,"formatCells":false},"password":"Secret1"})"));
  EXPECT_TRUE(p) << (p ? "" : p.error().to_string());
  EXPECT_TRUE(doc.apply(command(R"({"type":"protectWorkbook","structure":true,"password":"Book2"})")));
  auto bytes = doc.save_xlsx();
  EXPECT_TRUE(bytes);
  const fs::path file = dir / "protected.xlsx";
  std::ofstream(file, std::ios::binary) << (bytes ? *bytes : "");
  // Read back here: the same records, hash and all.
  auto back = CalcDocument::read_xlsx(bytes ? *bytes : "", "protected.xlsx");
  EXPECT_TRUE(back);
  if (back) {
    EXPECT_EQ(back->document.workbook.sheet_protection(SheetId{0}), doc.workbook.sheet_protection(SheetId{0}));
    EXPECT_EQ(back->document.workbook.protection, doc.workbook.protection);
  }
  return file;
}

TEST(ProtectionFiles, OpenpyxlReadsTheProtection) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  peer::TempDir dir;
  const fs::path file = save_protected(dir.path());
  const fs::path out = dir.path() / "facts.txt";
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("protection_openpyxl.py").string(), file.string(), out.string()},
                      dir.path() / "log.txt", 120),
            0)
      << read_text(dir.path() / "log.txt");
  const std::string facts = read_text(out);
  for (const char* line :
       {"Sheet1 sheet=1\n", "Sheet1 sort=0\n", "Sheet1 formatCells=0\n", "Sheet1 deleteRows=1\n", "Sheet1 objects=1\n",
        "Sheet1 selectLockedCells=0\n", "Sheet1 algorithm=SHA-512 spin=100000 salted=1\n",
        "book lockStructure=1 lockWindows=0\n", "book algorithm=SHA-512 spin=100000\n"})
    EXPECT_NE(facts.find(line), std::string::npos) << line << " not in\n" << facts;
}

TEST(ProtectionFiles, LibreOfficeUnprotectsOnlyWithThePassword) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  const fs::path file = save_protected(dir.path());
  const fs::path out = dir.path() / "lo.txt";
  ASSERT_EQ(peer::run({"/usr/bin/python3", peer_script("protection_lo.py").string(), file.string(), out.string(),
                       dir.path().string(), "secret1", "Secret1"},
                      dir.path() / "log.txt", 240),
            0)
      << read_text(dir.path() / "log.txt");
  EXPECT_EQ(read_text(out), "protected=1\nrefused\nlifted\nprotected=0\n");
}

// The corpus's protect files: the flags as the files give them (an absent
// objects or scenarios attribute is false, every other action attribute
// true), the legacy verifier of protect03, and the gate on the loaded
// sheet: A1 keeps the default locked style, A2 and A3 are unlocked (every
// cell of protect08 is locked).
TEST(ProtectionFiles, CorpusProtectFilesLoadWithTheirFlags) {
  ASSERT_FALSE(corpus::dir().empty()) << corpus::kMissing;
  SheetProtection plain;  // sheet, objects, scenarios and the action flags protected
  SheetProtection open_actions;
  for (bool SheetProtection::*f :
       {&SheetProtection::objects, &SheetProtection::scenarios, &SheetProtection::format_cells,
        &SheetProtection::format_columns, &SheetProtection::format_rows, &SheetProtection::insert_columns,
        &SheetProtection::insert_rows, &SheetProtection::insert_hyperlinks, &SheetProtection::delete_columns,
        &SheetProtection::delete_rows, &SheetProtection::sort, &SheetProtection::auto_filter,
        &SheetProtection::pivot_tables})
    open_actions.*f = false;
  open_actions.select_locked_cells = true;
  open_actions.select_unlocked_cells = true;
  SheetProtection legacy = plain;
  legacy.password.legacy = 0x83AF;
  struct Case {
    const char* file;
    std::optional<SheetProtection> expect;
  } cases[] = {
      {"protect01.xlsx", std::nullopt}, {"protect02.xlsx", plain}, {"protect03.xlsx", legacy},
      {"protect04.xlsx", plain},        {"protect05.xlsx", plain}, {"protect06.xlsx", plain},
      {"protect07.xlsx", std::nullopt}, {"protect08.xlsx", open_actions},
  };
  for (const Case& c : cases) {
    const std::string bytes = read_text(corpus::dir() / "excel-reference" / c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    auto opened = CalcDocument::read_xlsx(bytes, c.file);
    ASSERT_TRUE(opened) << c.file << ": " << opened.error().to_string();
    CalcDocument& doc = opened->document;
    const SheetId sheet = doc.workbook.engine.sheet_order().front();
    EXPECT_EQ(doc.workbook.sheet_protection(sheet), c.expect) << c.file;
    // The page learns the flags and whether there is a password, nothing more.
    const SheetInfo info = doc.sheet_infos().front();
    EXPECT_EQ(info.protection.has_value(), c.expect.has_value()) << c.file;
    const std::string view = codec::json::write(info).value_or("");
    EXPECT_EQ(view.find("legacy"), std::string::npos) << c.file;
    if (c.expect) {
      EXPECT_NE(view.find(c.expect->password.is_empty() ? "\"hasPassword\":false" : "\"hasPassword\":true"),
                std::string::npos)
          << c.file << ": " << view;
    }
    const bool on = c.expect && c.expect->sheet;
    const bool unlocked_cells = c.file != std::string_view("protect08.xlsx");
    for (std::uint32_t row : {0u, 1u, 2u}) {
      auto g = handlers::check_protection(doc, CalcCommand{SetInput{sheet.id, row, 0, "x"}});
      EXPECT_EQ(g.has_value(), !on || (row > 0 && unlocked_cells)) << c.file << " row " << row;
    }
  }
  // protect03's verifier is the legacy hash of "password".
  EXPECT_TRUE(legacy.password.verify("password"));
  EXPECT_FALSE(legacy.password.verify("Password"));
}

}  // namespace
}  // namespace calc_core
