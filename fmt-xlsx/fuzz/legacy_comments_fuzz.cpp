// Fuzz target of the legacy comments part and the VML drawing that places
// its notes: a bundle (see fuzz/bundle.h) holding a worksheet's
// relationships, its comments part and its VML drawing (and a threaded-
// comments part where the seed has one). The notes read into a workbook are
// written again and read back as the same notes: cell, author, runs' text
// and whether each is shown; threads keep their cells and replies.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fmt_xlsx/comments.h"
#include "reload.h"

namespace {

bool same_notes(const model_sheet::annotations::Note& a, const model_sheet::annotations::Note& b) {
  if (a.row != b.row || a.col != b.col || a.author != b.author || a.visible != b.visible) return false;
  return a.plain_text() == b.plain_text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto pkg = molvane::fuzz::package_of(data, size);
  if (!pkg) return 0;
  const auto part = fmt_ooxml::PartName::make("/xl/worksheets/sheet1.xml");
  if (!part) __builtin_trap();
  std::set<fmt_ooxml::PartName> consumed;
  model_sheet::Workbook wb;
  const auto sheet = wb.sheets().front().first;
  auto read = fmt_xlsx::comments::load(*pkg, wb, sheet, *part, {}, std::nullopt, consumed);
  if (!read) {
    (void)read.error().text();
    return 0;
  }
  if (wb.notes(sheet).empty() && wb.threads(sheet).empty()) return 0;
  const auto persons = fmt_xlsx::comments::persons_of(wb);
  fmt_ooxml::Package out;
  fmt_ooxml::Relationships rels;
  fmt_xlsx::comments::CommentParts parts;
  auto vml = parts.write(out, rels, wb, sheet, persons);
  if (!vml) __builtin_trap();
  out.set_relationships(*part, std::move(rels));
  model_sheet::Workbook back;
  const auto back_sheet = back.sheets().front().first;
  auto again = fmt_xlsx::comments::load(out, back, back_sheet, *part, persons, *vml, consumed);
  if (!again) __builtin_trap();
  const auto a = wb.notes(sheet);
  const auto b = back.notes(back_sheet);
  if (a.size() != b.size()) __builtin_trap();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!same_notes(a[i], b[i])) __builtin_trap();
  const auto ta = wb.threads(sheet);
  const auto tb = back.threads(back_sheet);
  if (ta.size() != tb.size()) __builtin_trap();
  for (std::size_t i = 0; i < ta.size(); ++i)
    if (ta[i].row != tb[i].row || ta[i].col != tb[i].col || ta[i].replies.size() != tb[i].replies.size())
      __builtin_trap();
  return 0;
}
