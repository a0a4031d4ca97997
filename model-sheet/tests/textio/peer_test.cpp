// Text files beside LibreOffice: the same files (German and French text
// with €) in UTF-8 with a mark, UTF-16 LE and BE and Windows-1252, made with
// iconv and by LibreOffice's own CSV export, imported here and there with
// matching options (separators, qualifier, Standard and Text columns, DMY,
// MDY and YMD dates, skipped columns, decimal comma, formulas off) must give
// the same cells; exports of the same sheets must read the same through
// Python's csv module. LibreOffice runs as a child process on a private
// profile and pipe, stopped by its id. Where the two differ by design the
// cases leave it out: a quoted CR LF stays CR LF here (LibreOffice makes it
// LF), "'x" is typed input here (the text x), "(7)" is -7 here, and a
// grouped or scientific number keeps the look typing gives it here, which
// an export shows.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model_sheet/textio/textio.h"
#include "model_sheet/workbook/workbook.h"
#include "peer_run.h"

namespace model_sheet {
namespace {

namespace fs = std::filesystem;
using namespace textio;

enum class Made { Utf8Bom, Utf16Le, Utf16Be, Cp1252 };

struct Case {
  const char* desc;
  std::string text;  // UTF-8
  Made made;
  TextImportOptions ours;
  std::string theirs;   // the CSV filter's options
  bool export_ = true;  // compare exports (no dates: their export shows a two-digit year)
  std::string reexport = {};  // when given: their export in these options, imported again here
  TextImportOptions reimport = {};
};

TextImportOptions with(Delimited d, std::vector<ColumnFormat> formats = {}, char32_t decimal = U'.',
                       char32_t thousands = U',') {
  TextImportOptions o;
  o.split = d;
  o.formats = std::move(formats);
  o.decimal = decimal;
  o.thousands = thousands;
  return o;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void spill(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string escaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// The cells from A1 to (rows, cols) in the peer's line form.
std::string cells_text(const Workbook& wb, SheetId s, std::uint32_t rows, std::uint32_t cols) {
  std::string out;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r) out += '\n';
    for (std::uint32_t c = 0; c < cols; ++c) {
      if (c) out += '\t';
      const engine_formula::Value v = wb.value({s, r, c});
      if (v.is_empty()) out += '-';
      else if (const double* n = v.if_number()) out += fmt::format("n:{:.17g}", *n);
      else out += "t:" + escaped(wb.display_text({s, r, c}));
    }
  }
  return out;
}

struct Ours {
  Workbook wb;
  SheetId sheet{0};
  std::uint32_t rows = 0, cols = 0;
};

void import_file(Ours& o, const fs::path& file, const TextImportOptions& options) {
  const std::string bytes = slurp(file);
  const Decoded d = decode_text(bytes, std::nullopt);
  o.sheet = o.wb.sheets().front().first;
  const Records records = split_records(d.text, options);
  o.wb.begin_batch();
  auto report = o.wb.import_records(o.sheet, 0, 0, records, options);
  o.wb.end_batch();
  ASSERT_TRUE(report);
  const auto used = o.wb.used_range(o.sheet);
  ASSERT_TRUE(used);
  // One row and one column more than ours, which must be empty there too.
  o.rows = used->last_row + 2;
  o.cols = used->last_col + 2;
}

std::string json_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string encode(const peer::TempDir& dir, std::string_view utf8, Made made, const std::string& name) {
  const fs::path src = dir.path() / (name + ".utf8");
  spill(src, utf8);
  const fs::path file = dir.path() / name;
  auto iconv = [&](const char* to, std::string_view mark) {
    const fs::path raw = dir.path() / (name + ".raw");
    EXPECT_EQ(peer::run({"/bin/sh", "-c", fmt::format("iconv -f UTF-8 -t {} '{}' > '{}'", to, src.string(), raw.string())},
                        dir.path() / "iconv.log", 30),
              0);
    spill(file, std::string(mark) + slurp(raw));
  };
  switch (made) {
    case Made::Utf8Bom: spill(file, "\xEF\xBB\xBF" + std::string(utf8)); break;
    case Made::Utf16Le: iconv("UTF-16LE", "\xFF\xFE"); break;
    case Made::Utf16Be: iconv("UTF-16BE", "\xFE\xFF"); break;
    case Made::Cp1252: iconv("WINDOWS-1252", ""); break;
  }
  return file.string();
}

TEST(TextioPeer, LibreOfficeReadsAndWritesTheSameCells) {
  if (!fs::exists("/usr/bin/python3") || !peer::have_peer("soffice") || !peer::have_peer("iconv"))
    GTEST_SKIP() << "no soffice, iconv or python3";
  const std::string de = "Name,Preis,Menge,Notiz\r\nKäse,3.5,007,\"süß, würzig\"\r\nBrötchen,0.45,12,\"sagt \"\"hallo\"\"\"\r\n"
                         "Wein €,12.99,,=SUM(1)\r\n\"zwei\nZeilen\",-4,+5,Größe\r\n";
  const std::string en_standard = "44,34,76,1,,1033,false,false,false,false,false,-1,false";
  const std::string en_unicode = "44,34,65535,1,,1033,false,false,false,false,false,-1,false";
  const std::string fr = "Produit;Prix;Quantité\r\nCrème brûlée;4,50;2\r\nCafé;1,20;10\r\nPâté;1234,5;1\r\nÉté €;-0,5;\r\n";
  const Delimited comma{.comma = true}, semicolon{.semicolon = true}, tab{.tab = true};
  using G = column_format::General;
  using T = column_format::Text;
  using D = column_format::Date;
  using S = column_format::Skip;
  const std::vector<Case> cases = {
      {"UTF-8 with a mark, Standard", de, Made::Utf8Bom, with(comma), en_standard, true, "44,34,76,1",
       with(comma)},
      {"UTF-16 LE", de, Made::Utf16Le, with(comma), en_unicode, true, "59,34,65535,1", with(semicolon)},
      {"UTF-16 BE", de, Made::Utf16Be, with(comma), en_unicode},
      {"Windows-1252, French, decimal comma (de-DE)", fr, Made::Cp1252, with(semicolon, {}, U',', U'.'),
       "59,34,1,1,,1031,false,false,false,false,false,-1,false", true, "59,34,1,1",
       with(semicolon, {}, U',', U'.')},
      {"tab, Text, DMY, skipped", "id\tcode\tdate\tnote\tend\r\n1\t007\t31/12/2020\tx\t=1\r\n2\t0042\t1/2/2021\ty\tz\r\n",
       Made::Utf8Bom, with(tab, {G{}, T{}, D{DateOrder::Dmy}, S{}}),
       "9,34,76,1,1/1/2/2/3/4/4/9,1033,false,false,false,false,false,-1,false", false},
      {"MDY and YMD", "a,b\r\n12/31/2020,2020-12-31\r\n2/29/2024,2024-02-29\r\n", Made::Utf8Bom,
       with(comma, {D{DateOrder::Mdy}, D{DateOrder::Ymd}}),
       "44,34,76,1,1/3/2/5,1033,false,false,false,false,false,-1,false", false},
      {"formulas off, signs", "=1+2,=A1,+5,-3\r\nx,\"=B1\",7,1000\r\n", Made::Utf8Bom, with(comma), en_standard},
      // Their export shows these numbers plain; here they keep the look
      // typing them gives (1,234.50 and 1.50E+03), so only the cells compare.
      {"grouped and scientific, decimal comma", "a;1.234,5;1,5e3\r\nb;-1.000;2e-3\r\n", Made::Utf8Bom,
       with(semicolon, {}, U',', U'.'), "59,34,76,1,,1031,false,false,false,false,false,-1,false", false},
      {"grouped and scientific", "a,\"1,234.5\",1e3\r\n", Made::Utf8Bom, with(comma), en_standard, false},
  };
  peer::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  std::vector<Ours> ours(cases.size());
  std::string list = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string file = encode(dir, c.text, c.made, fmt::format("case{}.csv", i));
    import_file(ours[i], file, c.ours);
    const fs::path mine = dir.path() / fmt::format("ours{}.csv", i);
    auto csv = ours[i].wb.to_csv(ours[i].sheet, CsvOptions{U',', true, false});
    ASSERT_TRUE(csv);
    spill(mine, *csv);
    const fs::path theirs_export = dir.path() / fmt::format("theirs{}.csv", i);
    const fs::path reexport = dir.path() / fmt::format("again{}.csv", i);
    if (i) list += ",";
    list += fmt::format(R"({{"file":{},"options":{},"rows":{},"cols":{},"export":{},"exportOptions":"44,34,76,1","ours":{}}})",
                        json_text(file), json_text(c.theirs), ours[i].rows, ours[i].cols,
                        json_text(theirs_export.string()), c.export_ ? json_text(mine.string()) : "null");
    if (!c.reexport.empty())
      list += fmt::format(R"(,{{"file":{},"options":{},"rows":1,"cols":1,"export":{},"exportOptions":{},"ours":null}})",
                          json_text(file), json_text(c.theirs), json_text(reexport.string()), json_text(c.reexport));
  }
  list += "]";
  const fs::path in = dir.path() / "cases.json", out = dir.path() / "out.txt";
  spill(in, list);
  const fs::path script = fs::path(MOLVANE_TEXTIO_PEERS) / "lo_textio.py";
  ASSERT_EQ(peer::run({"/usr/bin/python3", script.string(), in.string(), out.string(), dir.path().string()},
                      dir.path() / "peer.log", 240),
            0)
      << slurp(dir.path() / "peer.log");
  std::vector<std::string> answers;
  {
    std::string all = slurp(out);
    std::size_t at = 0;
    while (true) {
      const std::size_t sep = all.find("\n===\n", at);
      answers.push_back(all.substr(at, sep == std::string::npos ? std::string::npos : sep - at));
      if (sep == std::string::npos) break;
      at = sep + 5;
    }
    if (!answers.empty() && answers.back().ends_with('\n')) answers.back().pop_back();
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_LT(k, answers.size());
    const std::string theirs = answers[k++];
    std::string cells = theirs, tail;
    if (const std::size_t e = theirs.find("\nexport: "); e != std::string::npos) {
      cells = theirs.substr(0, e);
      tail = theirs.substr(e + 1);
    }
    EXPECT_EQ(cells_text(ours[i].wb, ours[i].sheet, ours[i].rows, ours[i].cols), cells) << c.desc;
    if (c.export_) {
      EXPECT_TRUE(tail.starts_with("export: same")) << c.desc << "\n" << tail;
    }
    if (!c.reexport.empty()) {
      ++k;  // the case loaded again, only for its export in the case's encoding
      Ours again;
      import_file(again, dir.path() / fmt::format("again{}.csv", i), c.reimport);
      EXPECT_EQ(cells_text(again.wb, again.sheet, ours[i].rows, ours[i].cols), cells) << c.desc << " (their export)";
    }
  }
}

}  // namespace
}  // namespace model_sheet
