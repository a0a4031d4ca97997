// The shared corpus of real XLSX files for the tests of the XLSX layers:
// where the build says, else the nearest "shared/corpus" above the source
// tree (a work tree may sit deeper than the main checkout).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace corpus {

inline std::filesystem::path dir() {
  namespace fs = std::filesystem;
  if (const char* d = std::getenv("MOLVANE_CORPUS_DIR"); d && fs::is_directory(d)) return d;
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  for (fs::path p = src ? fs::path(src) : fs::current_path(); !p.empty(); p = p.parent_path()) {
    if (fs::is_directory(p / "shared" / "corpus")) return p / "shared" / "corpus";
    if (p == p.parent_path()) break;
  }
  return {};
}

// What a corpus test says when the corpus is not found: the corpus is always
// there in CI, so its absence fails the test instead of skipping it.
inline constexpr const char* kMissing =
    "no shared corpus: set MOLVANE_CORPUS_DIR or put shared/corpus/excel-reference above the source tree";

// Whether a package part is a chart part ("/xl/charts/chartN.xml").
inline bool is_chart_part(std::string_view name) { return name.starts_with("/xl/charts/chart") && name.ends_with(".xml"); }

// Every .xlsx and .xlsm file of the corpus, sorted; empty when there is none.
inline std::vector<std::filesystem::path> workbooks() {
  std::vector<std::filesystem::path> out;
  const auto d = dir();
  if (d.empty()) return out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(d / "excel-reference", ec)) {
    if (e.path().extension() == ".xlsx" || e.path().extension() == ".xlsm") out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

inline std::string bytes_of(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace corpus
