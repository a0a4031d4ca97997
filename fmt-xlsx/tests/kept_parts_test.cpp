// Every corpus file loaded and saved: what the program cannot edit must come
// back. Per file the parts and elements of each kind are counted in the
// original and in the save (shapes, pictures and their media by format,
// charts and their series, the links of pictures and shapes, external links
// and defined names, pictures in cells (rich-value parts, cells with "vm"), extension-list rules, sort states and where they
// stand, the order of a drawing's objects, form controls and OLE objects
// with their parts, macro sheets, background and header pictures (of chart
// sheets too), column
// widths and row heights of their own), and any kind with fewer after the save is a loss. The losses
// known today are listed in files/kept_losses.txt; a listed loss that no
// longer happens fails too, so the list only ever shrinks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "codec/xml.h"
#include "corpus.h"
#include "fmt_ooxml/package.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/write.h"
#include "peer_run.h"

namespace fmt_xlsx {
namespace {

namespace cx = codec::xml;
namespace fs = std::filesystem;

using Counts = std::map<std::string, std::size_t, std::less<>>;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The object kinds of a drawing, as its anchors hold them.
char object_kind(std::string_view local) {
  if (local == "pic") return 'p';
  if (local == "graphicFrame") return 'f';
  if (local == "sp") return 's';
  if (local == "grpSp") return 'g';
  if (local == "cxnSp") return 'x';
  return 0;
}

bool is_anchor(std::string_view local) {
  return local == "twoCellAnchor" || local == "oneCellAnchor" || local == "absoluteAnchor";
}

struct Tally {
  Counts counts;
  // One entry per drawing part: its objects' kinds in drawing order.
  std::vector<std::string> orders;
};

// Walks one XML part, calling `f(qualified name, local name, depth, parent
// local names)` at each start tag.
template <class F>
void walk(std::string_view xml, F&& f) {
  cx::Tokenizer tokens(xml);
  std::vector<std::string> open;
  while (true) {
    auto e = tokens.next();
    if (!e || e->kind == cx::EventKind::Eof) return;
    if (e->kind == cx::EventKind::Start || e->kind == cx::EventKind::Empty) {
      const std::string_view local = cx::local_name(e->name);
      if constexpr (std::is_invocable_v<F, std::string_view, std::string_view, const std::vector<std::string>&,
                                        const cx::Event&>) {
        f(std::string_view(e->name), local, open, *e);
      } else {
        f(std::string_view(e->name), local, open);
      }
      if (e->kind == cx::EventKind::Start) open.emplace_back(local);
    } else if (e->kind == cx::EventKind::End && !open.empty()) {
      open.pop_back();
    }
  }
}

// An attribute's value as written; empty when the tag has none.
std::string attr(const cx::Event& e, std::string_view name) {
  auto attrs = e.attributes();
  while (auto a = attrs.next()) {
    if (!a->malformed && a->name == name) return std::string(a->raw_value);
  }
  return {};
}

bool is_true(std::string_view v) { return v == "1" || v == "true"; }

// A defined name whose formula refers into another workbook ("[1]Sheet!A1").
bool refers_outside(std::string_view formula) {
  for (std::size_t i = formula.find('['); i != std::string_view::npos; i = formula.find('[', i + 1)) {
    std::size_t j = i + 1;
    while (j < formula.size() && formula[j] >= '0' && formula[j] <= '9') ++j;
    if (j > i + 1 && j < formula.size() && formula[j] == ']') return true;
  }
  return false;
}

Tally tally(const fmt_ooxml::Package& pkg) {
  Tally t;
  Counts& c = t.counts;
  for (const auto& [name, part] : pkg.parts()) {
    const std::string& n = name.str();
    const std::string_view data = part.data;
    if (n.starts_with("/xl/media/")) {
      const auto ext = name.extension();
      ++c["media." + lower(ext ? *ext : "")];
    } else if (n.starts_with("/xl/externalLinks/") && n.ends_with(".xml")) {
      ++c["externalLink"];
    } else if (corpus::is_chart_part(n)) {
      ++c["chart"];
      walk(data, [&](std::string_view, std::string_view local, const std::vector<std::string>&) {
        if (local == "ser") ++c["chart.series"];
      });
    } else if (n.starts_with("/xl/drawings/drawing") && n.ends_with(".xml")) {
      std::string order;
      walk(data, [&](std::string_view, std::string_view local, const std::vector<std::string>& open) {
        if (local == "hlinkClick" || local == "hlinkHover") ++c["drawing.link"];
        const char kind = object_kind(local);
        if (!kind) return;
        if (kind == 'p') ++c["picture"];
        if (kind == 'f') ++c["graphicFrame"];
        if (kind == 's' || kind == 'g' || kind == 'x') ++c["shape"];
        if (!open.empty() && is_anchor(open.back())) order += kind;
      });
      t.orders.push_back(std::move(order));
    } else if (n.starts_with("/xl/richData/") && n.ends_with(".xml")) {
      ++c["richData"];
    } else if (n.starts_with("/xl/chartsheets/") && n.ends_with(".xml")) {
      walk(data, [&](std::string_view, std::string_view local, const std::vector<std::string>&) {
        if (local == "picture") ++c["chartsheet.backgroundPicture"];
        if (local == "legacyDrawingHF") ++c["chartsheet.headerFooterPictures"];
      });
    } else if (n.starts_with("/xl/macrosheets/") && n.ends_with(".xml")) {
      ++c["macrosheet"];
    } else if (n.starts_with("/xl/embeddings/")) {
      ++c["embedding"];
    } else if (n.starts_with("/xl/ctrlProps/")) {
      ++c["ctrlProp"];
    } else if (n.ends_with(".vml")) {
      // Form controls and OLE objects of the legacy drawing, by kind; notes
      // are counted with the notes.
      walk(data, [&](std::string_view, std::string_view local, const std::vector<std::string>&, const cx::Event& e) {
        if (local != "ClientData") return;
        const std::string kind = attr(e, "ObjectType");
        if (kind != "Note") ++c["vml." + kind];
      });
    } else if (n.starts_with("/xl/worksheets/") && n.ends_with(".xml")) {
      double default_height = 15;
      walk(data, [&](std::string_view, std::string_view local, const std::vector<std::string>&, const cx::Event& e) {
        if (local == "c" && !attr(e, "vm").empty()) ++c["cell.vm"];
        if (local == "oleObject") ++c["oleObject"];
        if (local == "control") ++c["control"];
        if (local == "picture") ++c["backgroundPicture"];
        if (local == "legacyDrawingHF") ++c["headerFooterPictures"];
        if (local == "headerFooter") ++c["headerFooter"];
        if (local == "sheetFormatPr") {
          if (!attr(e, "baseColWidth").empty()) ++c["baseColWidth"];
          if (const std::string h = attr(e, "defaultRowHeight"); !h.empty()) default_height = std::stod(h);
        }
        // Sizes other than the default: columns one by one, rows.
        if (local == "col" && !attr(e, "width").empty() && is_true(attr(e, "customWidth"))) {
          const std::string lo = attr(e, "min"), hi = attr(e, "max");
          if (!lo.empty() && !hi.empty()) c["col.width"] += std::stoul(hi) - std::stoul(lo) + 1;
        }
        if (local == "row") {
          const std::string ht = attr(e, "ht");
          if (!ht.empty() && (is_true(attr(e, "customHeight")) || std::stod(ht) != default_height)) ++c["row.height"];
        }
      });
      walk(data, [&](std::string_view q, std::string_view local, const std::vector<std::string>& open) {
        if (q == "x14:cfRule") ++c["x14.cfRule"];
        if (q == "x14:dataValidation") ++c["x14.dataValidation"];
        if (local == "sortState") {
          ++c["sortState"];
          if (!open.empty() && open.back() == "autoFilter") ++c["sortState.inAutoFilter"];
        }
      });
    } else if (n == "/xl/workbook.xml") {
      cx::Tokenizer tokens(data);
      bool in_name = false;
      std::string text;
      while (true) {
        auto e = tokens.next();
        if (!e || e->kind == cx::EventKind::Eof) break;
        const std::string_view local = cx::local_name(e->name);
        if (local == "sheet" && (e->kind == cx::EventKind::Start || e->kind == cx::EventKind::Empty)) ++c["sheet"];
        if (local != "definedName") {
          if (in_name && (e->kind == cx::EventKind::Text || e->kind == cx::EventKind::CData)) text += e->content;
          continue;
        }
        if (e->kind == cx::EventKind::Start) {
          in_name = true;
          text.clear();
        } else if (e->kind == cx::EventKind::End && in_name) {
          in_name = false;
          ++c["definedName"];
          if (refers_outside(text)) ++c["definedName.external"];
        }
      }
    }
  }
  return t;
}

// Drawings holding the same objects must hold them in the same order (the
// parts may be numbered otherwise after a save): one loss when they do not.
bool order_lost(std::vector<std::string> before, std::vector<std::string> after) {
  std::map<std::string, std::multiset<std::string>> by_kinds_before, by_kinds_after;
  for (const std::string& o : before) {
    std::string key = o;
    std::sort(key.begin(), key.end());
    by_kinds_before[key].insert(o);
  }
  for (const std::string& o : after) {
    std::string key = o;
    std::sort(key.begin(), key.end());
    by_kinds_after[key].insert(o);
  }
  for (const auto& [key, orders] : by_kinds_before) {
    const auto it = by_kinds_after.find(key);
    if (it != by_kinds_after.end() && it->second != orders) return true;
  }
  return false;
}

fs::path losses_file() {
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  return fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "files" / "kept_losses.txt";
}

// "file kind" per line; "#" starts a comment.
std::set<std::string> listed_losses() {
  std::set<std::string> out;
  std::istringstream in(corpus::bytes_of(losses_file()));
  for (std::string line; std::getline(in, line);) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) out.insert(line);
  }
  return out;
}

