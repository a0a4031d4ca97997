// Every corpus file loaded and saved, then read by openpyxl beside the
// original: the formula texts and constant values it reads must be the same.
// The files are split over a few workers, each saving its share and then
// running one openpyxl process over it, so the whole corpus takes about as
// long as a quarter of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corpus.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace fs = std::filesystem;

// Files whose cells change for reasons other changes deal with, each with
// that reason. A file listed here that comes back the same fails the test,
// so that the list only ever shrinks.
const std::map<std::string, std::string, std::less<>>& known_exceptions() {
  // openpyxl decodes no "_xHHHH_" escape of an inline string and only
  // "_x005F_" of a shared string (and strips "x005F_" wherever it stands),
  // so it reads these originals' texts raw; the reader and round-trip tests
  // pin the texts themselves.
  constexpr const char* kPeerEscapes = "openpyxl leaves the original's escapes undecoded";
  // The original leaves the table out of a structured reference inside its
  // own table ("[Column3]"); the save names it ("Table1[Column3]"), which is
  // the same reference. The table tests compare the formulas through a save.
  constexpr const char* kTableNamed = "the save names the formula's own table in its structured references";
  static const std::map<std::string, std::string, std::less<>> kKnown = {
      {"optimize06.xlsx", kPeerEscapes},       {"optimize07.xlsx", kPeerEscapes},
      {"shared_strings01.xlsx", kPeerEscapes}, {"table08.xlsx", kTableNamed},
      {"table09.xlsx", kTableNamed},           {"table10.xlsx", kTableNamed},
      {"table17.xlsx", kTableNamed},           {"table23.xlsx", kTableNamed},
      {"table32.xlsx", kTableNamed},           {"table33.xlsx", kTableNamed},
      {"table36.xlsx", kTableNamed},
  };
  return kKnown;
}

fs::path same_cells_script() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "openpyxl_same_cells.py";
}

struct Share {
  std::vector<fs::path> files;
  std::vector<std::string> faults;       // "name: what", ours
  std::vector<std::string> differences;  // "name\tline", openpyxl's
  bool finished = false;
};

// Loads and saves each file of the share into `dir`, then lets openpyxl
// compare every original with its save.
void run_share(Share& share, const fs::path& dir, std::size_t index) {
  const fs::path pairs = dir / ("pairs-" + std::to_string(index) + ".txt");
  {
    std::ofstream list(pairs);
    for (const fs::path& file : share.files) {
      const std::string name = file.filename().string();
      auto loaded = read::read_with_context(corpus::bytes_of(file));
      if (!loaded) continue;  // files the reader refuses are the load tests' concern
      auto bytes = write::write_with_context(loaded->workbook, loaded->context);
      if (!bytes) {
        share.faults.push_back(name + ": save: " + bytes.error().text());
        continue;
      }
      const fs::path saved = dir / ("saved-" + name);
      std::ofstream(saved, std::ios::binary) << *bytes;
      list << file.string() << '\t' << saved.string() << '\n';
    }
  }
  const fs::path out = dir / ("same-" + std::to_string(index) + ".txt");
  const fs::path log = dir / ("log-" + std::to_string(index) + ".txt");
  const int status = peer::run(
      {"/usr/bin/python3", same_cells_script().string(), pairs.string(), out.string()}, log, 600);
  if (status != 0) {
    share.faults.push_back("openpyxl run " + std::to_string(index) + " ended with " +
                           std::to_string(status) + ": " + corpus::bytes_of(log));
    return;
  }
  std::istringstream lines(corpus::bytes_of(out));
  for (std::string line; std::getline(lines, line);) {
    if (line == "done") {
      share.finished = true;
    } else {
      share.differences.push_back(line);
    }
  }
}

TEST(CorpusPeer, OpenpyxlReadsTheSameFormulasAndConstantsAfterASave) {
  const auto files = corpus::workbooks();
  ASSERT_FALSE(files.empty()) << "the shared corpus is missing";
  if (!fs::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());

  const std::size_t workers =
      std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 1, 4);
  std::vector<Share> shares(workers);
  for (std::size_t i = 0; i < files.size(); ++i) shares[i % workers].files.push_back(files[i]);
  std::vector<std::thread> pool;
  for (std::size_t w = 0; w < workers; ++w)
    pool.emplace_back([&, w] { run_share(shares[w], dir.path(), w); });
  for (auto& t : pool) t.join();

  std::map<std::string, std::vector<std::string>> differing;
  for (const Share& share : shares) {
    for (const std::string& fault : share.faults) ADD_FAILURE() << fault;
    EXPECT_TRUE(share.finished || !share.faults.empty()) << "an openpyxl run stopped early";
    for (const std::string& line : share.differences) {
      const auto tab = line.find('\t');
      differing[line.substr(0, tab)].push_back(tab == std::string::npos ? line
                                                                        : line.substr(tab + 1));
    }
  }
  const auto& known = known_exceptions();
  for (const auto& [name, lines] : differing) {
    if (known.contains(name)) continue;
    std::string text;
    for (const std::string& l : lines) text += "\n  " + l;
    ADD_FAILURE() << name << " reads differently after a save:" << text;
  }
  for (const auto& [name, reason] : known) {
    if (!differing.contains(name) &&
        std::any_of(files.begin(), files.end(),
                    [&](const fs::path& f) { return f.filename() == name; })) {
      ADD_FAILURE() << name << " now reads the same (" << reason
                    << "): take it off the known exceptions";
    }
  }
}

}  // namespace
}  // namespace fmt_xlsx
