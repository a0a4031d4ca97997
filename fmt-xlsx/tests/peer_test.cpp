// Files written by other programs load with no error, only the warnings
// expected of them, and the values, formulas, sheets, names and links that
// openpyxl reads from the same files. The peers run as child processes of
// the test, each in a private temporary folder, and are stopped by their
// process id if they overrun.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "codec/json.h"
#include "corpus.h"
#include "peer_run.h"
#include "engine_formula/value/error_kind.h"
#include "fmt_xlsx/read.h"

namespace fmt_xlsx {
namespace {

namespace fs = std::filesystem;
using engine_formula::CellCoord;
using peer::run;
using peer::have_peer;
using peer::TempDir;

// Runs a Python script as a child process to write a workbook, or to dump one as JSON, and
// compares the dump with what the loader makes of the same bytes. The `json` member tables tell
// the codec how to fill a PeerDump, and expect_like_openpyxl then walks its sheets, cells, names
// and links against the loaded model. One test feeds it the script's own file, the other a copy
// that LibreOffice has converted. Dump and log sit in the calling test's TempDir, which must
// outlive the check.
struct PeerSheet {
  std::string name;
  bool hidden = false;
  static constexpr auto json = codec::json::members("PeerSheet", codec::json::required("name", &PeerSheet::name),
                                                    codec::json::required("hidden", &PeerSheet::hidden));
};
// kind: "n" number, "s" text, "b" boolean, "e" error, "f" a formula without
// a cached value (text without "=").
struct PeerCell {
  std::string sheet;
  // Row and column go into a CellCoord unchanged, so the script has to count them the way the
  // model does.
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string kind;
  std::string text;
  // Also carries a boolean: for kind "b" zero means false and any other number true. The codec
  // requires it for text, error and formula cells too, though the comparison does not read it
  // there.
  double number = 0;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = PeerCell;
    return members("PeerCell", required("sheet", &C::sheet), required("row", &C::row), required("col", &C::col),
                   required("kind", &C::kind), required("text", &C::text), required("number", &C::number));
  }();
};
struct PeerName {
  std::string name;
  std::string text;
  static constexpr auto json = codec::json::members("PeerName", codec::json::required("name", &PeerName::name),
                                                    codec::json::required("text", &PeerName::text));
};
struct PeerLink {
  std::string sheet;
  std::string ref;
  // A non-empty target marks an external link. With an empty one the link points inside the
  // workbook and `location` is compared instead.
  std::string target;
  std::string location;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("PeerLink", required("sheet", &PeerLink::sheet), required("ref", &PeerLink::ref),
                   required("target", &PeerLink::target), required("location", &PeerLink::location));
  }();
};
struct PeerDump {
  std::vector<PeerSheet> sheets;
  std::vector<PeerCell> cells;
  std::vector<PeerName> names;
  std::vector<PeerLink> links;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("PeerDump", required("sheets", &PeerDump::sheets), required("cells", &PeerDump::cells),
                   required("names", &PeerDump::names), required("links", &PeerDump::links));
  }();
};

std::string text_of(const fs::path& p) { return corpus::bytes_of(p); }

fs::path script() {
  // Without the variable the path starts at the working directory, so the test then has to run
  // from the source root.
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_book.py";
}


