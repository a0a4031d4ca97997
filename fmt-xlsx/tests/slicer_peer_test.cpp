// Saved slicers against real peers: LibreOffice opens the file and shows
// the table rows a slicer hid as hidden; openpyxl loads it with the slicer
// caches' defined names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer_run.h"
#include "slicer_fixture.h"

namespace {

namespace fs = std::filesystem;
using slicer_test::Fixture;

fs::path script(std::string_view name) {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / name;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture with a table slicer showing East and North only (Data row 3,
// West, hidden) and a pivot slicer, saved.
std::string saved_with_selection() {
  Fixture f(true);
  f.add_slicers();
  auto sel = f.wb.set_slicer_selection("Slicer_Region", std::vector<std::string>{"East", "North"});
  EXPECT_TRUE(sel) << slicer_test::error_of(sel);
  std::string saved = f.save();
  // The load fuzzer's seed of a file with slicers is this file.
  if (const char* keep = std::getenv("MOLVANE_KEEP_SLICER_FILE")) std::ofstream(keep, std::ios::binary) << saved;
  return saved;
}

TEST(SlicerPeers, LibreOfficeShowsTheRowsASlicerHid) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  const fs::path file = dir.path() / "slicers.xlsx", out = dir.path() / "out.txt", log = dir.path() / "log.txt";
  std::ofstream(file, std::ios::binary) << saved_with_selection();
  const std::vector<std::string> args{"/usr/bin/python3", script("lo_slicers.py").string(), "read", file.string(),
                                      out.string(), "Data", "5", (dir.path() / "lo").string()};
  // Once more when the first run fails: a listener that does not come up
  // on a busy machine is not the file's fault.
  const int rc = peer::run(args, log, 240) == 0 ? 0 : peer::run(args, log, 240);
  ASSERT_EQ(rc, 0) << slurp(log);
  EXPECT_EQ(slurp(out), "sheets|3\nrow|1|visible\nrow|2|visible\nrow|3|hidden\nrow|4|visible\nrow|5|visible\n");
}

TEST(SlicerPeers, OpenpyxlLoadsTheFile) {
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no python3";
  peer::TempDir dir;
  const fs::path file = dir.path() / "slicers.xlsx", out = dir.path() / "out.txt", log = dir.path() / "log.txt";
  std::ofstream(file, std::ios::binary) << saved_with_selection();
  ASSERT_EQ(peer::run({"/usr/bin/python3", script("openpyxl_slicers.py").string(), file.string(), out.string()}, log, 120),
            0)
      << slurp(log);
  const std::string facts = slurp(out);
  EXPECT_NE(facts.find("sheet|Data|3\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("name|Slicer_Region|#N/A\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("name|Slicer_Region1|#N/A\n"), std::string::npos) << facts;
}

}  // namespace
