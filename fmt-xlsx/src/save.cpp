// The save driver: a new package filled in a fixed order (workbook part
// first, then per sheet in tab order what hangs on it and the sheet part,
// then theme, styles, shared strings, metadata and document properties),
// with the relationship ids the workbook part already names.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_ooxml/relationships.h"
#include "fmt_ooxml/theme.h"
#include "fmt_xlsx/formula.h"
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

// A chart sheet without charts: its view and margins. The chart writers
// give it a drawing once charts are modelled.
std::string chartsheet_xml(bool active) {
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
  out.end("chartsheet");
  return std::move(out).finish();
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

std::expected<std::string, Error> write_with_context(const Workbook& wb, const XlsxContext& context) {
  // 1. The state of this save.
  SharedStrings strings;
  // Conditional formats and custom table styles add their differential
  // formats here once they are modelled.
  const std::vector<model_sheet::DxfStyle> dxfs;
  const auto sheets = wb.sheets();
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
  std::uint32_t worksheets = 0, chartsheets = 0;

  // 2. The workbook part first; written again at the end only when pivot
  // or slicer caches need naming, which keeps its place.
  const std::vector<std::pair<std::uint32_t, std::string>> pivot_caches;
  const BookSlicers slicers;
  if (auto r = add_part(pkg, kWorkbookPart, kMainType, workbook_xml(wb, sheets, active_tab, pivot_caches, slicers));
      !r)
    return std::unexpected(std::move(r.error()));

  // 3. The sheets in tab order: the i-th relationship is the i-th sheet's.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const SheetId id = sheets[i].first;
    const bool is_active = i == active_tab;
    if (wb.sheet_data(id).chart_sheet) {
      const std::string target = "chartsheets/sheet" + std::to_string(++chartsheets) + ".xml";
      if (auto r = add_part(pkg, "/xl/" + target, kChartsheetType, chartsheet_xml(is_active)); !r)
        return std::unexpected(std::move(r.error()));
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
    std::string bytes = sheet_xml(wb, id, is_active, SheetSaveState{strings, dxfs, dynamic_arrays}, ids);
    auto name = add_part(pkg, "/xl/" + target, kWorksheetType, std::move(bytes));
    if (!name) return std::unexpected(std::move(name.error()));
    book_rels.add_with_mode(rel_type("worksheet"), target, TargetMode::Internal);
    if (!sheet_rels.empty()) pkg.set_relationships(*name, std::move(sheet_rels));
  }

  // 4-6. Theme and styles.
  std::string theme = context.theme_bytes ? *context.theme_bytes : fmt_ooxml::theme::office_theme_xml(false);
  if (auto r = add_part(pkg, fmt_ooxml::theme::kThemePart, fmt_ooxml::theme::kThemeType, std::move(theme)); !r)
    return std::unexpected(std::move(r.error()));
  if (auto r = add_part(pkg, "/xl/styles.xml", kStylesType,
                        styles::write_styles_with_dxfs(wb.styles, default_font, dxfs));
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
  if (dynamic_arrays) {
    if (auto r = add_part(pkg, dynarray::kMetadataPart, kMetadataType, dynarray::metadata_xml()); !r)
      return std::unexpected(std::move(r.error()));
    book_rels.add_with_mode(rel_type("sheetMetadata"), "metadata.xml", TargetMode::Internal);
  }

  // 9-13. Persons, pivot and slicer caches join here; then the workbook's
  // relationships.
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
