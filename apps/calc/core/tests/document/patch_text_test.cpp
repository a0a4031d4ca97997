// The written form of a patch's cells (the document's text_patches, as the
// request entry makes them) against the records: on random sheets the two
// forms of the same patch, and of folds of several patches in either form,
// write the very same JSON.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "calc_core/document/document.h"
#include "calc_core/document/patch.h"
#include "doc_support.h"
#include "sheet_views.h"

namespace calc_core {
namespace {

using engine_formula::CellCoord;
using testing::at;
using testing::json;

constexpr std::uint32_t kRows = 10;
constexpr std::uint32_t kCols = 6;

// A random sheet pair: every kind of value and formula (spills, links,
// errors, long texts and texts that need escapes, formulas printed from
// their steps longer than a short text), number formats with
// colours, fills and dates, fonts, narrow columns, a merge, notes and
// styled empty cells.
CalcDocument random_book(std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  static const char* const kInputs[] = {
      "1", "-2.5", "123456789012.25", "0.000012345", "1E+300", "-0", "45000", "99.95", "12345678901",
      "'007", "TRUE", "FALSE", "=1/0", "=A1*3", "=B2+1", "=\"x\"&A1", "=hyperlink(\"http://x\")",
      "=SEQUENCE(2,2)", "=SEQUENCE(3)", "hello", "a much longer text than sixteen bytes", "quote \" and \\",
      "tab\there", "ünïcødé", "  padded  ", "=SUM(A1:C3)", "=NA()", "0.125", "", "=PI()*100000",
      "=123456789*1000", "=\"ab\"", "=\"a text the formula makes, longer than sixteen\"", "=1<2",
      "=A1*0.25+B2/3-C3*100", "=(A1+1)*2-$B$2", "=E5-0.000012345*B1", "=$F$9/(A2-A3)",
  };
  static const char* const kCodes[] = {"General", "0.00", "0%", "m/d/yyyy", "[Blue]0.0;[Red]-0.0", "0*-",
                                       "@", "#,##0", "0.00E+00", "general"};
  CalcDocument doc;
  Workbook& wb = doc.workbook;
  EXPECT_TRUE(wb.add_sheet("Other"));
  for (std::uint32_t sheet : {0u, 1u}) {
    for (std::uint32_t r = 0; r < kRows; ++r)
      for (std::uint32_t c = 0; c < kCols; ++c) {
        if (pick(3) == 0) continue;
        (void)wb.set_input(at(sheet, r, c), kInputs[pick(std::size(kInputs))]);
        if (pick(4) == 0) {
          model_sheet::CellStyle s;
          s.number_format = kCodes[pick(std::size(kCodes))];
          if (pick(3) == 0) s.font.size = core_model::FontSize{static_cast<std::uint32_t>(800 + pick(3000))};
          (void)wb.set_style(at(sheet, r, c), wb.intern_style(s));
        }
        if (pick(12) == 0) {
          model_sheet::annotations::Note note;
          note.row = r;
          note.col = c;
          note.author = "a";
          (void)wb.set_note(SheetId{sheet}, std::move(note));
        }
      }
    if (pick(2)) {
      model_sheet::ColInfo narrow;
      narrow.width = static_cast<double>(1 + pick(8)) / 2;
      (void)wb.set_col_info(SheetId{sheet}, static_cast<std::uint32_t>(pick(kCols)), narrow);
    }
    if (pick(2)) {
      const auto r = static_cast<std::uint32_t>(pick(kRows - 1));
      (void)wb.merge_cells(RangeRef(SheetId{sheet}, r, 0, r + 1, 1));
    }
  }
  return doc;
}

// Random cells of both sheets (and of one the engine lacks), repeats and
// any order included.
std::vector<CellCoord> random_cells(std::mt19937& rng) {
  auto pick = [&](std::size_t n) { return static_cast<std::uint32_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng)); };
  std::vector<CellCoord> out;
  for (std::uint32_t i = pick(40); i > 0; --i)
    out.push_back(at(pick(5) == 0 ? 7 : pick(2), pick(kRows + 2), pick(kCols + 1)));
  return out;
}

