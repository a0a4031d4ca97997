// The workbook part: the sheet list with positional ids, the defined names
// gathered from the workbook, its AutoFilters and its slicer caches, and the
// calculation settings.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_formula/ast/expr.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/protection.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/write.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::write {

using fmt_ooxml::xml::Attr;
using fmt_ooxml::xml::XmlOut;

namespace {

// "'O''Brien'!$A$1:$C$10": always quoted, always two cells.
std::string filter_database_text(std::string_view sheet_name, const model_sheet::AutoFilter& f) {
  std::string out = "'";
  for (const char c : sheet_name) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += "'!";
  auto cell = [&](std::uint32_t row, std::uint32_t col) {
    out += '$';
    engine_formula::ast::append_col_letters(out, col);
    out += '$';
    out += std::to_string(std::uint64_t{row} + 1);
  };
  cell(f.r0, f.c0);
  out += ':';
  cell(f.r1, f.c1);
  return out;
}

// The position in the file's sheet list of the program's sheet `i`: after
// the listed sheets in front of it.
std::uint32_t file_position(std::size_t i, std::span<const ListedSheet> listed) {
  std::size_t ahead = 0;
  for (const ListedSheet& l : listed) ahead += l.before <= i ? 1 : 0;
  return static_cast<std::uint32_t>(i + ahead);
}

std::vector<RawName> gather_names(const Workbook& wb, std::span<const std::pair<SheetId, std::string>> sheets,
                                  const BookSlicers& slicers, std::span<const SheetRename> renames,
                                  std::span<const KeptName> link_names, std::span<const ListedSheet> listed) {
  std::unordered_map<SheetId, std::uint32_t> tab;
  for (std::size_t i = 0; i < sheets.size(); ++i) tab.emplace(sheets[i].first, file_position(i, listed));

  std::vector<RawName> out;
  for (const model_sheet::DefinedName& n : wb.names()) {
    RawName r;
    if (const auto s = n.scope.sheet()) {
      const auto it = tab.find(*s);
      if (it == tab.end()) continue;
      r.local_sheet = it->second;
    }
    r.name = n.builtin ? model_sheet::names::file_name(*n.builtin) : n.name;
    r.text = xlfn::unquote_other_workbook_sheets(
        xlfn::add_xlfn_prefixes(dynarray::name_file_text(text_with_file_sheet_names(n.refers_to, renames))));
    r.comment = n.comment;
    r.hidden = n.hidden;
    out.push_back(std::move(r));
  }
  for (std::size_t p = 0; p < sheets.size(); ++p) {
    const auto& filter = wb.auto_filter(sheets[p].first);
    if (!filter) continue;
    out.push_back(RawName{file_position(p, listed), "_xlnm._FilterDatabase",
                          filter_database_text(sheets[p].second, *filter), std::nullopt, true});
  }
  for (const std::string& name : slicers.names) out.push_back(RawName{std::nullopt, name, "#N/A", std::nullopt, false});
  for (const KeptName& n : link_names) {
    RawName r{std::nullopt, n.name, n.text, n.comment, n.hidden};
    if (n.sheet) {
      const auto it = tab.find(*n.sheet);
      if (it == tab.end()) continue;
      r.local_sheet = it->second;
    }
    out.push_back(std::move(r));
  }
  return out;
}

void defined_names(XmlOut& out, const std::vector<RawName>& names) {
  if (names.empty()) return;
  out.start("definedNames");
  for (const RawName& n : names) {
    std::vector<Attr> attrs{{"name", n.name}};
    // The reader decodes escapes in comments.
    const std::string comment = n.comment ? xml::encode_x_escapes(*n.comment) : std::string();
    if (n.comment) attrs.push_back({"comment", comment});
    const std::string local = n.local_sheet ? std::to_string(*n.local_sheet) : std::string();
    if (n.local_sheet) attrs.push_back({"localSheetId", local});
    if (n.hidden) attrs.push_back({"hidden", "1"});
    out.text_el("definedName", attrs, n.text);
  }
  out.end("definedNames");
}

void calc_pr(XmlOut& out, const model_sheet::CalcSettings& calc) {
  std::vector<Attr> attrs;
  if (calc.mode == model_sheet::CalcMode::AutomaticNoTables) attrs.push_back({"calcMode", "autoNoTable"});
  if (calc.mode == model_sheet::CalcMode::Manual) attrs.push_back({"calcMode", "manual"});
  if (calc.full_calc_on_load) attrs.push_back({"fullCalcOnLoad", "1"});
  if (calc.r1c1) attrs.push_back({"refMode", "R1C1"});
  out.empty("calcPr", attrs);
}

void pivot_caches_xml(XmlOut& out, std::span<const std::pair<std::uint32_t, std::string>> caches) {
  if (caches.empty()) return;
  out.start("pivotCaches");
  for (const auto& [id, rid] : caches) {
    const std::string id_text = std::to_string(id);
    out.empty("pivotCache", {{"cacheId", id_text}, {"r:id", rid}});
  }
  out.end("pivotCaches");
}

}  // namespace

std::string workbook_xml(const Workbook& wb, std::span<const std::pair<SheetId, std::string>> sheets,
                         std::uint32_t active_tab,
                         std::span<const std::pair<std::uint32_t, std::string>> pivot_caches,
                         const BookSlicers& slicers, std::span<const SheetRename> renames,
                         std::span<const std::string> link_rids, std::span<const KeptName> link_names,
                         std::span<const ListedSheet> listed) {
  XmlOut out;
  out.start("workbook", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                         {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
  out.empty("workbookPr");
  if (wb.protection) protection::workbook_protection_xml(out, *wb.protection);
  out.start("bookViews");
  const std::string tab = std::to_string(file_position(active_tab, listed));
  out.empty("workbookView", {{"activeTab", tab}});
  out.end("bookViews");
  out.start("sheets");
  std::size_t listed_id = sheets.size();
  const auto listed_before = [&](std::size_t i) {
    for (const ListedSheet& l : listed) {
      if (l.before != i) continue;
      const std::string sheet_id = std::to_string(++listed_id);
      std::vector<Attr> attrs{{"name", l.name}, {"sheetId", sheet_id}};
      if (l.very_hidden) {
        attrs.push_back({"state", "veryHidden"});
      } else if (l.hidden) {
        attrs.push_back({"state", "hidden"});
      }
      attrs.push_back({"r:id", l.rid});
      out.empty("sheet", attrs);
    }
  };
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    listed_before(i);
    const auto& [id, name] = sheets[i];
    const std::string position = std::to_string(i + 1);
    const std::string rid = "rId" + position;
    std::vector<Attr> attrs{{"name", name}, {"sheetId", position}};
    if (wb.is_sheet_very_hidden(id)) {
      attrs.push_back({"state", "veryHidden"});
    } else if (wb.is_sheet_hidden(id)) {
      attrs.push_back({"state", "hidden"});
    }
    attrs.push_back({"r:id", rid});
    out.empty("sheet", attrs);
  }
  listed_before(sheets.size());
  out.end("sheets");
  if (!link_rids.empty()) {
    out.start("externalReferences");
    for (const std::string& rid : link_rids) out.empty("externalReference", {{"r:id", rid}});
    out.end("externalReferences");
  }
  defined_names(out, gather_names(wb, sheets, slicers, renames, link_names, listed));
  calc_pr(out, wb.calc);
  pivot_caches_xml(out, pivot_caches);
  slicer::workbook_ext_xml(out, slicers);
  out.end("workbook");
  return std::move(out).finish();
}

}  // namespace fmt_xlsx::write
