// The save driver: a new package filled in a fixed order (workbook part
// first, then per sheet in tab order what hangs on it and the sheet part,
// then theme, styles, shared strings, metadata and document properties),
// with the relationship ids the workbook part already names.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_ooxml/theme.h"
#include "drawing/sheet_kept.h"
#include "fmt_xlsx/chartsheet.h"
#include "fmt_xlsx/col_width.h"
#include "fmt_xlsx/comments.h"
#include "fmt_xlsx/drawing.h"
#include "fmt_xlsx/pivot.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/filter.h"
#include "fmt_xlsx/formula.h"
#include "fmt_xlsx/rich_values.h"
#include "fmt_xlsx/styles.h"
#include "fmt_xlsx/write.h"

namespace fmt_xlsx::write {

namespace {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::Relationships;
using fmt_ooxml::relationships::TargetMode;

constexpr std::string_view kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view kMainType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
constexpr std::string_view kWorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kChartsheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";
constexpr std::string_view kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
constexpr std::string_view kMetadataType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml";
constexpr std::string_view kCoreType = "application/vnd.openxmlformats-package.core-properties+xml";
constexpr std::string_view kAppType = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
constexpr std::string_view kWorkbookPart = "/xl/workbook.xml";

std::string rel_type(std::string_view last) { return std::string(kRel) + std::string(last); }

std::expected<PartName, Error> part_name(std::string_view text) {
  auto name = PartName::make(text);
  if (!name) return std::unexpected(Error(Error::Package{std::move(name.error())}));
  return std::move(*name);
}

// Adds a part under a name built here; such names are always valid.
std::expected<PartName, Error> add_part(Package& pkg, std::string_view name, std::string_view type, std::string bytes) {
  auto pn = part_name(name);
  if (!pn) return std::unexpected(std::move(pn.error()));
  pkg.insert_part(*pn, std::string(type), std::move(bytes));
  return std::move(*pn);
}

// The built-in theme, with the loaded colours when the loaded theme part
// could not be kept, so that theme colours of cells read the same.
std::string builtin_theme(const std::optional<core_model::ColorScheme>& colors) {
  if (!colors) return fmt_ooxml::theme::office_theme_xml(false);
  core_model::Theme theme = core_model::Theme::defaults();
  theme.name = "Office Theme";
  theme.colors = *colors;
  return fmt_ooxml::theme::theme_xml_with(theme, false, true);
}

}  // namespace

std::string core_xml() {
  fmt_ooxml::xml::XmlOut out;
  out.empty("cp:coreProperties",
            {{"xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties"},
             {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
             {"xmlns:dcterms", "http://purl.org/dc/terms/"},
             {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"}});
  return std::move(out).finish();
}

std::string app_xml() {
  fmt_ooxml::xml::XmlOut out;
  out.start("Properties", {{"xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"}});
  out.text_el("Application", {}, "Molvane");
  out.end("Properties");
  return std::move(out).finish();
}

namespace {

// Kept results against a sheet, for finding one sheet's run of them.
struct KeptSheetOrder {
  template <class T>
  bool operator()(const T& a, SheetId b) const noexcept { return a.sheet < b; }
  template <class T>
  bool operator()(SheetId a, const T& b) const noexcept { return a < b.sheet; }
};

// The pictures of a sheet that go back into their cells, and those cells:
// a picture in a cell whose "vm" the kept rich values name, still anchored
// on just that cell, over the error value the file stored under it (a cell
// the user gave other content keeps it no more). One picture a cell.
struct InCells {
  std::vector<CellValueIndex> cells;  // by row and column
  std::vector<std::size_t> pictures;  // ascending
};

InCells in_cells(const Workbook& wb, SheetId sheet, const XlsxContext& context) {
  InCells out;
  if (!context.rich_data) return out;
  const auto& pictures = wb.pictures(sheet);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const model_sheet::Picture& p = pictures[i];
    if (!p.is_in_cell() || p.cell_value > context.rich_data->value_blocks.size()) continue;
    const auto* two = std::get_if<model_sheet::chart::ChartAnchor::TwoCell>(&p.anchor.value);
    if (!two || two->from.col_offset != 0 || two->from.row_offset != 0 || two->to.col_offset != 0 ||
        two->to.row_offset != 0 || two->to.row != two->from.row + 1 || two->to.col != two->from.col + 1)
      continue;
    const engine_formula::Value* v = wb.content(engine_formula::CellCoord{sheet, two->from.row, two->from.col}).if_value();
    if (!v || !v->if_error() || *v->if_error() != engine_formula::ErrorKind::Value) continue;
    const bool taken = std::ranges::any_of(
        out.cells, [&](const CellValueIndex& c) { return c.row == two->from.row && c.col == two->from.col; });
    if (taken) continue;
    out.cells.push_back(CellValueIndex{two->from.row, two->from.col, p.cell_value});
    out.pictures.push_back(i);
  }
  std::ranges::sort(out.cells, [](const CellValueIndex& a, const CellValueIndex& b) {
    return std::tie(a.row, a.col) < std::tie(b.row, b.col);
  });
  return out;
}

// The target of a part's relationship from "/xl/workbook.xml" or from a part
// one folder below "/xl".
std::string from_book(std::string_view name) {
  return name.starts_with("/xl/") ? std::string(name.substr(4)) : ".." + std::string(name);
}

// The kept rich-value parts of pictures in cells under their own names, with
// the images they reach, the "#CALC!" error value appended when `calc`.
std::expected<void, Error> write_rich_data(Package& pkg, Relationships& book_rels, const XlsxContext& context,
                                           drawing::SheetKeptParts& kept_parts, bool calc) {
  const KeptRichData& rich = *context.rich_data;
  for (const fmt_ooxml::Relationship& r : rich.relationships) {
    const auto it = std::ranges::lower_bound(context.kept_parts, r.target, {}, &KeptPart::name);
    if (it == context.kept_parts.end() || it->name != r.target) continue;
    std::string data = it->data;
    if (calc && r.rel_type == rich::kRichValuesRel)
      data = rich::appended(data, "rvData", rich::calc_value_xml(*rich.structures), *rich.values + 1);
    if (calc && r.rel_type == rich::kStructuresRel)
      data = rich::appended(data, "rvStructures", rich::calc_structure_xml(), *rich.structures + 1);
    auto name = add_part(pkg, it->name, it->content_type, std::move(data));
    if (!name) return std::unexpected(std::move(name.error()));
    if (!it->relationships.empty()) {
      Relationships rels;
      for (const fmt_ooxml::Relationship& link : it->relationships) {
        if (link.external) {
          rels.add(link);
          continue;
        }
        auto target = kept_parts.written(pkg, link.target);
        if (!target) return std::unexpected(std::move(target.error()));
        rels.add(fmt_ooxml::Relationship{link.id, link.rel_type, ".." + target->substr(3), false});
      }
      pkg.set_relationships(*name, std::move(rels));
    }
    book_rels.add_with_mode(r.rel_type, from_book(it->name), TargetMode::Internal);
  }
  return {};
}

// The kept macro sheets as the workbook part lists them: each after the
// sheet it followed (at the end when that sheet is gone), under a name no
// other sheet of the file has (" (2)", … added), with the relationship id
// "rId{n + k}" of the k-th after the n sheets'.
std::vector<ListedSheet> listed_macro_sheets(const XlsxContext& context,
                                             std::span<const std::pair<SheetId, std::string>> sheets,
                                             std::span<const std::string> file_names) {
  std::vector<ListedSheet> out;
  const auto lower = [](std::string_view s) {
    std::string l(s);
    for (char& c : l)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return l;
  };
  std::set<std::string> taken;
  for (const std::string& n : file_names) taken.insert(lower(n));
  for (std::size_t k = 0; k < context.macro_sheets.size(); ++k) {
    const KeptMacroSheet& m = context.macro_sheets[k];
    std::size_t before = 0;
    if (m.after) {
      before = sheets.size();
      for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].first == *m.after) before = i + 1;
    }
    std::string name = m.name;
    for (std::uint32_t n = 2; !taken.insert(lower(name)).second; ++n) name = m.name + " (" + std::to_string(n) + ")";
    out.push_back(ListedSheet{before, std::move(name), m.hidden, m.very_hidden,
                              "rId" + std::to_string(sheets.size() + k + 1)});
  }
  return out;
}

}  // namespace

std::expected<std::string, Error> write_with_context(const Workbook& wb, const XlsxContext& context) {
  // 1. The state of this save.
  SharedStrings strings;
  // Gathered once before any part: the worksheets look colours up in it
  // and the styles part writes it. Custom table styles add theirs here once
  // they are modelled.
  // The rules' and filters' formats, then those of the custom table styles.
  const std::vector<model_sheet::DxfStyle> dxfs = styles::with_table_style_dxfs(write::collect_dxfs(wb), wb.table_styles);
  const auto sheets = wb.sheets();
  // The names the file gives the sheets: the format refuses some names the
  // program keeps.
  const std::vector<std::string> file_names = file_sheet_names(sheets);
  const std::vector<SheetRename> renames = sheet_renames(sheets, file_names);
  std::vector<std::pair<SheetId, std::string>> file_sheets;
  file_sheets.reserve(sheets.size());
  for (std::size_t i = 0; i < sheets.size(); ++i) file_sheets.emplace_back(sheets[i].first, file_names[i]);
  std::uint32_t active_tab = 0;
  const SheetId active = wb.active_sheet();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    if (sheets[i].first == active) {
      active_tab = static_cast<std::uint32_t>(i);
      break;
    }
  }
  const core_model::RunProperties default_font = context.default_font.value_or(styles::builtin_default_font());
  const std::uint32_t digit_width = col_width::digit_width(default_font);
  Package pkg;
  Relationships book_rels;
  bool dynamic_arrays = false;
  bool calc_errors = false;
  // Kept rich values of pictures in cells: "#CALC!" cells point at an error
  // value appended after them, when their parts let one be appended.
  const KeptRichData* rich = context.rich_data ? &*context.rich_data : nullptr;
  const bool rich_takes_calc = rich && rich->values && rich->structures;
  const std::uint32_t calc_value_index =
      rich ? static_cast<std::uint32_t>(rich->value_blocks.size()) + 1 : rich::kCalcValueIndex;
  bool cell_pictures = false;
  std::uint32_t worksheets = 0, chartsheets = 0;

  // The kept macro sheets in their places; their relationships come right
  // after the sheets', "rId{n + 1}" on.
  const std::vector<ListedSheet> listed = listed_macro_sheets(context, sheets, file_names);

  // 2. The workbook part first; written again at the end only when pivot
  // or slicer caches need naming, which keeps its place.
  std::vector<std::pair<std::uint32_t, std::string>> pivot_caches;
  BookSlicers slicers;
  if (auto r = add_part(pkg, kWorkbookPart, kMainType,
                        workbook_xml(wb, file_sheets, active_tab, pivot_caches, slicers, renames, {},
                                     context.external_names, listed));
      !r)
    return std::unexpected(std::move(r.error()));

  // Comment authors: the workbook's and every author of a thread or reply.
  const std::vector<model_sheet::Person> persons = comments::persons_of(wb);

  tables::TableParts table_parts;
  pivot::PivotParts pivot_parts;
  drawing::DrawingParts drawing_parts;
  slicer::SlicerParts slicer_parts;
  drawing::SheetKeptParts kept_parts(context);
  comments::CommentParts comment_parts(kept_parts.first_free_vml_block());

  // 3. The sheets in tab order: the i-th relationship is the i-th sheet's.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetId id = sheets[i].first;
    const bool is_active = i == active_tab;
    if (wb.sheet_data(id).chart_sheet) {
      // The format requires a chart sheet's drawing: one without charts
      // points at an empty drawing.
      const std::string target = "chartsheets/sheet" + std::to_string(++chartsheets) + ".xml";
      auto drawing = drawing_parts.write(pkg, wb, id);
      if (!drawing) return std::unexpected(std::move(drawing.error()));
      Relationships sheet_rels;
      const std::string rid =
          sheet_rels.add_with_mode(rel_type("drawing"), std::move(*drawing), TargetMode::Internal).id;
      std::vector<std::pair<std::string, std::string>> kept_elements;
      if (!context.kept_sheet_elements.empty()) {
        auto kept = kept_parts.write(pkg, sheet_rels, id);
        if (!kept) return std::unexpected(std::move(kept.error()));
        kept_elements = std::move(*kept);
      }
      auto name = add_part(pkg, "/xl/" + target, kChartsheetType, chartsheet::chartsheet_xml(is_active, rid, kept_elements));
      if (!name) return std::unexpected(std::move(name.error()));
      pkg.set_relationships(*name, std::move(sheet_rels));
      book_rels.add_with_mode(rel_type("chartsheet"), target, TargetMode::Internal);
      continue;
    }
    const std::string target = "worksheets/sheet" + std::to_string(++worksheets) + ".xml";
    Relationships sheet_rels;
    SheetRelIds ids;
    // Drawings, comments, pivot tables, tables and slicers add their parts
    // and relationships here. A link that leaves the workbook gets an
    // external relationship; one to a place in it an empty entry, so the ids
    // stay aligned with the links.
    for (const auto& link : wb.sheet_data(id).hyperlinks) {
      if (auto url = link.target.external_url()) {
        const auto& rel = sheet_rels.add_with_mode(rel_type("hyperlink"), std::move(*url), TargetMode::External);
        ids.hyperlinks.emplace_back(rel.id);
      } else {
        ids.hyperlinks.emplace_back();
      }
    }
    const InCells pictures_in_cells = in_cells(wb, id, context);
    cell_pictures = cell_pictures || !pictures_in_cells.cells.empty();
    if (!wb.charts(id).empty() || wb.pictures(id).size() > pictures_in_cells.pictures.size() ||
        !wb.slicers(id).empty()) {
      auto drawing = drawing_parts.write(pkg, wb, id, pictures_in_cells.pictures);
      if (!drawing) return std::unexpected(std::move(drawing.error()));
      ids.drawing = sheet_rels.add_with_mode(rel_type("drawing"), std::move(*drawing), TargetMode::Internal).id;
    }
    if (!wb.notes(id).empty() || !wb.threads(id).empty()) {
      const auto kept_shapes = std::find_if(context.kept_vml_shapes.begin(), context.kept_vml_shapes.end(),
                                            [&](const auto& k) { return k.first == id; });
      auto vml = comment_parts.write(pkg, sheet_rels, wb, id, persons,
                                     kept_shapes == context.kept_vml_shapes.end() ? std::string_view()
                                                                                  : std::string_view(kept_shapes->second));
      if (!vml) return std::unexpected(std::move(vml.error()));
      ids.legacy_drawing = std::move(*vml);
    }
    if (!context.kept_sheet_elements.empty()) {
      auto kept = kept_parts.write(pkg, sheet_rels, id);
      if (!kept) return std::unexpected(std::move(kept.error()));
      ids.kept = std::move(*kept);
    }
    if (!wb.pivots(id).empty()) {
      if (auto r = pivot_parts.write_tables(pkg, sheet_rels, wb, id); !r) return std::unexpected(std::move(r.error()));
    }
    if (!wb.tables(id).empty()) {
      auto table_ids = table_parts.write(pkg, sheet_rels, wb, id);
      if (!table_ids) return std::unexpected(std::move(table_ids.error()));
      ids.tables = std::move(*table_ids);
    }
    if (!wb.slicers(id).empty()) {
      auto slicer_ids = slicer_parts.write_sheet(pkg, sheet_rels, wb, id);
      if (!slicer_ids) return std::unexpected(std::move(slicer_ids.error()));
      ids.slicer_list = std::move(slicer_ids->pivot);
      ids.table_slicer_list = std::move(slicer_ids->table);
    }
    const auto kept = std::equal_range(context.kept_results.begin(), context.kept_results.end(), id,
                                       KeptSheetOrder{});
    const auto outside = std::equal_range(context.kept_formulas.begin(), context.kept_formulas.end(), id,
                                          KeptSheetOrder{});
    const auto rules = std::find_if(context.kept_extensions.begin(), context.kept_extensions.end(),
                                    [&](const KeptExtensions& k) { return k.sheet == id; });
    std::string bytes = sheet_xml(
        wb, id, is_active,
        SheetSaveState{strings, dxfs, dynamic_arrays, std::span(kept.first, kept.second),
                       std::span(outside.first, outside.second), rich && !rich_takes_calc ? nullptr : &calc_errors,
                       renames, rules == context.kept_extensions.end() ? nullptr : &*rules, digit_width,
                       pictures_in_cells.cells, calc_value_index},
        ids);
    auto name = add_part(pkg, "/xl/" + target, kWorksheetType, std::move(bytes));
    if (!name) return std::unexpected(std::move(name.error()));
    book_rels.add_with_mode(rel_type("worksheet"), target, TargetMode::Internal);
    if (!sheet_rels.empty()) pkg.set_relationships(*name, std::move(sheet_rels));
  }

