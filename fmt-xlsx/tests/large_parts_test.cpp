// Workbooks whose parts inflate far beyond the file: a 70 MB file with three
// worksheet parts of 1.9 GiB each, which shrink about 86 times as XML that
// repeats itself does (a part that shrinks as a bomb's filler does is
// refused before it is inflated). The load may hold one such part at a
// time, not all three: it is run in a child process whose address space is
// capped at 2.5 GiB above what the child already maps.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_xlsx/read.h"

namespace fmt_xlsx {
namespace {

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One entry as written: its stored bytes (raw Deflate or as they are), the
// inflated size and checksum.
struct Entry {
  std::string name;
  std::string stored;
  bool deflated = false;
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

Entry plain(std::string name, std::string_view data) {
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  return Entry{std::move(name), std::string(data), false, data.size(), crc};
}

// Compresses `data` into the stream with the given flush, appending to `out`.
void deflate_into(z_stream& z, std::string_view data, int flush, std::string& out) {
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  char buf[1 << 16];
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    deflate(&z, flush);
    out.append(buf, sizeof buf - z.avail_out);
  } while (z.avail_out == 0 || z.avail_in > 0);
}

// A worksheet part of `chunks` MiB: an empty sheet whose text is nearly all
// one comment, an "x" run with a letter every 128 bytes. After a full flush
// the compressor starts afresh, so the compressed form of one MiB of filler
// is made once and repeated.
Entry huge_sheet(std::string name, std::uint32_t chunks) {
  const std::string head =
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/><!--)";
  const std::string tail = "--></worksheet>";
  std::string filler(std::size_t{1} << 20, 'x');
  for (std::size_t i = 0, x = 1; i < filler.size(); i += 128, x = x * 1103515245 + 12345)
    filler[i] = static_cast<char>('a' + (x >> 16) % 16);
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Entry e;
  e.name = std::move(name);
  e.deflated = true;
  deflate_into(z, head, Z_FULL_FLUSH, e.stored);
  std::string block;
  deflate_into(z, filler, Z_FULL_FLUSH, block);
  for (std::uint32_t i = 0; i < chunks; ++i) e.stored += block;
  std::string end;
  deflate_into(z, tail, Z_FINISH, end);
  e.stored += end;
  deflateEnd(&z);
  const auto filler_crc = crc32(0, reinterpret_cast<const Bytef*>(filler.data()), static_cast<uInt>(filler.size()));
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(head.data()), static_cast<uInt>(head.size()));
  for (std::uint32_t i = 0; i < chunks; ++i) crc = crc32_combine(crc, filler_crc, static_cast<z_off_t>(filler.size()));
  crc = crc32(crc, reinterpret_cast<const Bytef*>(tail.data()), static_cast<uInt>(tail.size()));
  e.crc = static_cast<std::uint32_t>(crc);
  e.size = head.size() + std::uint64_t{chunks} * filler.size() + tail.size();
  return e;
}

// A ZIP archive of the entries (no Zip64: every size below 4 GiB).
std::string archive(const std::vector<Entry>& entries) {
  std::string out, central;
  for (const Entry& e : entries) {
    const std::uint64_t offset = out.size();
    const int method = e.deflated ? 8 : 0;
    put(out, 0x04034b50, 4);
    put(out, 20, 2);
    put(out, 0, 2);
    put(out, method, 2);
    put(out, 0, 4);  // time and date
    put(out, e.crc, 4);
    put(out, e.stored.size(), 4);
    put(out, e.size, 4);
    put(out, e.name.size(), 2);
    put(out, 0, 2);
    out += e.name;
    out += e.stored;
    put(central, 0x02014b50, 4);
    put(central, 20, 2);
    put(central, 20, 2);
    put(central, 0, 2);
    put(central, method, 2);
    put(central, 0, 4);
    put(central, e.crc, 4);
    put(central, e.stored.size(), 4);
    put(central, e.size, 4);
    put(central, e.name.size(), 2);
    put(central, 0, 6);   // extra, comment, disk
    put(central, 0, 6);   // attributes
    put(central, offset, 4);
    central += e.name;
  }
  const std::uint64_t at = out.size();
  out += central;
  put(out, 0x06054b50, 4);
  put(out, 0, 4);
  put(out, entries.size(), 2);
  put(out, entries.size(), 2);
  put(out, central.size(), 4);
  put(out, at, 4);
  put(out, 0, 2);
  return out;
}

// Three sheets, each a worksheet part of `chunks` MiB; the last one's
// checksum is off by one when `bad_crc`.
std::string three_huge_sheets(std::uint32_t chunks, bool bad_crc = false) {
  constexpr std::string_view kSheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  std::string types =
      R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)";
  std::string book =
      R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
  std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  std::vector<Entry> sheets;
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    types += R"(<Override PartName="/xl/worksheets/sheet)" + n + R"(.xml" ContentType=")" + std::string(kSheetType) +
             R"("/>)";
    book += R"(<sheet name="S)" + n + R"(" sheetId=")" + n + R"(" r:id="rId)" + n + R"("/>)";
    rels += R"(<Relationship Id="rId)" + n +
            R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet)" +
            n + R"(.xml"/>)";
    sheets.push_back(huge_sheet("xl/worksheets/sheet" + n + ".xml", chunks));
  }
  types += "</Types>";
  book += "</sheets></workbook>";
  rels += "</Relationships>";
  std::vector<Entry> entries;
  entries.push_back(plain("[Content_Types].xml", types));
  entries.push_back(plain(
      "_rels/.rels",
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"));
  entries.push_back(plain("xl/workbook.xml", book));
  entries.push_back(plain("xl/_rels/workbook.xml.rels", rels));
  if (bad_crc) sheets.back().crc ^= 1;
  for (Entry& e : sheets) entries.push_back(std::move(e));
  return archive(entries);
}

// The bytes this process maps now, from /proc/self/status.
std::uint64_t mapped_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Runs `body` in a child whose address space may grow by at most `budget`
// bytes; the child's exit status (0 when `body` gives true), or -1 when it
// ended otherwise (killed, aborted).
template <class F>
int in_capped_child(std::uint64_t budget, F body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit cap{mapped_bytes() + budget, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LargeParts, SmallArchiveOfHugeSheetsLoadsHoldingOneSheetAtATime) {
  // 1,945 MiB a sheet: 1.9 GiB, three of them 5.7 GiB, from about 70 MB.
  const std::string bytes = three_huge_sheets(1945);
  EXPECT_LT(bytes.size(), std::size_t{80} << 20);
  constexpr std::uint64_t kBudget = std::uint64_t{5} << 29;  // 2.5 GiB
  const int status = in_capped_child(kBudget, [&] {
    auto loaded = read::read_with_context(bytes);
    return loaded && loaded->workbook.sheets().size() == 3;
  });
  EXPECT_EQ(status, 0) << "the load did not finish within 2.5 GiB";
}

TEST(LargeParts, PackedSheetsLoadAsInflatedOnes) {
  // The same shape in small: three sheets of 1 MiB each load as empty sheets.
  auto loaded = read::read_with_context(three_huge_sheets(1));
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->workbook.sheets().size(), 3u);
}

TEST(LargeParts, APackedSheetThatFailsItsChecksumEndsTheLoadAtItsTurn) {
  auto loaded = read::read_with_context(three_huge_sheets(1, true));
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().text().find("xl/worksheets/sheet3.xml: CRC error"), std::string::npos)
      << loaded.error().text();
}

}  // namespace
}  // namespace fmt_xlsx
