// Tests of the package: hostile archives built byte by byte, bounds,
// classification of entries, following relationships, the deterministic
// write and write → open round trips, and every file of the shared corpus.
#include "fmt_ooxml/package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "corpus.h"
#include "zip_builder.h"

namespace {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using zip_test::RawEntry;
namespace pk = fmt_ooxml::package;
namespace rel = fmt_ooxml::relationships;

PartName name(std::string_view s) { return *PartName::make(s); }

const std::string kTypes =
    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"main\"/></Types>";
const std::string kRootRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

std::string opened(const std::string& archive, const pk::OpenLimits& limits = {}) {
  auto p = Package::open(archive, limits);
  if (!p) return p.error().text();
  std::string out;
  for (const auto& [n, part] : p->parts()) out += n.str() + "[" + part.content_type + "]=" + part.data + ";";
  if (p->package_relationships()) out += "pkgrels;";
  for (const auto& [source, r] : p->rels()) out += "rels:" + source.str() + ";";
  for (const pk::Skipped& s : p->skipped()) out += "skipped " + s.part + ": " + s.reason + ";";
  return out;
}

// The archive with the compressed size of `entry` claimed far past its end,
// in both of the entry's headers.
std::string claim_packed_size(std::string archive, std::string_view entry) {
  for (const std::string_view sig : {std::string_view("PK\x03\x04", 4), std::string_view("PK\x01\x02", 4)}) {
    const std::size_t name_at = sig[2] == '\x03' ? 30 : 46;
    std::size_t header = archive.find(sig);
    while (header != std::string::npos && archive.compare(header + name_at, entry.size(), entry) != 0)
      header = archive.find(sig, header + 1);
    if (header == std::string::npos) return archive;
    const std::size_t field = header + (sig[2] == '\x03' ? 18 : 20);
    for (int i = 0; i < 4; ++i) archive[field + i] = '\xF0';
  }
  return archive;
}

TEST(Package, HostileArchives) {
  struct Case {
    const char* desc;
    std::vector<RawEntry> entries;
    std::string want;
  };
  const std::string big(100000, 'x');
  const std::vector<Case> cases = {
      {"content types first", {{"[Content_Types].xml", kTypes}, {"xl/workbook.xml", "<w/>"}},
       "/xl/workbook.xml[main]=<w/>;"},
      {"content types last", {{"xl/workbook.xml", "<w/>", true}, {"[Content_Types].xml", kTypes, true}},
       "/xl/workbook.xml[main]=<w/>;"},
      {"content types in another case", {{"[CONTENT_TYPES].XML", kTypes}, {"a.xml", "1"}}, "/a.xml[application/xml]=1;"},
      {"a leading slash is not the content types entry", {{"/[Content_Types].xml", kTypes}},
       "package has no [Content_Types].xml"},
      {"no content types", {{"xl/workbook.xml", "<w/>"}}, "package has no [Content_Types].xml"},
      {"only content types", {{"[Content_Types].xml", kTypes}}, ""},
      {"folders skipped", {{"xl/", ""}, {"xl\\media\\", ""}, {"[Content_Types].xml", kTypes}}, ""},
      {"names differing in case", {{"[Content_Types].xml", kTypes}, {"xl/workbook.xml", "1"}, {"xl/Workbook.xml", "2"}},
       "duplicate part /xl/Workbook.xml"},
      {"exact duplicate names", {{"[Content_Types].xml", kTypes}, {"a.xml", "1"}, {"a.xml", "2"}},
       "duplicate part /a.xml"},
      {"a leading slash strips to a duplicate", {{"[Content_Types].xml", kTypes}, {"/xl/workbook.xml", "1"},
                                                 {"xl/workbook.xml", "2"}},
       "duplicate part /xl/workbook.xml"},
      // What no reader could use is left out; the rest is read.
      {"NUL in a name", {{"[Content_Types].xml", kTypes}, {std::string("xl/a\0b.xml", 10), "1"}, {"a.xml", "2"}},
       "/a.xml[application/xml]=2;skipped \"xl/a\\0b.xml\": invalid part name \"/xl/a\\0b.xml\": must not contain NUL;"},
      {"CP437 name", {{"[Content_Types].xml", kTypes}, {"xl/\x81\xE1.xml", "1"}},
       "/xl/\xC3\xBC\xC3\x9F.xml[application/xml]=1;"},
      {"UTF-8 name", {{"[Content_Types].xml", kTypes}, {"xl/\xC3\xBC.xml", "1"}}, "/xl/\xC3\xBC.xml[application/xml]=1;"},
      {"dot segment", {{"[Content_Types].xml", kTypes}, {"xl/../a.xml", "1"}},
       "skipped \"xl/../a.xml\": invalid part name \"/xl/../a.xml\": '.' or '..' segment;"},
      {"no content type", {{"[Content_Types].xml", kTypes}, {"[trash]/0000.dat", "1"}, {"a.xml", "2"}},
       "/a.xml[application/xml]=2;skipped /[trash]/0000.dat: no content type for part /[trash]/0000.dat;"},
      {"an Override without a name",
       {{"[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"x\"/><Override ContentType=\"y\"/></Types>"},
        {"a.xml", "1"}},
       "/a.xml[x]=1;skipped [Content_Types].xml: Override without PartName/ContentType;"},
      {"relationship parts classified",
       {{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRootRels}, {"xl/_rels/missing.xml.rels", "<Relationships/>"}},
       "pkgrels;rels:/xl/missing.xml;"},
      {"an empty relationship", {{"[Content_Types].xml", kTypes}, {"_rels/.rels", "<Relationships>"
                                                                                  "<Relationship Id=\"a\"/>"
                                                                                  "</Relationships>"}},
       "pkgrels;skipped /_rels/.rels: 1 relationship(s) without Id/Type/Target;"},
      {"a relationship part that does not parse",
       {{"[Content_Types].xml", kTypes}, {"xl/_rels/a.xml.rels", "<Relationships></Relationship>"}, {"a.xml", "1"}},
       "/a.xml[application/xml]=1;skipped /xl/_rels/a.xml.rels: xml error in /xl/_rels/a.xml.rels: mismatched "
       "end tag: expected `</Relationships>`, found `</Relationship>` at line 1, column 16;"},
      {"bad content types", {{"[Content_Types].xml", "<Types><Default/></Types>"}},
       "malformed [Content_Types].xml: Default without Extension/ContentType"},
      {"entry longer than declared", {{"[Content_Types].xml", kTypes}, {"a.xml", big, true, 10}},
       "i/o error: entry a.xml is longer than the 10 bytes it declares"},
      {"entry shorter than declared", {{"[Content_Types].xml", kTypes}, {"a.xml", "abc", true, 10}},
       "i/o error: entry a.xml is shorter than the 10 bytes it declares"},
      {"a size beyond the bound is refused before reading",
       {{"[Content_Types].xml", kTypes}, {"a.xml", "abc", true, 0xF0000000u}},
       "zip error: entry a.xml declares 4026531840 bytes (at most 2147483648)"},
      {"a size of 4 GiB - 1 stands for a zip64 field that is not there",
       {{"[Content_Types].xml", kTypes}, {"a.xml", "abc", true, 0xFFFFFFFFu}},
       "zip error: entry a.xml declares a size of 4294967295 bytes without the zip64 field that would hold it"},
  };
  for (const Case& c : cases) EXPECT_EQ(opened(zip_test::build(c.entries)), c.want) << c.desc;
}

// XML parts in UTF-16 (either byte order, with or without a byte-order
// mark) are read as UTF-8 and say so; other parts keep their bytes.
std::string utf16(std::u16string_view text, bool little, bool mark) {
  std::string out;
  if (mark) out += little ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

TEST(Package, Utf16XmlPartsReadAsUtf8) {
  const std::string types =
      "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Default Extension=\"bin\" ContentType=\"application/octet-stream\"/></Types>";
  const std::u16string_view doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><c>\u00FC\U0001F600</c>";
  const std::string want = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><c>\xC3\xBC\xF0\x9F\x98\x80</c>";
  for (const bool little : {true, false}) {
    for (const bool mark : {true, false}) {
      const std::string bytes = utf16(doc, little, mark);
      auto p = Package::open(zip_test::build({{"[Content_Types].xml", types}, {"a.xml", bytes}, {"a.bin", bytes}}));
      ASSERT_TRUE(p) << p.error().text();
      EXPECT_EQ(p->part(name("/a.xml"))->data, want) << little << mark;
      EXPECT_EQ(p->part(name("/a.bin"))->data, bytes) << little << mark;
    }
  }
  // The content types part itself, and a lone surrogate.
  auto p = Package::open(zip_test::build({{"[Content_Types].xml", utf16(u"<Types><Default Extension=\"xml\" "
                                                                         u"ContentType=\"application/xml\"/></Types>",
                                                                         true, true)},
                                          {"b.xml", utf16(u"<b>\xD800x</b>", true, true)}}));
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(p->part(name("/b.xml"))->data, "<b>\xEF\xBF\xBDx</b>");
}

TEST(Package, ChecksumAndArchiveFaults) {
  const std::string bad_crc = zip_test::build({{"[Content_Types].xml", kTypes}, {"a.xml", "abc", true, {}, 1234}});
  const std::string t = opened(bad_crc);
  EXPECT_EQ(t.rfind("i/o error: a.xml: ", 0), 0u) << t;
  // A deflated entry whose first block has the reserved type: it does not
  // inflate.
  std::string corrupt = zip_test::build({{"[Content_Types].xml", kTypes}, {"a.xml", std::string(500, 'q'), true}});
  const std::size_t at = corrupt.find("a.xml") + 5;  // the local header's name, then the data
  corrupt[at] = '\x07';
  EXPECT_EQ(opened(corrupt), "i/o error: a.xml: Compressed data invalid");
  // A compressed size far past the archive's end, in both headers: never an
  // allocation of that size; the library's stream reads the entry, whose
  // data ends where its Deflate stream does.
  const std::string lying =
      claim_packed_size(zip_test::build({{"[Content_Types].xml", kTypes}, {"a.xml", std::string(500, 'q'), true}}), "a.xml");
  EXPECT_EQ(opened(lying), "/a.xml[application/xml]=" + std::string(500, 'q') + ";");
  EXPECT_EQ(opened("not a zip at all, just some text that is long enough").rfind("zip error: ", 0), 0u);
  EXPECT_EQ(opened(""), "zip error: not a zip archive");
}

TEST(Package, Bounds) {
  pk::OpenLimits few;
  few.max_entries = 2;
  EXPECT_EQ(opened(zip_test::build({{"[Content_Types].xml", kTypes}, {"a.xml", "1"}, {"b.xml", "2"}}), few),
            "zip error: too many entries: 3 (at most 2)");
  pk::OpenLimits small;
  small.max_entry_size = 1000;
  EXPECT_EQ(opened(zip_test::build({{"[Content_Types].xml", kTypes}, {"a.xml", std::string(1001, 'a'), true}}), small),
            "zip error: entry a.xml declares 1001 bytes (at most 1000)");
  pk::OpenLimits total;
  total.max_total_size = kTypes.size() + 1500;
  EXPECT_EQ(opened(zip_test::build({{"[Content_Types].xml", kTypes},
                                    {"a.xml", std::string(1000, 'a'), true},
                                    {"b.xml", std::string(1000, 'b'), true}}),
                   total),
            "zip error: the entries inflate to more than " + std::to_string(total.max_total_size) + " bytes");
  // A bomb: 1 GiB of zeros in a small archive, declared honestly, against a
  // total bound of 64 MiB: refused before a byte is inflated.
  pk::OpenLimits bomb_limits;
  bomb_limits.max_total_size = std::uint64_t{64} << 20;
  const std::string bomb = zip_test::build({{"[Content_Types].xml", kTypes},
                                            {"bomb.xml", std::string(1 << 20, '\0'), true, 1u << 30}});
  EXPECT_LT(bomb.size(), 10000u);
  EXPECT_EQ(opened(bomb, bomb_limits), "zip error: the entries inflate to more than 67108864 bytes");
  EXPECT_GE(pk::OpenLimits::default_total_size(), std::uint64_t{1} << 20);
  EXPECT_LE(pk::OpenLimits::default_total_size(), std::uint64_t{8} << 30);
}

// Entries that inflate far past what they take of the archive are refused
// by their declared sizes before a byte is inflated, each refusal naming the
// entry; entries that shrink as a workbook's parts do, or that stay within
// the grace, open.
TEST(Package, RatioBounds) {
  constexpr std::uint64_t kMiB = 1 << 20;
  const std::string blanks_17(17 * kMiB, ' ');
  const std::string blanks_1(kMiB, ' ');
  // XML-like text that shrinks about 86 times, past the grace.
  std::string usual(17 * kMiB, 'x');
  for (std::size_t i = 0, x = 1; i < usual.size(); i += 128, x = x * 1103515245 + 12345)
    usual[i] = static_cast<char>('a' + (x >> 16) % 16);
  std::vector<RawEntry> many{{"[Content_Types].xml", kTypes}};
  for (int i = 0; i < 24; ++i) many.emplace_back("p" + std::to_string(i) + ".xml", blanks_1, true);
  struct Case {
    const char* desc;
    std::string archive;
    std::string want;  // the refusal's beginning, or "opens"
  } cases[] = {
      {"a sheet of 17 MiB blanks", zip_test::build({{"[Content_Types].xml", kTypes}, {"xl/worksheets/sheet1.xml", blanks_17, true}}),
       "zip error: entry xl/worksheets/sheet1.xml inflates to 17825792 bytes from "},
      {"2^31 blanks declared for a stream of 1 MiB",
       zip_test::build({{"[Content_Types].xml", kTypes}, {"xl/worksheets/sheet1.xml", blanks_1, true, 1u << 31}}),
       "zip error: entry xl/worksheets/sheet1.xml inflates to 2147483648 bytes from "},
      {"2^31 blanks with a packed size claimed past the archive",
       claim_packed_size(zip_test::build({{"[Content_Types].xml", kTypes}, {"xl/worksheets/sheet1.xml", blanks_1, true, 1u << 31}}),
                    "xl/worksheets/sheet1.xml"),
       "zip error: entry xl/worksheets/sheet1.xml inflates to 2147483648 bytes from "},
      {"24 entries of 1 MiB blanks, each within the grace", zip_test::build(many),
       "zip error: entry p15.xml takes the inflated size of the entries to "},
      {"a sheet that shrinks as XML does", zip_test::build({{"[Content_Types].xml", kTypes}, {"xl/worksheets/sheet1.xml", usual, true}}),
       "opens"},
      {"a part of blanks within the grace", zip_test::build({{"[Content_Types].xml", kTypes}, {"xl/styles.xml", std::string(15 * kMiB, ' '), true}}),
       "opens"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    EXPECT_LT(c.archive.size(), 1u << 20);
    auto p = Package::open(c.archive);
    if (c.want == "opens") {
      EXPECT_TRUE(p) << p.error().text();
      continue;
    }
    if (p) {
      ADD_FAILURE() << "opened";
      continue;
    }
    EXPECT_TRUE(p.error().text().starts_with(c.want)) << p.error().text();
  }
}

Package sample() {
  Package p;
  p.package_relationships_mut().add_with_mode(pk::kOfficeDocument, "xl/workbook.xml", rel::TargetMode::Internal);
  p.insert_part(name("/xl/workbook.xml"), "main", "<workbook/>");
  p.insert_part(name("/xl/styles.xml"), "application/xml", "<styles/>");
  p.insert_part(name("/xl/media/image1.png"), "image/png", std::string("\x89PNG\0\1", 6));
  fmt_ooxml::Relationships wb;
  wb.add_with_mode("http://t/styles", "styles.xml", rel::TargetMode::Internal);
  wb.add_with_mode("http://t/link", "http://example.com/", rel::TargetMode::External);
  p.set_relationships(name("/xl/workbook.xml"), std::move(wb));
  fmt_ooxml::Relationships orphan;
  orphan.add_with_mode("http://t/x", "x.xml", rel::TargetMode::Internal);
  p.set_relationships(name("/xl/orphan.xml"), std::move(orphan));
  return p;
}

std::vector<std::string> entry_order(const std::string& archive) {
  // The local headers in order: signature, fixed fields, then the name.
  std::vector<std::string> names;
  for (std::size_t at = 0; at + 30 <= archive.size();) {
    if (archive.compare(at, 4, "PK\x03\x04") != 0) break;
    auto u16 = [&](std::size_t o) {
      return static_cast<std::size_t>(static_cast<unsigned char>(archive[o])) |
             (static_cast<std::size_t>(static_cast<unsigned char>(archive[o + 1])) << 8);
    };
    auto u32 = [&](std::size_t o) { return u16(o) | (u16(o + 2) << 16); };
    const std::size_t name_len = u16(at + 26);
    const std::size_t extra_len = u16(at + 28);
    names.push_back(archive.substr(at + 30, name_len));
    // Date and time fixed at 1980-01-01 00:00:00.
    EXPECT_EQ(u16(at + 10), 0u);
    EXPECT_EQ(u16(at + 12), 0x21u);
    EXPECT_EQ(u16(at + 8), 8u);  // deflate
    at += 30 + name_len + extra_len + u32(at + 18);
  }
  return names;
}

TEST(Package, WriteOrderDeterminismAndRoundTrip) {
  const Package p = sample();
  auto a = p.write();
  auto b = p.write();
  ASSERT_TRUE(a.has_value()) << a.error().text();
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(entry_order(*a), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                                       "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                                       "xl/media/image1.png", "xl/_rels/orphan.xml.rels"}));
  auto back = Package::open(*a);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(back->parts(), p.parts());
  EXPECT_EQ(back->rels(), p.rels());
  EXPECT_EQ(back->package_relationships(), p.package_relationships());
  EXPECT_EQ(back->main_document_part(), name("/xl/workbook.xml"));
  auto again = back->write();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(back->content_types().to_xml(), p.content_types().to_xml());

  Package no_rels;
  no_rels.insert_part(name("/a.xml"), "application/xml", "<a/>");
  auto bytes = no_rels.write();
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(entry_order(*bytes), (std::vector<std::string>{"[Content_Types].xml", "a.xml"}));
}

// Entries are deflated whole ahead of the archive: an empty part, one that
// deflating makes no smaller, and one of several megabytes read back the
// same (sizes and CRC-32 are checked on opening), and write the same bytes
// again.
TEST(Package, DeflatedEntriesOfEverySize) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "<c r=\"A" + std::to_string(i) + "\"><v>" + std::to_string(i * 7919 % 100003) + "</v></c>";
  std::string noise(5000, '\0');
  std::uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  Package p;
  p.insert_part(name("/empty.xml"), "application/xml", "");
  p.insert_part(name("/noise.bin"), "application/octet-stream", noise);
  p.insert_part(name("/big.xml"), "application/xml", big);
  auto bytes = p.write();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
  EXPECT_LT(bytes->size(), big.size() / 4);
  auto back = Package::open(*bytes);
  ASSERT_TRUE(back.has_value()) << back.error().text();
  EXPECT_EQ(back->parts(), p.parts());
  auto again = back->write();
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *bytes);
}

// Parts of the named content types stay packed: listed with their type,
// their bytes inflated on each unpack, the rest read as always; every
// failure of a packed entry comes at its unpack, and a package with packed
// parts is never written without their bytes.
TEST(Package, PackedPartsInflateWhenUnpacked) {
  const std::string typed = kTypes.substr(0, kTypes.size() - 8) +
                            "<Override PartName=\"/xl/s1.xml\" ContentType=\"sheet\"/>"
                            "<Override PartName=\"/xl/s2.xml\" ContentType=\"sheet\"/></Types>";
  const std::string big(100000, 'x');
  const std::string bytes = zip_test::build({{"xl/s1.xml", big, true},
                                             {"xl/workbook.xml", "<w/>", true},
                                             {"xl/s2.xml", "<s/>"},
                                             {"[Content_Types].xml", typed, true},
                                             {"_rels/.rels", kRootRels}});
  auto p = Package::open(bytes, {}, {"sheet"});
  ASSERT_TRUE(p) << p.error().text();
  auto whole = Package::open(bytes);
  ASSERT_TRUE(whole) << whole.error().text();
  ASSERT_EQ(p->parts().size(), whole->parts().size());
  for (std::size_t i = 0; i < p->parts().size(); ++i) {
    const auto& [n, part] = p->parts()[i];
    const auto& [wn, wpart] = whole->parts()[i];
    EXPECT_EQ(n, wn);
    EXPECT_EQ(part.content_type, wpart.content_type) << n.str();
    EXPECT_EQ(p->is_packed(n), part.content_type == "sheet") << n.str();
    EXPECT_EQ(part.data, p->is_packed(n) ? "" : wpart.data) << n.str();
    for (int twice = 0; twice < 2; ++twice) {
      auto unpacked = p->unpack(n);
      ASSERT_TRUE(unpacked) << unpacked.error().text();
      EXPECT_EQ(*unpacked, wpart.data) << n.str();
    }
  }
  EXPECT_FALSE(whole->is_packed(name("/xl/s1.xml")));
  EXPECT_TRUE(p->package_relationships());
  EXPECT_EQ(p->unpack(name("/xl/none.xml")).error().text(), "zip error: no part /xl/none.xml");
  EXPECT_EQ(p->write().error().text(), "zip error: part /xl/s1.xml is still packed");

  // A packed entry whose checksum is wrong opens, and fails at its unpack
  // with the error the whole read gives.
  const std::string bad = zip_test::build({{"[Content_Types].xml", typed}, {"xl/s1.xml", "abc", true, {}, 1234}});
  auto lazy = Package::open(bad, {}, {"sheet"});
  ASSERT_TRUE(lazy) << lazy.error().text();
  const std::string t = lazy->unpack(name("/xl/s1.xml")).error().text();
  EXPECT_EQ(t, opened(bad));
  EXPECT_EQ(t.rfind("i/o error: xl/s1.xml: ", 0), 0u) << t;
  // Two content-types entries: each is read over the one before, so the
  // archive is read whole, as without packing.
  const std::string twice =
      zip_test::build({{"[Content_Types].xml", typed}, {"xl/s1.xml", "<s/>"}, {"[CONTENT_TYPES].XML", kTypes}});
  auto both = Package::open(twice, {}, {"sheet", "application/xml"});
  ASSERT_TRUE(both) << both.error().text();
  EXPECT_FALSE(both->is_packed(name("/xl/s1.xml")));
  ASSERT_EQ(both->parts().size(), 1u);
  EXPECT_EQ(both->parts()[0].second.content_type, "application/xml");
  EXPECT_EQ(both->parts()[0].second.data, "<s/>");
  // Bounds hold for packed entries as for the rest: declared sizes count.
  pk::OpenLimits small;
  small.max_total_size = 50000;
  EXPECT_EQ(Package::open(bytes, small, {"sheet"}).error().text(), "zip error: the entries inflate to more than 50000 bytes");
}

TEST(Package, PartsAndRelationships) {
  Package p = sample();
  auto old = p.insert_part(name("/XL/workbook.xml"), "other", "<new/>");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->data, "<workbook/>");
  EXPECT_EQ(p.parts()[0].first.str(), "/xl/workbook.xml");  // name and place kept
  EXPECT_EQ(p.parts()[0].second.data, "<new/>");
  EXPECT_EQ(p.part(name("/XL/WORKBOOK.XML"))->content_type, "other");
  EXPECT_EQ(p.part(name("/nope.xml")), nullptr);
  EXPECT_EQ(p.related_part(name("/xl/workbook.xml"), "http://t/styles"), name("/xl/styles.xml"));
  EXPECT_EQ(p.related_part(name("/xl/workbook.xml"), "http://t/link"), std::nullopt);  // external only
  EXPECT_EQ(p.related_part(name("/xl/nothing.xml"), "http://t/styles"), std::nullopt);

  fmt_ooxml::Relationships two;
  two.add_with_mode("t", "http://x/", rel::TargetMode::External);
  two.add_with_mode("t", "../b.xml", rel::TargetMode::Internal);
  two.add_with_mode("u", "../../escape.xml", rel::TargetMode::Internal);
  two.add_with_mode("u", "fine.xml", rel::TargetMode::Internal);
  auto previous = p.set_relationships(name("/XL/WORKBOOK.XML"), two);
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(p.rels().begin()->first.str(), "/xl/orphan.xml");
  EXPECT_EQ(p.related_part(name("/xl/workbook.xml"), "t"), name("/b.xml"));
  EXPECT_EQ(p.related_part(name("/xl/workbook.xml"), "u"), std::nullopt);  // the first does not resolve

  Package strict;
  auto& r = strict.package_relationships_mut();
  r.add_with_mode(pk::kOfficeDocumentStrict, "strict.xml", rel::TargetMode::Internal);
  r.add_with_mode(pk::kOfficeDocument, "/xl/transitional.xml", rel::TargetMode::Internal);
  EXPECT_EQ(strict.main_document_part(), name("/xl/transitional.xml"));
  Package external_only;
  external_only.package_relationships_mut().add_with_mode(pk::kOfficeDocument, "http://x/wb.xml",
                                                          rel::TargetMode::External);
  EXPECT_EQ(external_only.main_document_part(), std::nullopt);
  EXPECT_EQ(Package().main_document_part(), std::nullopt);
}

TEST(Package, EveryCorpusFileOpens) {
  ASSERT_FALSE(corpus::workbooks().empty()) << corpus::kMissing;
  std::size_t opened_files = 0;
  for (const auto& path : corpus::workbooks()) {
    const std::string bytes = corpus::bytes_of(path);
    auto p = Package::open(bytes);
    ASSERT_TRUE(p.has_value()) << path << ": " << p.error().text();
    EXPECT_TRUE(p->main_document_part().has_value()) << path;
    auto again = p->write();
    ASSERT_TRUE(again.has_value()) << path;
    auto back = Package::open(*again);
    ASSERT_TRUE(back.has_value()) << path << ": " << back.error().text();
    EXPECT_EQ(back->parts(), p->parts()) << path;
    ++opened_files;
  }
  EXPECT_GT(opened_files, 900u);
}

}  // namespace
