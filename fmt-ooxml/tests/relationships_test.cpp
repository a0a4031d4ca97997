// Tests of relationship parts: reading, lookups, fresh ids, the exact
// serialized form.
#include "fmt_ooxml/relationships.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using fmt_ooxml::Relationships;
namespace rel = fmt_ooxml::relationships;

constexpr std::string_view kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
constexpr std::string_view kPart = "/xl/_rels/workbook.xml.rels";

std::string parsed(std::string_view body) {
  auto r = Relationships::parse(body, kPart);
  if (!r) return r.error().text();
  std::string out;
  for (const auto& x : *r) out += "(" + x.id + "," + x.rel_type + "," + x.target + (x.external ? ",ext)" : ")");
  if (r->skipped() != 0) out += "skipped " + std::to_string(r->skipped());
  return out;
}

TEST(Relationships, Parse) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"<Relationships><Relationship Id=\"rId1\" Type=\"t\" Target=\"a.xml\"/></Relationships>", "(rId1,t,a.xml)"},
      {"<Relationships><Relationship Id=\"a\" Type=\"t\" Target=\"x\" TargetMode=\"External\"/>"
       "<Relationship Id=\"b\" Type=\"t\" Target=\"y\" TargetMode=\"Internal\"/></Relationships>",
       "(a,t,x,ext)(b,t,y)"},
      {"<r:Relationships xmlns:r=\"u\"><r:Relationship r:Id=\"a\" Type=\"t\" Target=\"x&amp;y\"/>"
       "<relationship Id=\"b\" Type=\"t\" Target=\"z\"/></r:Relationships>",
       "(a,t,x&y)"},
      {"<Relationships/>", ""},
      {"<Relationships><Relationship Id=\"a\" Type=\"t\" Target=\"x\" TargetMode=\"external\"/></Relationships>",
       "malformed /xl/_rels/workbook.xml.rels: unknown TargetMode \"external\""},
      // One that leads nowhere is passed by; the rest is read.
      {"<Relationships><Relationship Id=\"a\" Type=\"t\"/><Relationship Id=\"b\" Type=\"t\" Target=\"y\"/>"
       "</Relationships>",
       "(b,t,y)skipped 1"},
      {"<Relationships><Relationship Id=\"a\" Type=\"t\" Target=\"&nbsp;\"/><Relationship/></Relationships>",
       "skipped 2"},
      {"<Relationships>", ""},
      {"<Relationships></Relationship>",
       "xml error in /xl/_rels/workbook.xml.rels: mismatched end tag: expected `</Relationships>`, found "
       "`</Relationship>` at line 1, column 16"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(parsed(in), want) << in;
}

TEST(Relationships, Lookups) {
  auto r = Relationships::parse(
      "<Relationships><Relationship Id=\"rId3\" Type=\"link\" Target=\"http://x\" TargetMode=\"External\"/>"
      "<Relationship Id=\"rId3\" Type=\"sheet\" Target=\"s1.xml\"/>"
      "<Relationship Id=\"rId4\" Type=\"link\" Target=\"l.xml\"/></Relationships>",
      kPart);
  ASSERT_TRUE(r.has_value());
  ASSERT_NE(r->get("rId3"), nullptr);
  EXPECT_EQ(r->get("rId3")->rel_type, "link");
  EXPECT_EQ(r->get("RID3"), nullptr);
  ASSERT_NE(r->first_by_type("link"), nullptr);
  EXPECT_TRUE(r->first_by_type("link")->external);
  EXPECT_EQ(r->first_by_type("Link"), nullptr);
}

// The literal rule: scan every id, one more than the largest number.
std::string literal_next(const Relationships& r) {
  std::uint64_t max = 0;
  for (const auto& x : r) {
    if (auto n = rel::id_number(x.id); n && *n > max) max = *n;
  }
  return "rId" + std::to_string(max + 1);
}

Relationships with_ids(std::initializer_list<std::string_view> ids) {
  std::string xml = "<Relationships>";
  for (const auto id : ids) xml += "<Relationship Id=\"" + std::string(id) + "\" Type=\"t\" Target=\"x\"/>";
  xml += "</Relationships>";
  return *Relationships::parse(xml, kPart);
}

TEST(Relationships, FreshIds) {
  auto a = with_ids({"rId2", "rId10", "rId+4", "rId-9", "rId", "RID20"});
  EXPECT_EQ(a.add_with_mode("t", "y", rel::TargetMode::Internal).id, "rId11");
  EXPECT_EQ(a.add_with_mode("t", "z", rel::TargetMode::External).id, "rId12");
  auto b = with_ids({"rId0"});
  EXPECT_EQ(b.add_with_mode("t", "y", rel::TargetMode::Internal).id, "rId1");
  auto c = with_ids({"R1", "rIdX"});
  EXPECT_EQ(c.add_with_mode("t", "y", rel::TargetMode::Internal).id, "rId1");
  auto d = with_ids({"rId1", "rId7"});
  EXPECT_EQ(d.add_with_mode("t", "y", rel::TargetMode::Internal).id, "rId8");
  auto e = with_ids({"rId99999999999999999999", "rId+000012"});
  EXPECT_EQ(e.add_with_mode("t", "y", rel::TargetMode::Internal).id, "rId13");
  EXPECT_TRUE(e.list().back().external == false);
  // An id given as it is counts for the fresh ones after it.
  rel::Relationships f;
  EXPECT_EQ(f.add({"rId7", "t", "kept.xml", false}).id, "rId7");
  EXPECT_EQ(f.add_with_mode("t", "y", rel::TargetMode::Internal).id, "rId8");
}

TEST(Relationships, FreshIdsMatchTheLiteralScan) {
  std::mt19937 rng(7);
  const std::string_view forms[] = {"rId", "rId+", "RId", "rId-", "x"};
  for (int round = 0; round < 200; ++round) {
    std::string xml = "<Relationships>";
    for (int i = 0, n = static_cast<int>(rng() % 6); i < n; ++i) {
      xml += "<Relationship Id=\"" + std::string(forms[rng() % 5]) + std::to_string(rng() % 50) +
             "\" Type=\"t\" Target=\"x\"/>";
    }
    xml += "</Relationships>";
    auto r = Relationships::parse(xml, kPart);
    ASSERT_TRUE(r.has_value());
    for (int k = 0; k < 3; ++k) {
      const std::string want = literal_next(*r);
      EXPECT_EQ(r->add_with_mode("t", "x", rel::TargetMode::Internal).id, want) << xml;
    }
  }
}

TEST(Relationships, Write) {
  Relationships r;
  r.add_with_mode("http://t/sheet", "worksheets/sheet1.xml", rel::TargetMode::Internal);
  r.add_with_mode("http://t/link", "http://x/?a=1&b=<2>\r", rel::TargetMode::External);
  EXPECT_EQ(r.to_xml(), std::string(kHead) +
                            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                            "<Relationship Id=\"rId1\" Type=\"http://t/sheet\" Target=\"worksheets/sheet1.xml\"/>"
                            "<Relationship Id=\"rId2\" Type=\"http://t/link\" Target=\"http://x/?a=1&amp;b=&lt;2&gt;&#13;\" "
                            "TargetMode=\"External\"/></Relationships>");
  auto back = Relationships::parse(r.to_xml(), kPart);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, r);
  EXPECT_EQ(Relationships().to_xml(),
            std::string(kHead) +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"></Relationships>");
}

}  // namespace
