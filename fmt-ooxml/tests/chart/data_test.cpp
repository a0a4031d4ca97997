// Data references, caches and literals of chart parts on XML snippets.
#include "chart/data.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <random>

#include "snippet.h"

namespace {

namespace chart = fmt_ooxml::chart;
namespace cm = core_model::chart;
using chart_test::snippet;
using chart_test::written;
using V = cm::ChartValue;

V num(double d) { return V::number(d); }
V txt(std::string t) { return V::text(std::move(t)); }
V blank() { return V::blank(); }

// Gives nullopt when the element holds no usable data child; the notes belong to the caller, who
// can check them afterwards.
std::optional<cm::DataRef> read(const std::string& xml, chart::ReaderNotes& notes) {
  return chart::read_data(snippet(xml), notes);
}

// Expected lists are dense. The length is the larger of ptCount and highest index + 1, with blanks
// in the gaps: ptCount 5 with points 0 and 3 gives five entries, while a lone point at 2 gives
// three. Formulas lose their surrounding spaces, cached texts keep theirs. A point without a valid
// idx is dropped, but one without a v becomes an empty text, which is not the same as a blank.
TEST(ChartData, ReadsCachesAndLiterals) {
  struct Case {
    const char* desc;
    const char* data;
    // The value is nullopt when no data child is found, and also when the first one is a reference
    // without a formula: the numLit after it is not used instead.
    std::optional<cm::DataRef> read;
  } cases[] = {
      {"ptCount 5 with points 0 and 3",
       R"(<c:val><c:numRef><c:f> Sheet1!$A$1:$A$5 </c:f><c:numCache><c:ptCount val="5"/><c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="3"><c:v>4.5</c:v></c:pt></c:numCache></c:numRef></c:val>)",
       cm::DataRef::ref("Sheet1!$A$1:$A$5", std::vector<V>{num(1), blank(), blank(), num(4.5), blank()})},
      {"no ptCount, one point at 2",
       R"(<c:cat><c:strLit><c:pt idx="+2"><c:v>x</c:v></c:pt></c:strLit></c:cat>)",
       cm::DataRef::literal({blank(), blank(), txt("x")})},
      {"N/A in a number cache stays text, 12 in a text cache too",
       R"(<c:val><c:numLit><c:pt idx="0"><c:v>N/A</c:v></c:pt><c:pt idx="1"><c:v> inf</c:v></c:pt></c:numLit></c:val>)",
       cm::DataRef::literal({txt("N/A"), txt(" inf")})},
      {"text mode keeps digits",
       R"(<c:cat><c:strRef><c:f>A1</c:f><c:strCache><c:pt idx="0"><c:v>12</c:v></c:pt></c:strCache></c:strRef></c:cat>)",
       cm::DataRef::ref("A1", std::vector<V>{txt("12")})},
      {"later point wins; bad idx and missing v",
       R"(<c:val><c:numLit><c:pt idx="1"><c:v>1</c:v></c:pt><c:pt idx="1"><c:v>2</c:v></c:pt><c:pt><c:v>9</c:v></c:pt><c:pt idx="-1"/><c:pt idx="+"/><c:pt idx="0"/></c:numLit></c:val>)",
       cm::DataRef::literal({txt(""), num(2)})},
      {"numRef with a strCache reads texts",
       R"(<c:val><c:numRef><c:f>A1</c:f><c:strCache><c:pt idx="0"><c:v>3</c:v></c:pt></c:strCache></c:numRef></c:val>)",
       cm::DataRef::ref("A1", std::vector<V>{txt("3")})},
      {"reference without cache", R"(<c:val><c:numRef><c:f>A1</c:f></c:numRef></c:val>)", cm::DataRef::ref("A1")},
      {"reference without f gives nothing", R"(<c:val><c:numRef/><c:numLit/></c:val>)", std::nullopt},
      {"no data child", R"(<c:val><c:extLst/></c:val>)", std::nullopt},
      {"leading + signs in numbers", R"(<c:val><c:numLit><c:ptCount val="+1"/><c:pt idx="0"><c:v>+2.5e1</c:v></c:pt></c:numLit></c:val>)",
       cm::DataRef::literal({num(25)})},
  };
  for (const Case& c : cases) {
    chart::ReaderNotes notes;
    EXPECT_EQ(read(c.data, notes), c.read) << c.desc;
    // Malformed points are dropped silently, so even those cases leave no note.
    EXPECT_TRUE(notes.texts().empty()) << c.desc;
  }
}

// Categories in levels: the labels first, then the groups around them.
cm::DataRef levels(std::string formula, std::optional<cm::ChartValues> labels, std::vector<cm::ChartValues> outer) {
  // Labels of nullopt mean no cache at all, while an empty list means a cache that holds nothing;
  // the cases below tell the two apart.
  cm::DataRef ref = cm::DataRef::ref(std::move(formula), std::move(labels));
  // Assigning outer_levels, even an empty list, is what makes the reference one of levels: without
  // it the same formula would compare and be written as a plain reference.
  ref.as_ref()->outer_levels = std::move(outer);
  return ref;
}

// The first lvl holds the labels and later ones the groups around them. Each level is filled up to
// the shared ptCount, so a second level with G at 0 and a count of 3 reads as G, blank, blank.
TEST(ChartData, ReadsCategoriesInLevels) {
  const struct {
    const char* desc;
    const char* data;
    cm::DataRef read;
  } cases[] = {
      {"two levels, the count from the cache",
       R"(<c:cat><c:multiLvlStrRef><c:f>S!A1:B3</c:f><c:multiLvlStrCache><c:ptCount val="3"/><c:lvl>)"
       R"(<c:pt idx="0"><c:v>a</c:v></c:pt><c:pt idx="2"><c:v>c</c:v></c:pt></c:lvl><c:lvl><c:pt idx="0"><c:v>G</c:v></c:pt>)"
       R"(</c:lvl></c:multiLvlStrCache></c:multiLvlStrRef></c:cat>)",
       levels("S!A1:B3", cm::ChartValues{txt("a"), blank(), txt("c")}, {cm::ChartValues{txt("G"), blank(), blank()}})},
      {"no cache", R"(<c:cat><c:multiLvlStrRef><c:f>A1:B2</c:f></c:multiLvlStrRef></c:cat>)", levels("A1:B2", std::nullopt, {})},
      {"a cache without levels", R"(<c:cat><c:multiLvlStrRef><c:f>A1:B2</c:f><c:multiLvlStrCache/></c:multiLvlStrRef></c:cat>)",
       levels("A1:B2", cm::ChartValues{}, {})},
  };
  for (const auto& c : cases) {
    chart::ReaderNotes notes;
    EXPECT_EQ(read(c.data, notes), c.read) << c.desc;
    EXPECT_TRUE(notes.report().empty()) << c.desc;
  }
}

// The cap is 1,048,576 entries, so index 1048575 is the last one kept. The declared 2000000 is
// lowered to the cap and the point at 1048576 is dropped, which leaves 1 as the last value.
TEST(ChartData, LengthsAreCapped) {
  chart::ReaderNotes notes;
  auto v = chart::cache_values(
      snippet(R"(<c:numCache><c:ptCount val="2000000"/><c:pt idx="1048575"><c:v>1</c:v></c:pt><c:pt idx="1048576"><c:v>2</c:v></c:pt></c:numCache>)"),
      chart::CacheMode::Numbers, notes);
  // This stops the test on a wrong size, since back() on the next line needs a filled list.
  ASSERT_EQ(v.size(), 1'048'576u);
  EXPECT_EQ(v.back(), num(1));
  // Hitting the length cap does not count as truncation; that flag is for a budget that ran out.
  EXPECT_FALSE(notes.caches_truncated());
  // An index past 64 bits is no point at all.
  EXPECT_TRUE(chart::points(snippet(R"(<c:x><c:pt idx="18446744073709551616"/></c:x>)")).empty());
}

// One budget is shared by the notes of several parts and is charged by dense length, not by
// points: the first cache holds a single point yet takes 8 of the 10 entries.
TEST(ChartData, LoadBudgetCutsListsToTheirPoints) {
  chart::CacheBudget budget(10);
  chart::ReaderNotes first(budget);
  const auto cache = snippet(R"(<c:numCache><c:ptCount val="8"/><c:pt idx="2"><c:v>1</c:v></c:pt></c:numCache>)");
  EXPECT_EQ(chart::cache_values(cache, chart::CacheMode::Numbers, first).size(), 8u);
  EXPECT_FALSE(first.caches_truncated());
  // The next part of the same load finds 2 entries left: cut to index 2 + 1
  // would need 3, so the list stops at the budget.
  chart::ReaderNotes second(budget);
  EXPECT_EQ(chart::cache_values(cache, chart::CacheMode::Numbers, second).size(), 2u);
  EXPECT_TRUE(second.caches_truncated());
  EXPECT_EQ(second.report(), std::vector<std::string>{"chart caches truncated"});
  // The budget remembers the cut itself, so a load can be asked once instead of asking the notes
  // of each part.
  EXPECT_TRUE(budget.truncated());

  chart::CacheBudget roomy(100);
  // Taking 95 leaves 5, too few for the 8 declared entries but enough for the 3 that reach the
  // last point. The list is therefore cut to its points and loses only trailing blanks.
  roomy.grant(95, std::nullopt);
  chart::ReaderNotes third(roomy);
  auto cut = chart::cache_values(cache, chart::CacheMode::Numbers, third);
  EXPECT_EQ(cut, (std::vector<V>{blank(), blank(), num(1)}));
}

// The dense reading of a cache as the format describes it: a list of the
// granted length filled point by point in document order.
std::vector<V> literal_cache(const fmt_ooxml::xml::El& cache, chart::CacheMode mode, chart::CacheBudget& budget) {
  // A ptCount that is missing or does not parse leaves this at 0, and the points alone then set
  // the length.
  std::size_t declared = 0;
  if (auto c = chart::child_val(cache, "ptCount"))
    if (auto n = chart::parse_u64(*c)) declared = std::min<std::uint64_t>(*n, chart::kMaxCacheLength);
  auto pts = chart::points(cache);
  std::optional<std::uint64_t> max;
  // The maximum is optional because no points and a single point at index 0 differ: the first
  // needs no entry, the second needs one.
  for (const auto& p : pts) max = std::max(max.value_or(0), p.first);
  std::size_t length = declared;
  // The index is clamped before 1 is added, so the largest 64-bit index cannot wrap to 0 and the
  // length stays within the cap. With ptCount 2 and a highest index of 4 the length is 5.
  if (max) length = std::max<std::size_t>(length, std::min<std::uint64_t>(*max, chart::kMaxCacheLength - 1) + 1);
  // The grant takes the highest index as well as the length, as it may cut the list back to its
  // last point, or further when even that does not fit.
  std::vector<V> out(budget.grant(length, max));
  for (const auto& [idx, text] : pts) {
    // Points past the granted length are lost, which can happen only when the budget shortened the
    // list.
    if (idx >= out.size()) continue;
    // In number mode a text that does not parse stays a text; text mode does not try, so "12"
    // stays "12". A repeated index overwrites the earlier entry.
    auto d = mode == chart::CacheMode::Numbers ? chart::parse_number(text) : std::nullopt;
    out[idx] = d ? V{V::Number{*d}} : txt(text);
  }
  return out;
}

// The data element written from a dense list, one point at a time.
std::string literal_written(const std::vector<V>& values, bool numbers_always) {
  bool any_text = false, any_number = false;
  for (const V& v : values) any_text = any_text || v.as_text(), any_number = any_number || v.as_number();
  // Without numbers_always, one text is enough to make the whole list texts, and a list that is
  // empty or all blank is written as texts too.
  const bool numeric = numbers_always || (!any_text && any_number);
  return written([&](fmt_ooxml::xml::XmlOut& out) {
    out.start(numeric ? "c:numLit" : "c:strLit");
    if (numeric) out.text_el("c:formatCode", {}, "General");
    // The count covers blanks as well, since they get no point of their own and a trailing blank
    // could not be recovered otherwise.
    out.empty("c:ptCount", {{"val", std::to_string(values.size())}});
    for (std::size_t k = 0; k < values.size(); ++k) {
      const V& v = values[k];
      std::string text = v.as_number() ? chart::number_text(*v.as_number()) : v.as_text() ? *v.as_text() : "";
      // A numeric list leaves out everything but numbers; a text list leaves out only blanks and
      // still writes an empty text as an empty v. So 1, "x", blank gives only point 0 as numbers,
      // but points 0 and 1 as texts.
      if (numeric ? !v.as_number() : v.is_blank() && text.empty()) continue;
      out.start("c:pt", {{"idx", std::to_string(k)}});
      out.text_el("c:v", {}, text);
      out.end("c:pt");
    }
    out.end(numeric ? "c:numLit" : "c:strLit");
  });
}

// Caches are held by their points only; reading and writing them must give
// what the dense list gives: random caches (points out of order, repeated,
// past the count, past the budget) against the literal reading and writing.
TEST(ChartData, SparseCachesMatchTheDenseReading) {
  // The fixed seed repeats the same caches from run to run, so a failure can be reproduced.
  std::mt19937 g(11);
  auto below = [&](unsigned n) { return static_cast<unsigned>(g() % n); };
  // A long text goes past the writer's room for one point.
  const std::string kTexts[] = {"1", "x", "", "2.5", " 3 ", "-0", "1e400", "&lt;" + std::string(600, 'y')};
  for (int round = 0; round < 400; ++round) {
    std::string xml = "<c:numLit>";
    // One round in four, on average, has no count. Counts go up to 11 while indexes go up to 13,
    // so some points fall past the declared count.
    if (below(4)) xml += "<c:ptCount val=\"" + std::to_string(below(12)) + "\"/>";
    for (unsigned n = below(8); n > 0; --n)
      xml += "<c:pt idx=\"" + std::to_string(below(14)) + "\"><c:v>" + kTexts[below(8)] + "</c:v></c:pt>";
    xml += "</c:numLit>";
    const auto cache = snippet(xml);
    const auto mode = below(2) ? chart::CacheMode::Numbers : chart::CacheMode::Texts;
    // A budget of 1000 is never reached, as a list here has at most 14 entries. The other third of
    // the rounds gets 0 to 11, which forces cuts down to an empty list.
    const std::size_t budget_size = below(3) ? 1000 : below(12);
    // Each reading draws on its own budget of equal size; with a shared one the second reading
    // would find less left than the first.
    chart::CacheBudget literal_budget(budget_size), budget(budget_size);
    const std::vector<V> dense = literal_cache(cache, mode, literal_budget);
    chart::ReaderNotes notes(budget);
    const cm::ChartValues sparse = chart::cache_values(cache, mode, notes);
    ASSERT_EQ(sparse.dense(), dense) << xml;
    // The sparse reading must charge what the dense one does, though it stores only points, or
    // later caches of the same load would be cut at different places.
    EXPECT_EQ(budget.remaining(), literal_budget.remaining()) << xml;
    // Both modes are tried because a list with texts in it takes a different element and drops
    // different points in each.
    for (bool numbers_always : {false, true}) {
      EXPECT_EQ(written([&](auto& out) { chart::write_data(out, cm::DataRef::literal(sparse), nullptr, numbers_always); }),
                literal_written(dense, numbers_always))
          << xml;
    }
  }
}

// A workbook side answering from a table.
class Cells : public chart::ChartData {
 public:
  // The transparent comparator lets find take the string_view as it is, without building a string
  // for each lookup.
  std::map<std::string, chart::RefData, std::less<>> refs;
  std::optional<chart::RefData> resolve(std::string_view formula) const override {
    auto it = refs.find(formula);
    // A nullopt means the formula is unresolved, and the writer then falls back to the cache held
    // by the reference.
    if (it == refs.end()) return std::nullopt;
    return it->second;
  }
};

// Each cell pairs a value with its display text, and the optional string after the cells is the
// format code, written as General when absent. Number caches use the value, so 3 shown as "3.00"
// is written as 3; text caches use the display text, so 1 shown as "1.0" stays 1.0.
TEST(ChartData, WritesResolvedCachedAndLiteralData) {
  Cells cells;
  cells.refs["S!A1:A3"] = {{{num(1), "1"}, {txt("x"), "x"}, {num(3), "3.00"}}, "0.00"};
  cells.refs["S!B1:B2"] = {{{num(1), "1"}, {num(2), "2"}}, std::nullopt};
  cells.refs["S!C1:C2"] = {{{num(1), "1.0"}, {txt("b"), "b"}}, std::nullopt};
  cells.refs["S!D1:D2"] = {{{blank(), ""}, {blank(), ""}}, std::nullopt};
  struct Case {
    const char* desc;
    cm::DataRef ref;
    // True forces a number cache even over texts or an empty list: S!A1:A3 keeps its count of 3
    // but has no point 1, where the text stands. False lets the contents choose between numbers
    // and texts.
    bool numbers_always;
    const char* xml;
  } cases[] = {
      {"values with a text cell", cm::DataRef::ref("S!A1:A3"), true,
       R"(<c:numRef><c:f>S!A1:A3</c:f><c:numCache><c:formatCode>0.00</c:formatCode><c:ptCount val="3"/>)"
       R"(<c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="2"><c:v>3</c:v></c:pt></c:numCache></c:numRef>)"},
      {"numeric categories", cm::DataRef::ref("S!B1:B2"), false,
       R"(<c:numRef><c:f>S!B1:B2</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="2"/>)"
       R"(<c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="1"><c:v>2</c:v></c:pt></c:numCache></c:numRef>)"},
      {"mixed categories as display texts", cm::DataRef::ref("S!C1:C2"), false,
       R"(<c:strRef><c:f>S!C1:C2</c:f><c:strCache><c:ptCount val="2"/>)"
       R"(<c:pt idx="0"><c:v>1.0</c:v></c:pt><c:pt idx="1"><c:v>b</c:v></c:pt></c:strCache></c:strRef>)"},
      {"blank categories as text", cm::DataRef::ref("S!D1:D2"), false,
       R"(<c:strRef><c:f>S!D1:D2</c:f><c:strCache><c:ptCount val="2"/></c:strCache></c:strRef>)"},
      {"unresolved with cache", cm::DataRef::ref("Gone!A1", std::vector<V>{num(0.1), blank()}), true,
       R"(<c:numRef><c:f>Gone!A1</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="2"/>)"
       R"(<c:pt idx="0"><c:v>0.1</c:v></c:pt></c:numCache></c:numRef>)"},
      {"unresolved with empty cache", cm::DataRef::ref("Gone!A1", std::vector<V>{}), false,
       R"(<c:strRef><c:f>Gone!A1</c:f><c:strCache><c:ptCount val="0"/></c:strCache></c:strRef>)"},
      {"unresolved without cache", cm::DataRef::ref("Gone!A1"), true, R"(<c:numRef><c:f>Gone!A1</c:f></c:numRef>)"},
      {"empty literal values", cm::DataRef::literal({}), true,
       R"(<c:numLit><c:formatCode>General</c:formatCode><c:ptCount val="0"/></c:numLit>)"},
      {"empty literal categories", cm::DataRef::literal({}), false, R"(<c:strLit><c:ptCount val="0"/></c:strLit>)"},
      {"literal numbers as their number texts", cm::DataRef::literal({num(2.5), txt("t")}), false,
       R"(<c:strLit><c:ptCount val="2"/><c:pt idx="0"><c:v>2.5</c:v></c:pt><c:pt idx="1"><c:v>t</c:v></c:pt></c:strLit>)"},
  };
  // The Gone formulas are not in the table, so these cases show the fallback: an empty cache is
  // still written, with a count of 0, while a missing one leaves only the formula.
  for (const Case& c : cases) {
    EXPECT_EQ(written([&](auto& out) { chart::write_data(out, c.ref, &cells, c.numbers_always); }), c.xml) << c.desc;
  }
}

TEST(ChartData, WritesCategoriesInLevels) {
  Cells cells;
  // Taller than wide: each column a level, the last the labels.
  cells.refs["S!A1:B3"] = {{{txt("G"), "G"}, {txt("a"), "a"}, {blank(), ""}, {num(2), "2.0"}, {blank(), ""}, {txt("c"), "c"}},
                           std::nullopt, 2};
  // Wider than tall: each row a level, the last the labels.
  cells.refs["S!A1:C2"] = {{{txt("G"), "G"}, {blank(), ""}, {txt("H"), "H"}, {txt("a"), "a"}, {txt("b"), "b"}, {txt("c"), "c"}},
                           std::nullopt, 3};
  // The labels come first although their column is the last one. Levels hold texts, so the number
  // 2 appears as its display text 2.0, and the blanks under G get no point.
  constexpr std::string_view kTwoLevels =
      R"(<c:multiLvlStrRef><c:f>S!A1:B3</c:f><c:multiLvlStrCache><c:ptCount val="3"/><c:lvl><c:pt idx="0"><c:v>a</c:v></c:pt>)"
      R"(<c:pt idx="1"><c:v>2.0</c:v></c:pt><c:pt idx="2"><c:v>c</c:v></c:pt></c:lvl><c:lvl><c:pt idx="0"><c:v>G</c:v></c:pt>)"
      R"(</c:lvl></c:multiLvlStrCache></c:multiLvlStrRef>)";
  const struct {
    const char* desc;
    cm::DataRef ref;
    std::string_view xml;
  } cases[] = {
      {"cells by columns", levels("S!A1:B3", std::nullopt, {}), kTwoLevels},
      {"cells by rows", levels("S!A1:C2", std::nullopt, {}),
       R"(<c:multiLvlStrRef><c:f>S!A1:C2</c:f><c:multiLvlStrCache><c:ptCount val="3"/><c:lvl><c:pt idx="0"><c:v>a</c:v></c:pt>)"
       R"(<c:pt idx="1"><c:v>b</c:v></c:pt><c:pt idx="2"><c:v>c</c:v></c:pt></c:lvl><c:lvl><c:pt idx="0"><c:v>G</c:v></c:pt>)"
       R"(<c:pt idx="2"><c:v>H</c:v></c:pt></c:lvl></c:multiLvlStrCache></c:multiLvlStrRef>)"},
      {"unresolved: the stored levels",
       levels("Gone!A1:B3", cm::ChartValues{txt("a"), blank(), txt("c")}, {cm::ChartValues{txt("G"), blank(), blank()}}),
       R"(<c:multiLvlStrRef><c:f>Gone!A1:B3</c:f><c:multiLvlStrCache><c:ptCount val="3"/><c:lvl><c:pt idx="0"><c:v>a</c:v></c:pt>)"
       R"(<c:pt idx="2"><c:v>c</c:v></c:pt></c:lvl><c:lvl><c:pt idx="0"><c:v>G</c:v></c:pt></c:lvl></c:multiLvlStrCache>)"
       R"(</c:multiLvlStrRef>)"},
      {"unresolved without cache", levels("Gone!A1", std::nullopt, {}), R"(<c:multiLvlStrRef><c:f>Gone!A1</c:f></c:multiLvlStrRef>)"},
      // A pivot chart's labels of parents stand on rows outside its cells.
      {"held levels beside cells: the held ones",
       levels("S!A1:B3", cm::ChartValues{txt("x"), txt("y")}, {cm::ChartValues{txt("P"), blank()}}),
       R"(<c:multiLvlStrRef><c:f>S!A1:B3</c:f><c:multiLvlStrCache><c:ptCount val="2"/><c:lvl><c:pt idx="0"><c:v>x</c:v></c:pt>)"
       R"(<c:pt idx="1"><c:v>y</c:v></c:pt></c:lvl><c:lvl><c:pt idx="0"><c:v>P</c:v></c:pt></c:lvl></c:multiLvlStrCache>)"
       R"(</c:multiLvlStrRef>)"},
  };
  for (const auto& c : cases) {
    const std::string xml = written([&](auto& out) { chart::write_data(out, c.ref, &cells, false); });
    EXPECT_EQ(xml, c.xml) << c.desc;
    // Read back, the levels are the ones written.
    chart::ReaderNotes notes;
    // The reader looks for the data among the children of the element it is given, so the written
    // reference needs a cat around it again.
    const auto back = read("<c:cat>" + xml + "</c:cat>", notes);
    ASSERT_TRUE(back) << c.desc;
    EXPECT_TRUE(back->as_ref()->is_multi_level()) << c.desc;
    // Only references that held their own levels can come back equal. Where the cells supplied
    // them, the result now carries a cache that the original lacked.
    if (c.ref.as_ref()->cache) EXPECT_EQ(*back, c.ref) << c.desc;
  }
}

// The text is in fixed notation without an exponent, whatever the magnitude, and negative zero
// loses its sign.
TEST(ChartData, NumberText) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {3, "3"},           {-0.0, "0"},          {0.1, "0.1"},
      {2.5, "2.5"},       {-12, "-12"},         {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"}, {999999999999999, "999999999999999"}, {1e15, "1000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(chart::number_text(c.x), c.text) << c.x;
  // The longest fixed form fits and reads back.
  const std::string tiny = chart::number_text(-4.9406564584124654e-324);
  // The smallest double needs 324 decimals, its last digit being the only one that is not zero;
  // with "-0." in front that makes 327 characters.
  EXPECT_EQ(tiny.size(), 327u);
  EXPECT_EQ(chart::parse_number(tiny), -4.9406564584124654e-324);
  EXPECT_EQ(chart::number_text(1.7976931348623157e308).size(), 309u);
}

// Numbers of a few decimals take a shorter road than to_chars; the text must
// be the one to_chars gives, for decimals up to the road's limit and past it,
// both signs, and magnitudes up to where the road stops.
TEST(ChartData, NumberTextFastPathMatchesToChars) {
  // Whole numbers below 1e15 go through long long, which turns -0.0 into "0" where to_chars would
  // keep the sign. The buffer of 400 has room for the longest fixed form, 327 characters.
  auto literal = [](double x) {
    if (x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
    char buf[400];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed).ptr);
  };
  std::mt19937_64 g(17);
  std::vector<double> xs = {0.05, -0.05, 0.1, 0.3, 1.005, 2.675, 0.0001, -0.0009, 0.00015, 99999.9999,
                            2814749767106.55, 28147497671065.5, 28147497671.0655, 2.81474976710656e10, 1e-5};
  for (int i = 0; i < 200'000; ++i) {
    const int k = static_cast<int>(g() % 6);
    const double scale = std::pow(10.0, k);
    // Shifting by 0 to 63 bits spreads the magnitudes from one digit to the full width; unshifted
    // draws would nearly all be huge.
    const std::int64_t mag = static_cast<std::int64_t>(g() >> (g() % 64));
    const double c = static_cast<double>(g() % 2 ? mag : -mag);
    xs.push_back(c / scale);
    // The neighbour towards zero is the hard case: beside 0.3 lies 0.29999999999999993, and a
    // shortcut that rounds to a few decimals would print both alike.
    xs.push_back(std::nextafter(c / scale, 0.0));
  }
  // Raw bit patterns reach the whole range of exponents. Some are infinities or NaN, which the
  // loop below skips.
  for (int i = 0; i < 20'000; ++i) xs.push_back(std::bit_cast<double>(g()));
  std::size_t wrong = 0;
  for (double x : xs) {
    if (!std::isfinite(x)) continue;
    // The counter goes up only on a mismatch, and just the first nine are printed, so a broken
    // shortcut does not flood the log; the final check still sees the full count.
    if (chart::number_text(x) != literal(x) && ++wrong < 10) ADD_FAILURE() << literal(x);
  }
  EXPECT_EQ(wrong, 0u);
}

}  // namespace