CalcPatch cells_patch(CalcDocument& doc, const std::vector<CellCoord>& cells, bool as_text) {
  doc.text_patches = as_text;
  CalcPatch p;
  p.cells = doc.cells_patch(cells);
  doc.text_patches = false;
  return p;
}

TEST(PatchText, WrittenViewsWriteAsTheRecordsOnRandomSheets) {
  std::mt19937 rng(20261227);
  std::size_t written = 0;
  for (int round = 0; round < 60; ++round) {
    CalcDocument doc = random_book(rng);
    const std::vector<CellCoord> cells = random_cells(rng);
    const CalcPatch records = cells_patch(doc, cells, false);
    const CalcPatch texts = cells_patch(doc, cells, true);
    ASSERT_EQ(json(texts), json(records)) << "round " << round;
    ASSERT_EQ(texts.cells.size(), records.cells.size());
    for (std::size_t g = 0; g < texts.cells.size(); ++g) {
      EXPECT_TRUE(texts.cells[g].cells.empty()) << "a written list holds no records";
      EXPECT_EQ(texts.cells[g].cells.count(), records.cells[g].cells.size());
      written += texts.cells[g].cells.count();
    }
  }
  EXPECT_GT(written, 500u);
}

TEST(PatchText, FoldsInEitherFormWriteAsFoldsOfRecords) {
  std::mt19937 rng(7);
  for (int round = 0; round < 60; ++round) {
    CalcDocument doc = random_book(rng);
    // Each step's patch as records, and in a form chosen at random: all
    // written, all records, or mixed.
    const int forms = round % 3;
    PatchFold literal, mixed;
    CalcPatch merged_literal, merged_mixed;
    for (int step = 0, steps = 1 + static_cast<int>(rng() % 5); step < steps; ++step) {
      const std::vector<CellCoord> cells = random_cells(rng);
      const bool as_text = forms == 0 || (forms == 2 && rng() % 2);
      literal.add(cells_patch(doc, cells, false));
      mixed.add(cells_patch(doc, cells, as_text));
      merged_literal.merge(cells_patch(doc, cells, false));
      merged_mixed.merge(cells_patch(doc, cells, as_text));
      if (rng() % 6 == 0) {
        // A structural edit drops the sheet's earlier cells.
        const auto moved = [] {
          CalcPatch p;
          p.structural.push_back(StructuralChange{SheetId{0}, StructuralKind::InsertRows, 0, 1});
          return p;
        };
        literal.add(moved());
        mixed.add(moved());
        merged_literal.merge(moved());
        merged_mixed.merge(moved());
      }
    }
    EXPECT_EQ(json(std::move(mixed).take()), json(std::move(literal).take())) << "round " << round;
    EXPECT_EQ(json(merged_mixed), json(merged_literal)) << "round " << round;
  }
}

// The size from which a text patch's views are written in slices, set for
// the life of the object.
class SlicedFrom {
 public:
  explicit SlicedFrom(std::size_t cells) : before_(set_sliced_views_from(cells)) {}
  ~SlicedFrom() { set_sliced_views_from(before_); }
  SlicedFrom(const SlicedFrom&) = delete;
  SlicedFrom& operator=(const SlicedFrom&) = delete;

 private:
  std::size_t before_;
};

// The text patch of the cells written on one thread and in slices.
std::pair<CalcPatch, CalcPatch> text_patches_one_and_sliced(CalcDocument& doc,
                                                             const std::vector<CellCoord>& cells) {
  std::pair<CalcPatch, CalcPatch> out;
  {
    const SlicedFrom never(std::numeric_limits<std::size_t>::max());
    out.first = cells_patch(doc, cells, true);
  }
  {
    const SlicedFrom always(1);
    out.second = cells_patch(doc, cells, true);
  }
  return out;
}