// The corpus, and a workbook of this folder with an old macro sheet, which
// no corpus file has.
std::vector<fs::path> workbooks() {
  std::vector<fs::path> files = corpus::workbooks();
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  if (!files.empty()) files.push_back(fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "files" / "macro_sheet.xlsm");
  return files;
}

TEST(KeptParts, CorpusFilesKeepWhatTheProgramCannotEdit) {
  const auto files = workbooks();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  ASSERT_TRUE(fs::exists(losses_file())) << losses_file();
  std::set<std::string> lost;
  for (const auto& path : files) {
    const std::string file = path.filename().string();
    const std::string bytes = corpus::bytes_of(path);
    auto original = fmt_ooxml::Package::open(bytes);
    if (!original) {
      lost.insert(file + " open");
      continue;
    }
    auto loaded = read::read_with_context(bytes);
    if (!loaded) {
      lost.insert(file + " load");
      continue;
    }
    auto saved = write::write_with_context(loaded->workbook, loaded->context);
    ASSERT_TRUE(saved) << file << ": " << saved.error().text();
    auto again = fmt_ooxml::Package::open(*saved);
    ASSERT_TRUE(again) << file << ": " << again.error().text();
    const Tally before = tally(*original);
    const Tally after = tally(*again);
    for (const auto& [kind, n] : before.counts) {
      const auto it = after.counts.find(kind);
      if ((it == after.counts.end() ? 0 : it->second) < n) lost.insert(file + " " + kind);
    }
    if (order_lost(before.orders, after.orders)) lost.insert(file + " drawingOrder");
  }
  const std::set<std::string> listed = listed_losses();
  std::string unlisted, mended;
  for (const std::string& l : lost)
    if (!listed.contains(l)) unlisted += "\n  " + l;
  for (const std::string& l : listed)
    if (!lost.contains(l)) mended += "\n  " + l;
  EXPECT_TRUE(unlisted.empty()) << "lost in a round trip, not listed in " << losses_file() << ":" << unlisted;
  EXPECT_TRUE(mended.empty()) << "no longer lost: take these off " << losses_file() << ":" << mended;
}

