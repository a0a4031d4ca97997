// The save driver: a new package filled in a fixed order (workbook part
// first, then per sheet in tab order what hangs on it and the sheet part,
// then theme, styles, shared strings, metadata, document properties and
// the parts chart sheets reach), with the relationship ids the workbook
// part already names.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_ooxml/theme.h"
#include "fmt_xlsx/comments.h"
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

constexpr std::string_view kDrawingType = "application/vnd.openxmlformats-officedocument.drawing+xml";

// A chart sheet of the model: its view, margins and drawing, which the
// format requires even when the sheet holds no chart.
std::string chartsheet_xml(bool active, std::string_view drawing_id) {
  fmt_ooxml::xml::XmlOut out;
  out.start("chartsheet", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                           {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
  out.start("sheetViews");
  if (active) {
    out.empty("sheetView", {{"tabSelected", "1"}, {"workbookViewId", "0"}});
  } else {
    out.empty("sheetView", {{"workbookViewId", "0"}});
  }
  out.end("sheetViews");
  out.empty("pageMargins", {{"left", "0.7"},
                            {"right", "0.7"},
                            {"top", "0.75"},
                            {"bottom", "0.75"},
                            {"header", "0.3"},
                            {"footer", "0.3"}});
  out.empty("drawing", {{"r:id", drawing_id}});
  out.end("chartsheet");
  return std::move(out).finish();
}

// A drawing without anchors: what a chart sheet the model holds no chart
// for points at.
std::string empty_drawing_xml() {
  fmt_ooxml::xml::XmlOut out;
  out.empty("xdr:wsDr", {{"xmlns:xdr", "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"},
                         {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"}});
  return std::move(out).finish();
}

const KeptChartSheet* kept_chart_sheet(const XlsxContext& context, SheetId sheet) {
  for (const KeptChartSheet& k : context.chart_sheets) {
    if (k.sheet == sheet && !k.parts.empty()) return &k;
  }
  return nullptr;
}

// The folders of a part name, without its last segment.
std::vector<std::string_view> folders_of(std::string_view name) {
  std::vector<std::string_view> out;
  std::size_t at = 1;
  for (std::size_t slash = name.find('/', at); slash != std::string_view::npos; slash = name.find('/', at)) {
    out.push_back(name.substr(at, slash - at));
    at = slash + 1;
  }
  return out;
}

// The target from the folder of part `source` to part `target`.
std::string relative_target(std::string_view source, std::string_view target) {
  const auto from = folders_of(source);
  const auto to = folders_of(target);
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string out;
  for (std::size_t i = common; i < from.size(); ++i) out += "../";
  for (std::size_t i = common; i < to.size(); ++i) {
    out += to[i];
    out += '/';
  }
  out += target.substr(target.rfind('/') + 1);
  return out;
}

// A name for a kept part: its loaded name unless the package already has a
// part of that name, else that name with "_2", "_3", … before the extension.
std::expected<PartName, Error> free_name(const Package& pkg, std::string_view loaded) {
  auto name = part_name(loaded);
  if (!name) return std::unexpected(std::move(name.error()));
  const std::size_t slash = loaded.rfind('/');
  const std::size_t dot = loaded.rfind('.');
  const std::size_t cut = dot == std::string_view::npos || dot < slash ? loaded.size() : dot;
  for (std::uint32_t n = 2; pkg.part(*name); ++n) {
    name = part_name(std::string(loaded.substr(0, cut)) + "_" + std::to_string(n) + std::string(loaded.substr(cut)));
    if (!name) return std::unexpected(std::move(name.error()));
  }
  return PartName(std::move(*name));
}

// The parts a kept chart sheet reaches, added under free names, and the
// relationships of each kept part (the chart sheet's own included) with
// their ids and targets pointing at those names.
std::expected<void, Error> add_kept_parts(Package& pkg, const PartName& root, const KeptChartSheet& kept) {
  std::vector<PartName> names{root};
  for (std::size_t i = 1; i < kept.parts.size(); ++i) {
    auto name = free_name(pkg, kept.parts[i].name);
    if (!name) return std::unexpected(std::move(name.error()));
    pkg.insert_part(*name, kept.parts[i].content_type, *kept.parts[i].bytes);
    names.push_back(std::move(*name));
  }
  for (std::size_t i = 0; i < kept.parts.size(); ++i) {
    Relationships rels;
    for (const KeptRel& r : kept.parts[i].rels) {
      if (!r.part) {
        rels.add({r.id, r.rel_type, r.external_target, true});
      } else if (*r.part < names.size()) {
        rels.add({r.id, r.rel_type, relative_target(names[i].str(), names[*r.part].str()), false});
      }
    }
    if (!rels.empty()) pkg.set_relationships(names[i], std::move(rels));
  }
  return {};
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
  bool operator()(const KeptResult& a, SheetId b) const noexcept { return a.sheet < b; }
  bool operator()(SheetId a, const KeptResult& b) const noexcept { return a < b.sheet; }
};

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
  Package pkg;
  Relationships book_rels;
  bool dynamic_arrays = false;
  bool calc_errors = false;
  std::uint32_t worksheets = 0, chartsheets = 0, drawings = 0;
  // Kept chart sheets whose other parts are added once every part of this
  // save has its name, so that none of them can take one.
  std::vector<std::pair<PartName, const KeptChartSheet*>> kept_sheets;
  std::deque<KeptChartSheet> made_sheets;

  // 2. The workbook part first; written again at the end only when pivot
  // or slicer caches need naming, which keeps its place.
  const std::vector<std::pair<std::uint32_t, std::string>> pivot_caches;
  const BookSlicers slicers;
  if (auto r = add_part(pkg, kWorkbookPart, kMainType,
                        workbook_xml(wb, file_sheets, active_tab, pivot_caches, slicers, renames));
      !r)
    return std::unexpected(std::move(r.error()));

  // Comment authors: the workbook's and every author of a thread or reply.
  const std::vector<model_sheet::Person> persons = comments::persons_of(wb);
  comments::CommentParts comment_parts;
  tables::TableParts table_parts;

  // 3. The sheets in tab order: the i-th relationship is the i-th sheet's.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetId id = sheets[i].first;
    const bool is_active = i == active_tab;
    if (wb.sheet_data(id).chart_sheet) {
      const std::string target = "chartsheets/sheet" + std::to_string(++chartsheets) + ".xml";
      const KeptChartSheet* kept = kept_chart_sheet(context, id);
      if (!kept) {
        // No chart to write: the sheet and an empty drawing, placed like
        // kept parts so that a file saved again keeps its part order.
        KeptChartSheet& made = made_sheets.emplace_back();
        made.sheet = id;
        made.parts.push_back(KeptPart{"", std::string(kChartsheetType),
                                      std::make_shared<const std::string>(chartsheet_xml(is_active, "rId1")),
                                      {KeptRel{"rId1", rel_type("drawing"), 1, {}}}});
        made.parts.push_back(KeptPart{"/xl/drawings/drawing" + std::to_string(++drawings) + ".xml",
                                      std::string(kDrawingType),
                                      std::make_shared<const std::string>(empty_drawing_xml()),
                                      {}});
        kept = &made;
      }
      auto name = add_part(pkg, "/xl/" + target, kChartsheetType, *kept->parts.front().bytes);
      if (!name) return std::unexpected(std::move(name.error()));
      kept_sheets.emplace_back(std::move(*name), kept);
      book_rels.add_with_mode(rel_type("chartsheet"), target, TargetMode::Internal);
      continue;
    }
    const std::string target = "worksheets/sheet" + std::to_string(++worksheets) + ".xml";
    Relationships sheet_rels;
    SheetRelIds ids;
    // Drawings, comments, pivot tables, tables and slicers add their parts
    // and relationships here as their records gain content. A link that
    // leaves the workbook gets an external relationship; one to a place in
    // it an empty entry, so the ids stay aligned with the links.
    for (const auto& link : wb.sheet_data(id).hyperlinks) {
      if (auto url = link.target.external_url()) {
        const auto& rel = sheet_rels.add_with_mode(rel_type("hyperlink"), std::move(*url), TargetMode::External);
        ids.hyperlinks.emplace_back(rel.id);
      } else {
        ids.hyperlinks.emplace_back();
      }
    }
    if (!wb.notes(id).empty() || !wb.threads(id).empty()) {
      auto vml = comment_parts.write(pkg, sheet_rels, wb, id, persons);
      if (!vml) return std::unexpected(std::move(vml.error()));
      ids.legacy_drawing = std::move(*vml);
    }
    if (!wb.tables(id).empty()) {
      auto table_ids = table_parts.write(pkg, sheet_rels, wb, id);
      if (!table_ids) return std::unexpected(std::move(table_ids.error()));
      ids.tables = std::move(*table_ids);
    }
    const auto kept = std::equal_range(context.kept_results.begin(), context.kept_results.end(), id,
                                       KeptSheetOrder{});
    std::string bytes = sheet_xml(
        wb, id, is_active,
        SheetSaveState{strings, dxfs, dynamic_arrays, std::span(kept.first, kept.second), &calc_errors, renames}, ids);
    auto name = add_part(pkg, "/xl/" + target, kWorksheetType, std::move(bytes));
    if (!name) return std::unexpected(std::move(name.error()));
    book_rels.add_with_mode(rel_type("worksheet"), target, TargetMode::Internal);
    if (!sheet_rels.empty()) pkg.set_relationships(*name, std::move(sheet_rels));
  }

  // 4-6. Theme and styles.
  std::string theme = context.theme_bytes ? *context.theme_bytes : builtin_theme(context.color_scheme);
  if (auto r = add_part(pkg, fmt_ooxml::theme::kThemePart, fmt_ooxml::theme::kThemeType, std::move(theme)); !r)
    return std::unexpected(std::move(r.error()));
  if (auto r = add_part(pkg, "/xl/styles.xml", kStylesType,
                        styles::write_styles_with_dxfs(wb.styles, default_font, dxfs, wb.table_styles));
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
  if (dynamic_arrays || calc_errors) {
    if (auto r = add_part(pkg, dynarray::kMetadataPart, kMetadataType, dynarray::metadata_xml(dynamic_arrays, calc_errors));
        !r)
      return std::unexpected(std::move(r.error()));
    book_rels.add_with_mode(rel_type("sheetMetadata"), "metadata.xml", TargetMode::Internal);
  }
  // The rich error value that "#CALC!" cells point at.
  if (calc_errors) {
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

  // The parts kept chart sheets reach, under names no other part has.
  for (const auto& [sheet_part, kept] : kept_sheets) {
    if (auto r = add_kept_parts(pkg, sheet_part, *kept); !r) return std::unexpected(std::move(r.error()));
  }

  // 17. The archive.
  auto bytes = pkg.write();
  if (!bytes) return std::unexpected(Error(Error::Package{std::move(bytes.error())}));
  return std::move(*bytes);
}

}  // namespace fmt_xlsx::write