  for (std::size_t k = 0; k < listed.size(); ++k) {
    auto name = kept_parts.written(pkg, context.macro_sheets[k].part);
    if (!name) return std::unexpected(std::move(name.error()));
    book_rels.add(fmt_ooxml::Relationship{listed[k].rid, context.macro_sheets[k].rel_type, from_book(*name), false});
  }

  // 4-6. Theme and styles.
  std::string theme = context.theme_bytes ? *context.theme_bytes : builtin_theme(context.color_scheme);
  if (auto r = add_part(pkg, fmt_ooxml::theme::kThemePart, fmt_ooxml::theme::kThemeType, std::move(theme)); !r)
    return std::unexpected(std::move(r.error()));
  if (auto r = add_part(pkg, "/xl/styles.xml", kStylesType,
                        styles::write_styles_with_dxfs(wb.styles, default_font, dxfs, wb.table_styles,
                                                       pivot::format_codes(wb)));
      !r)
    return std::unexpected(std::move(r.error()));
  book_rels.add_with_mode(rel_type("styles"), "styles.xml", TargetMode::Internal);
  book_rels.add_with_mode(fmt_ooxml::theme::kThemeRel, "theme/theme1.xml", TargetMode::Internal);

  // 7-8. Shared strings and the dynamic-array metadata, when used.
  if (!strings.empty()) {
    if (auto r = add_part(pkg, kSharedStringsPart, kSharedStringsType, strings.to_xml()); !r)
      return std::unexpected(std::move(r.error()));
    book_rels.add_with_mode(kSharedStringsRel, "sharedStrings.xml", TargetMode::Internal);
  }
  const bool rich_kept = rich && (cell_pictures || calc_errors);
  if (dynamic_arrays || calc_errors || rich_kept) {
    const std::span<const std::uint32_t> kept_values =
        rich_kept ? std::span<const std::uint32_t>(rich->value_blocks) : std::span<const std::uint32_t>();
    if (auto r = add_part(pkg, dynarray::kMetadataPart, kMetadataType,
                          dynarray::metadata_xml(dynamic_arrays, calc_errors, kept_values,
                                                 rich_kept ? rich->values.value_or(0) : 0));
        !r)
      return std::unexpected(std::move(r.error()));
    book_rels.add_with_mode(rel_type("sheetMetadata"), "metadata.xml", TargetMode::Internal);
  }
  if (rich_kept) {
    if (auto r = write_rich_data(pkg, book_rels, context, kept_parts, calc_errors); !r)
      return std::unexpected(std::move(r.error()));
  } else if (calc_errors) {
    // The rich error value that "#CALC!" cells point at.
    if (auto r = add_part(pkg, rich::kRichValuesPart, rich::kRichValuesType, rich::rich_values_xml()); !r)
      return std::unexpected(std::move(r.error()));
    book_rels.add_with_mode(std::string(rich::kRichValuesRel), "richData/rdrichvalue.xml", TargetMode::Internal);
    if (auto r = add_part(pkg, rich::kStructuresPart, rich::kStructuresType, rich::structures_xml()); !r)
      return std::unexpected(std::move(r.error()));
    book_rels.add_with_mode(std::string(rich::kStructuresRel), "richData/rdrichvaluestructure.xml",
                            TargetMode::Internal);
  }