// Loads `file` and checks it against what openpyxl reads from it; gives the
// warning codes of the load.
void expect_like_openpyxl(const fs::path& file, const TempDir& dir, const std::vector<std::string>& warnings) {
  // The log is the one the caller has used already. Each run appends to it, so a failure here
  // prints the earlier steps as well.
  const fs::path json = dir.path() / "dump.json";
  const fs::path log = dir.path() / "log.txt";
  ASSERT_EQ(run({"/usr/bin/python3", script().string(), "dump", file.string(), json.string()}, log, 120), 0)
      << text_of(log);
  auto dump = codec::json::read<PeerDump>(text_of(json));
  ASSERT_TRUE(dump) << dump.error().message;

  auto loaded = read::read_with_context(text_of(file));
  ASSERT_TRUE(loaded) << loaded.error().text();
  // The full texts are compared in order, so an extra, absent or reordered warning fails the
  // check.
  std::vector<std::string> got;
  for (const auto& w : loaded->warnings) got.push_back(w.text);
  EXPECT_EQ(got, warnings);
  const Workbook& wb = loaded->workbook;

  const auto sheets = wb.sheets();
  // Stops here when the counts differ, because the loop uses one index for both lists.
  ASSERT_EQ(sheets.size(), dump->sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    EXPECT_EQ(sheets[i].second, dump->sheets[i].name);
    EXPECT_EQ(wb.is_sheet_hidden(sheets[i].first), dump->sheets[i].hidden) << sheets[i].second;
  }
  // With an empty dump the loop below would pass without comparing a single cell.
  ASSERT_FALSE(dump->cells.empty());
  for (const PeerCell& c : dump->cells) {
    const auto id = wb.sheet_id(c.sheet);
    ASSERT_TRUE(id) << c.sheet;
    const CellCoord at{*id, c.row, c.col};
    const auto v = wb.value(at);
    const std::string where = c.sheet + " " + std::to_string(c.row) + "," + std::to_string(c.col);
    if (c.kind == "n") {
      ASSERT_TRUE(v.is_number()) << where << " " << v.debug();
      // The tolerance is relative above 1 and absolute below: 2000000 may differ by 0.002, while
      // 0.5 may differ by 1e-9.
      EXPECT_NEAR(*v.if_number(), c.number, 1e-9 * std::max(1.0, std::abs(c.number))) << where;
    } else if (c.kind == "s") {
      ASSERT_TRUE(v.is_text()) << where << " " << v.debug();
      EXPECT_EQ(*v.if_text(), c.text) << where;
    } else if (c.kind == "b") {
      ASSERT_TRUE(v.is_bool()) << where << " " << v.debug();
      EXPECT_EQ(*v.if_bool(), c.number != 0) << where;
    } else if (c.kind == "e") {
      ASSERT_TRUE(v.is_error()) << where << " " << v.debug();
      EXPECT_EQ(engine_formula::error_text(*v.if_error()), c.text) << where;
    } else {
      // The dump leaves out the "=" that formula_text includes. Only the formula is compared,
      // since such a cell has no cached value in the dump.
      EXPECT_EQ(wb.formula_text(at), "=" + c.text) << where;
    }
  }
  const auto names = wb.names();
  EXPECT_EQ(names.size(), dump->names.size());
  for (const PeerName& n : dump->names) {
    const auto it = std::find_if(names.begin(), names.end(), [&](const auto& d) { return d.name == n.name; });
    ASSERT_NE(it, names.end()) << n.name;
  }
  // The total over the whole workbook catches links the peer does not have; the loop below catches
  // those that the model lacks.
  std::size_t links = 0;
  for (const auto& [id, name] : sheets) links += wb.sheet_data(id).hyperlinks.size();
  EXPECT_EQ(links, dump->links.size());
  for (const PeerLink& l : dump->links) {
    const auto& list = wb.sheet_data(*wb.sheet_id(l.sheet)).hyperlinks;
    const bool found = std::any_of(list.begin(), list.end(), [&](const auto& h) {
      // A prefix is enough for an external link, which leaves room for text that the model's URL
      // holds after the peer's target.
      if (!l.target.empty()) {
        const auto url = h.target.external_url();
        return url && url->starts_with(l.target);
      }
      return h.target == model_sheet::LinkTarget(model_sheet::LinkTarget::Location{l.location});
    });
    EXPECT_TRUE(found) << l.sheet << " " << l.ref << " " << l.target << l.location;
  }
}

TEST(Peers, OpenpyxlFile) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  TempDir dir;
  // TempDir leaves its path empty when the folder cannot be made, and the file names below would
  // then land in the working directory.
  ASSERT_FALSE(dir.path().empty());
  const fs::path file = dir.path() / "book.xlsx";
  const fs::path log = dir.path() / "log.txt";
  ASSERT_EQ(run({"/usr/bin/python3", script().string(), "write", file.string()}, log, 120), 0) << text_of(log);
  expect_like_openpyxl(file, dir, {});
}

// The same workbook saved again by LibreOffice, which also computes and
// stores every formula's value.
TEST(Peers, LibreOfficeFile) {
  if (!fs::exists("/usr/bin/python3") || !have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path source = dir.path() / "source.xlsx";
  const fs::path out = dir.path() / "out";
  const fs::path log = dir.path() / "log.txt";
  ASSERT_EQ(run({"/usr/bin/python3", script().string(), "write", source.string()}, log, 120), 0) << text_of(log);
  // A user profile inside the temporary folder keeps this run apart from a LibreOffice the user
  // has open, and it is removed with the folder.
  ASSERT_EQ(run({"soffice", "-env:UserInstallation=file://" + (dir.path() / "profile").string(), "--headless",
                 "--norestore", "--nolockcheck", "--convert-to", "xlsx", "--outdir", out.string(), source.string()},
                log, 240),
            0)
      << text_of(log);
  // A zero exit status alone does not prove that a file was written. The converted file keeps the
  // stem of its source, hence the name.
  ASSERT_TRUE(fs::exists(out / "source.xlsx")) << text_of(log);
  expect_like_openpyxl(out / "source.xlsx", dir,
                       {"part /docProps/custom.xml (application/vnd.openxmlformats-officedocument.custom-properties+xml) dropped"});
}

}  // namespace
}  // namespace fmt_xlsx