// A random sheet pair as above with what marks cells besides: a link
// record, a comment thread, a conditional-format rule over the first sheet,
// cells cleared after they were written and, in some rounds, a text far
// longer than the room a slice keeps for its views.
CalcDocument marked_book(std::mt19937& rng, bool long_text) {
  CalcDocument doc = random_book(rng);
  Workbook& wb = doc.workbook;
  namespace ann = model_sheet::annotations;
  const ann::LinkTarget target{ann::LinkTarget::Url{"u"}};
  EXPECT_TRUE(wb.set_hyperlinks(SheetId{0}, {ann::Hyperlink{1, 1, 2, 3, target, std::nullopt, std::nullopt}}));
  model_sheet::Thread t;
  t.id = "{T}";
  t.row = 4;
  t.col = 2;
  t.author = ann::Person::make("Bob", "B");
  t.text = "first";
  EXPECT_TRUE(wb.set_threads(SheetId{1}, {t}));
  model_sheet::CfRule rule;
  rule.ranges = {engine_formula::CellRect{0, 0, kRows - 1, kCols - 1}};
  rule.kind = model_sheet::CfKind::ContainsBlanks{};
  EXPECT_TRUE(wb.add_cf_rule(SheetId{0}, rule));
  for (std::uint32_t r = 0; r < kRows; r += 3) (void)wb.set_input(at(1, r, 1), "");
  if (long_text) (void)wb.set_input(at(0, 5, 2), std::string(5000, 'w') + "\"");
  return doc;
}

// A patch's views written on several threads, each into its part of the
// text, are the very views one thread writes, byte for byte and item for
// item, over cells of every kind: whether each part fits the room kept for
// it (the parts closed up in place) or a long view runs past it (the parts
// copied together), and however many slices the cells make (down to one
// cell a slice).
TEST(PatchText, ViewsWrittenInSlicesAreTheOneThreadViews) {
  std::mt19937 rng(20261229);
  for (int round = 0; round < 24; ++round) {
    CalcDocument doc = marked_book(rng, round % 3 == 2);
    std::vector<CellCoord> cells;
    const std::uint32_t rows = round % 4 == 3 ? 1 : kRows + 2;
    for (std::uint32_t sheet : {0u, 1u})
      for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 0; c < kCols + 1; ++c) cells.push_back(at(sheet, r, c));
    const std::size_t last = cells.size();
    for (const CellCoord& c : random_cells(rng)) cells.push_back(c);
    // A group of fewer cells than the most threads is cut into one-cell
    // slices.
    if (round % 4 == 3) cells.resize(last - 4);
    const auto [one, sliced] = text_patches_one_and_sliced(doc, cells);
    ASSERT_EQ(sliced.cells.size(), one.cells.size()) << "round " << round;
    for (std::size_t g = 0; g < one.cells.size(); ++g) {
      const CellViewTexts& a = sliced.cells[g].cells.texts;
      const CellViewTexts& b = one.cells[g].cells.texts;
      ASSERT_FALSE(b.empty());
      EXPECT_EQ(a.bytes, b.bytes) << "round " << round << ", group " << g;
      EXPECT_TRUE(a.items == b.items) << "round " << round << ", group " << g;
      EXPECT_TRUE(a == b) << "round " << round << ", group " << g;
    }
    EXPECT_EQ(json(sliced), json(cells_patch(doc, cells, false))) << "round " << round;
  }
}

// The same for a patch long enough that each part is moved in several
// pieces, each of which waits for those whose bytes its target overwrites
// (pieces of a part moved farther than their length go beside those
// before them).
TEST(PatchText, LongViewsWrittenInSlicesAreTheOneThreadViews) {
  CalcDocument doc;
  std::vector<CellCoord> cells;
  doc.workbook.begin_batch();
  for (std::uint32_t r = 0; r < 24'000; ++r) {
    for (std::uint32_t c = 0; c < 3; ++c) {
      const std::string input = c == 0 ? std::to_string(r * 7) : c == 1 ? "t" + std::to_string(r % 977) : "";
      if (!input.empty()) (void)doc.workbook.set_input(at(0, r, c), input);
      cells.push_back(at(0, r, c));
    }
  }
  (void)doc.workbook.end_batch();
  const auto [one, sliced] = text_patches_one_and_sliced(doc, cells);
  ASSERT_EQ(one.cells.size(), 1u);
  ASSERT_EQ(sliced.cells.size(), 1u);
  const CellViewTexts& a = sliced.cells[0].cells.texts;
  const CellViewTexts& b = one.cells[0].cells.texts;
  EXPECT_GT(b.bytes.size(), std::size_t{4} << 20);
  EXPECT_TRUE(a.bytes == b.bytes);
  EXPECT_TRUE(a.items == b.items);
  EXPECT_TRUE(a == b);
}

}  // namespace
}  // namespace calc_core