  // 9-13. Persons (pivot and slicer caches join here); then the workbook's
  // relationships.
  if (!persons.empty() || comments::has_threads(wb)) {
    if (auto r = comments::write_persons(pkg, book_rels, persons); !r) return std::unexpected(std::move(r.error()));
  }
  // Every cache a written pivot table or a slicer uses; the workbook part
  // is written again to name them, in the place its first text took.
  pivot_parts.use_slicer_caches(pivot::slicer_uses(wb));
  auto written = pivot_parts.write_caches(pkg, book_rels, wb);
  if (!written) return std::unexpected(std::move(written.error()));
  pivot_caches = std::move(*written);
  auto slicer_caches = slicer_parts.write_caches(pkg, book_rels, wb, sheets);
  if (!slicer_caches) return std::unexpected(std::move(slicer_caches.error()));
  slicers = std::move(*slicer_caches);
  // The links to other workbooks, as read.
  std::vector<std::string> link_rids;
  for (std::size_t i = 0; i < context.external_links.size(); ++i) {
    const KeptLink& link = context.external_links[i];
    const std::string target = "externalLinks/externalLink" + std::to_string(i + 1) + ".xml";
    auto name = add_part(pkg, "/xl/" + target, link.content_type, link.data);
    if (!name) return std::unexpected(std::move(name.error()));
    if (!link.relationships.empty()) {
      Relationships rels;
      for (const fmt_ooxml::Relationship& r : link.relationships) rels.add(r);
      pkg.set_relationships(*name, std::move(rels));
    }
    link_rids.push_back(book_rels.add_with_mode(rel_type("externalLink"), target, TargetMode::Internal).id);
  }
  if (!pivot_caches.empty() || !slicers.names.empty() || !link_rids.empty()) {
    if (auto r = add_part(pkg, kWorkbookPart, kMainType,
                          workbook_xml(wb, file_sheets, active_tab, pivot_caches, slicers, renames, link_rids,
                                       context.external_names, listed));
        !r)
      return std::unexpected(std::move(r.error()));
  }
  auto book = part_name(kWorkbookPart);
  if (!book) return std::unexpected(std::move(book.error()));
  pkg.set_relationships(*book, std::move(book_rels));

  // 14-16. Document properties and the package relationships.
  if (auto r = add_part(pkg, "/docProps/core.xml", kCoreType, core_xml()); !r)
    return std::unexpected(std::move(r.error()));
  if (auto r = add_part(pkg, "/docProps/app.xml", kAppType, app_xml()); !r)
    return std::unexpected(std::move(r.error()));
  Relationships& root = pkg.package_relationships_mut();
  root.add_with_mode(fmt_ooxml::package::kOfficeDocument, "xl/workbook.xml", TargetMode::Internal);
  root.add_with_mode("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                     "docProps/core.xml", TargetMode::Internal);
  root.add_with_mode(rel_type("extended-properties"), "docProps/app.xml", TargetMode::Internal);

  // 17. The archive.
  auto bytes = pkg.write();
  if (!bytes) return std::unexpected(Error(Error::Package{std::move(bytes.error())}));
  return std::move(*bytes);
}

}  // namespace fmt_xlsx::write
