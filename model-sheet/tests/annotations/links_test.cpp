// Hyperlink targets to and from URL texts (the subject's encoding checked
// against Python's urllib.parse.quote(subject, safe='-._~')), and what a
// click on a cell follows, HYPERLINK formulas included.
#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/annotations/cell_link.h"
#include "model_sheet/workbook/workbook.h"

namespace model_sheet {
namespace {

using annotations::LinkTarget;

// Gives missing targets and failed writes a text of their own, so that the tables can compare
// plain strings.
std::string shown(const std::optional<LinkTarget>& t) {
  if (!t) return "none";
  auto w = codec::json::write(*t);
  return w ? *w : "write error";
}

TEST(LinkTargets, SubjectEncodingMatchesPythonQuote) {
  // The literal with the umlaut is split because a hex escape takes in all hex digits after it,
  // and the following "e" is one.
  struct Case {
    const char* subject;
    const char* quoted;  // urllib.parse.quote(subject, safe='-._~')
  } cases[] = {
      {"a b+c", "a%20b%2Bc"},
      {"Gr\xC3\xBC\xC3\x9F" "e & more", "Gr%C3%BC%C3%9Fe%20%26%20more"},
      {"100%", "100%25"},
      {"-._~AZaz09", "-._~AZaz09"},
      {"x/y?z=1#f", "x%2Fy%3Fz%3D1%23f"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},
  };
  for (const Case& c : cases) {
    const LinkTarget t = LinkTarget::Email{"a@b.c", c.subject};
    EXPECT_EQ(*t.external_url(), std::string("mailto:a@b.c?subject=") + c.quoted) << c.subject;
    // The encoded subject must also decode to the target it came from.
    EXPECT_EQ(LinkTarget::from_url(*t.external_url()), t) << c.subject;
  }
  // The scheme matches in lower case only, and the address keeps its percent escapes. The key
  // "subject" matches in any case but not when itself escaped, and the first one wins. In its
  // value "+" becomes a space, broken escapes stay as written, and bytes that are not UTF-8 become
  // U+FFFD.
  struct Url {
    const char* url;
    const char* target;
  } urls[] = {
      {"", R"({"kind":"url","url":""})"},
      {"#Sheet2!A1", R"({"kind":"url","url":"#Sheet2!A1"})"},
      {"mailto:", R"({"kind":"email","address":""})"},
      {"MAILTO:a@b.c", R"({"kind":"url","url":"MAILTO:a@b.c"})"},
      {"mailto:a%40b?x&Subject=Hi+there%26more&subject=no", R"({"kind":"email","address":"a%40b","subject":"Hi there&more"})"},
      {"mailto:a?subject=%zz%4", R"({"kind":"email","address":"a","subject":"%zz%4"})"},
      {"mailto:a?subject=%FF", "{\"kind\":\"email\",\"address\":\"a\",\"subject\":\"\xEF\xBF\xBD\"}"},
      {"mailto:a?subject=", R"({"kind":"email","address":"a","subject":""})"},
      {"mailto:a?%73ubject=x&subjects=y", R"({"kind":"email","address":"a"})"},
  };
  for (const Url& u : urls) EXPECT_EQ(shown(LinkTarget::from_url(u.url)), u.target) << u.url;
  // An empty subject is not written, so this target does not come back equal from its URL.
  EXPECT_EQ(*LinkTarget(LinkTarget::Email{"a", ""}).external_url(), "mailto:a");
  EXPECT_FALSE(LinkTarget(LinkTarget::Location{"A1"}).external_url());
}

TEST(CellLinks, HyperlinkFormulasAndStoredLinks) {
  Workbook wb;
  const SheetId s{0};
  ASSERT_TRUE(wb.set_input({s, 0, 0}, "42"));
  // Only a HYPERLINK as the outermost call counts, and only its first argument decides: an error
  // in the second is harmless. Errors, booleans and empty text give no link, and numbers are
  // written out in full digits. One leading "#" makes a location and is removed, whereas from_url
  // keeps such a text as a URL.
  struct Case {
    const char* formula;
    const char* target;
  } cases[] = {
      {"=hyperlink(\"https://x.test\",\"go\")", R"({"kind":"url","url":"https://x.test"})"},
      {"=HYPERLINK(A1)", R"({"kind":"url","url":"42"})"},
      {"=HYPERLINK(0.25)", R"({"kind":"url","url":"0.25"})"},
      {"=HYPERLINK(1E+21)", R"({"kind":"url","url":"1000000000000000000000"})"},
      {"=HYPERLINK(\"#Sheet2!A1\")", R"({"kind":"location","location":"Sheet2!A1"})"},
      {"=HYPERLINK(\"##x\")", R"({"kind":"location","location":"#x"})"},
      {"=HYPERLINK(\"mailto:a@b.c?subject=Hi\")", R"({"kind":"email","address":"a@b.c","subject":"Hi"})"},
      {"=HYPERLINK(1/0)", "none"},
      {"=HYPERLINK(TRUE)", "none"},
      {"=HYPERLINK(\"\")", "none"},
      {"=HYPERLINK(\"ok\",1/0)", R"({"kind":"url","url":"ok"})"},
      {"=T(HYPERLINK(\"x\"))", "none"},
      {"=\"x\"&HYPERLINK(\"y\")", "none"},
      {"'=HYPERLINK(\"x\")", "none"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(wb.set_input({s, 3, 3}, c.formula)) << c.formula;
    EXPECT_EQ(shown(wb.cell_link({s, 3, 3})), c.target) << c.formula;
  }
  ASSERT_TRUE(wb.set_input({s, 3, 3}, "=HYPERLINK(\"formula\")"));
  annotations::Hyperlink first{0, 0, 5, 5, LinkTarget::Url{"first"}, std::nullopt, std::nullopt};
  annotations::Hyperlink second{3, 3, 3, 3, LinkTarget::Url{"second"}, std::nullopt, std::nullopt};
  ASSERT_TRUE(wb.set_hyperlinks(s, {first, second}));
  // Stored links come before the formula, and among overlapping ones the first in the list wins,
  // even though the second covers exactly this cell.
  EXPECT_EQ(shown(wb.cell_link({s, 3, 3})), R"({"kind":"url","url":"first"})");
  EXPECT_EQ(shown(wb.cell_link({SheetId{30}, 0, 0})), "none");
}

}  // namespace
}  // namespace model_sheet