// LibreOffice opens what the program saves: a sample of the corpus (every
// twenty-fifth file, the shapes that carry a hyperlink and a picture fill
// under new relationship ids, and a background, header pictures, form
// controls, pictures in cells, a chart sheet's header picture, a macro
// sheet and a held spill kept as read), each save with the sheets the
// program holds and the macro sheets it keeps.
TEST(KeptParts, LibreOfficeOpensCorpusSaves) {
  const auto files = workbooks();
  ASSERT_FALSE(files.empty()) << corpus::kMissing;
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice")) GTEST_SKIP() << "no soffice or python3";
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const fs::path list = dir.path() / "list.txt", out = dir.path() / "out.txt", log = dir.path() / "log.txt";
  std::map<std::string, std::string> want;
  {
    std::ofstream names(list);
    const std::set<std::string> linked_shapes = {"textbox36.xlsx",   "textbox38.xlsx",      "textbox40.xlsx",
                                                 "background02.xlsx", "header_image01.xlsx", "button01.xlsx",
                                                 "button12.xlsx",    "embed_image05.xlsx",  "embed_image13.xlsx",
                                                 "chartsheet10.xlsx", "macro_sheet.xlsm"};
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string file = files[i].filename().string();
      if (i % 25 != 0 && !linked_shapes.contains(file)) continue;
      auto loaded = read::read_with_context(corpus::bytes_of(files[i]));
      if (!loaded) continue;
      auto saved = write::write_with_context(loaded->workbook, loaded->context);
      ASSERT_TRUE(saved) << file << ": " << saved.error().text();
      const fs::path path = dir.path() / file;
      std::ofstream(path, std::ios::binary) << *saved;
      names << path.string() << '\n';
      // LibreOffice lists a macro sheet among the sheets.
      want[file] =
          file + "|" + std::to_string(loaded->workbook.sheets().size() + loaded->context.macro_sheets.size());
    }
  }
  const char* src = std::getenv("MOLVANE_SOURCE_DIR");
  const fs::path script = fs::path(src ? src : ".") / "fmt-xlsx" / "tests" / "peers" / "lo_opens.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), list.string(), out.string(), dir.path().string()}, log,
                      600),
            0)
      << corpus::bytes_of(log);
  std::istringstream lines(corpus::bytes_of(out));
  std::map<std::string, std::string> got;
  bool done = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "done") {
      done = true;
    } else {
      got[line.substr(0, line.find('|'))] = line;
    }
  }
  EXPECT_TRUE(done) << corpus::bytes_of(log);
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace fmt_xlsx
