// The load driver: a package's bytes into a new workbook, its warnings and
// the context kept for the next save. The steps run in a fixed order so that
// each finds what it needs: styles and shared strings before any sheet,
// sheets registered and names defined before any cell is read, all cells in
// one batch of the engine, and visibility, protection, calculation settings
// and the active sheet last. What no step reads is reported as dropped.
#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "codec/xml.h"
#include "condfmt/condfmt.h"
#include "engine_formula/value/text.h"
#include "fmt_ooxml/theme.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/chartsheet.h"
#include "model_sheet/chart/stacking.h"
#include "model_sheet/picture/picture.h"
#include "fmt_xlsx/col_width.h"
#include "fmt_xlsx/comments.h"
#include "drawing/sheet_kept.h"
#include "fmt_xlsx/drawing.h"
#include "fmt_xlsx/pivot.h"
#include "fmt_xlsx/read.h"
#include "fmt_xlsx/rich_values.h"
#include "fmt_xlsx/shared_strings.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/styles.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/write.h"
#include "fmt_xlsx/xml.h"
#include "sparkline/sparkline.h"

namespace fmt_xlsx::read {

namespace {

// Appends a sheet's kept entries to the workbook's, kept sorted by sheet,
// row and column.
template <class T>
void merge_by_cell(std::vector<T>& kept, std::vector<T>& more) {
  if (more.empty()) return;
  kept.insert(kept.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  std::stable_sort(kept.begin(), kept.end(),
                   [](const T& a, const T& b) { return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col); });
}

using fmt_ooxml::Package;
using fmt_ooxml::PartName;

constexpr std::string_view kStylesRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kSheetMetadataRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sheetMetadata";
constexpr std::string_view kWorksheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr std::string_view kChartsheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet";
constexpr std::string_view kWorksheetType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr std::string_view kOfficeRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kDrawingRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing";

Error model_error(model_sheet::Error e) {
  return Error(Error::Model{std::move(e)});
}
Error missing(std::string what) {
  return Error(Error::Missing{std::move(what)});
}

// A sheet as registered: its id, name and part.
struct LoadedSheet {
  SheetId id;
  std::string name;
  PartName part;
};

struct LinkGroup {
  SheetId id;
  std::string name;
  PartName part;
  std::vector<RawLink> links;
};

// The theme reader's package error in the workbook layer's terms.
Error theme_error(fmt_ooxml::error::Error e) {
  if (auto* x = std::get_if<fmt_ooxml::error::Xml>(&e))
    return Error::Xml{std::move(x->part), std::move(x->message)};
  if (auto* m = std::get_if<fmt_ooxml::error::Malformed>(&e))
    return Error::Malformed{std::move(m->part), std::move(m->detail)};
  return Error::Package{std::move(e)};
}

// The signature every OLE compound file starts with.
bool is_compound_file(std::string_view bytes) {
  constexpr std::string_view kMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  return bytes.starts_with(kMagic);
}

// Whether the compound file names the stream of an encrypted package: the
// directory stores stream names in UTF-16LE.
bool holds_encrypted_package(std::string_view bytes) {
  std::string name;
  for (const char c : std::string_view("EncryptedPackage")) {
    name += c;
    name += '\0';
  }
  return bytes.find(name) != std::string_view::npos;
}

class Loader {
 public:
  explicit Loader(Package pkg) : pkg_(std::move(pkg)) {}

  std::expected<Loaded, Error> run() {
    for (const fmt_ooxml::package::Skipped& s : pkg_.skipped())
      warnings_.push(warn::Note("xlsx.package.partUnreadable").with("part", s.part).with("reason", s.reason));
    const auto book = pkg_.main_document_part();
    if (!book) return std::unexpected(missing("officeDocument relationship (xl/workbook.xml)"));
    const auto* book_part = pkg_.part(*book);
    if (!book_part) return std::unexpected(missing(book->str()));
    auto info = read_book_info(book_part->data, book->str());
    if (!info) return std::unexpected(std::move(info.error()));
    if (info->date1904) return std::unexpected(Error(Error::Unsupported{"date1904"}));

    start_first_sheet(*book, *info);
    consume(*book);
    consume_text("/docProps/core.xml");
    consume_text("/docProps/app.xml");

    if (auto s = read_theme(*book); !s) return std::unexpected(std::move(s.error()));
    if (auto s = read_styles(*book); !s) return std::unexpected(std::move(s.error()));
    if (auto meta = pkg_.related_part(*book, kSheetMetadataRel)) {
      consume(*meta);
      read_rich_errors(*book, *meta);
      read_cell_pictures(*book, *meta);
    }
    if (auto s = read_shared_strings(*book); !s) return std::unexpected(std::move(s.error()));

    if (auto s = register_sheets(*book, *info); !s) return std::unexpected(std::move(s.error()));
    if (worksheets_.empty() && chartsheets_.empty())
      return std::unexpected(Error(Error::Malformed{book->str(), "no worksheets"}));

    const auto sheet_index = index_sheets(*info);
    const auto slicer_names = slicer::cache_names(pkg_, *book, info->slicer_caches);
    std::vector<RawName> names;
    names.reserve(info->names.size());
    for (RawName& n : info->names) {
      if (!n.local_sheet) {
        std::string lower = n.name;
        for (char& c : lower) {
          if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        if (slicer_names.contains(lower)) continue;
      }
      names.push_back(std::move(n));
    }
    // The other workbooks' cached cells first: names and formulas into
    // them read those.
    keep_external_links(*book, *info);
    load_names(wb_, std::move(names), sheet_index, warnings_, &ctx_.external_names);

    // Tables before any cell: cell formulas take their structured
    // references to the display form of the table that holds them.
    {
      std::vector<tables::SheetRef> refs;
      refs.reserve(worksheets_.size());
      for (const LoadedSheet& s : worksheets_)
        refs.push_back(tables::SheetRef{s.name, s.id, s.part});
      auto notes = tables::load(pkg_, wb_, refs, consumed_, dxfs_);
      if (!notes) return std::unexpected(std::move(notes.error()));
      for (warn::Note& n : *notes) warnings_.push(std::move(n));
      for (const model_sheet::TableHit& hit : wb_.all_tables())
        table_names_.insert(engine_formula::value::ascii_lower(hit.table->name));
    }

    wb_.begin_batch();
    for (const LoadedSheet& sheet : worksheets_) {
      if (auto s = read_worksheet(sheet); !s) {
        (void)wb_.end_batch();
        return std::unexpected(std::move(s.error()));
      }
    }
    cycle_ = wb_.end_batch().cycle;

    // Drawings once every sheet holds its cells (their charts drop the
    // caches the cells can give again): the worksheets', then the chart
    // sheets'.
    if (auto s = read_drawings(); !s) return std::unexpected(std::move(s.error()));
    place_cell_pictures();

    for (LinkGroup& g : link_groups_) {
      for (warn::Note& n : load_links(pkg_, wb_, g.id, g.part, std::move(g.links)))
        warnings_.push(std::move(n).with("sheet", g.name));
    }

    // Comment authors first, then each sheet's threads, notes and boxes.
    auto persons = comments::load_persons(pkg_, *book, consumed_);
    if (!persons) return std::unexpected(std::move(persons.error()));
    wb_.set_persons(*persons);
    for (const LoadedSheet& sheet : worksheets_) {
      if (kept_legacy_.contains(sheet.id.id)) continue;
      const auto rid = legacy_rids_.find(sheet.id.id);
      auto notes = comments::load(
          pkg_, wb_, sheet.id, sheet.part, *persons,
          rid == legacy_rids_.end() ? std::nullopt : std::optional<std::string>(rid->second),
          consumed_);
      if (!notes) return std::unexpected(std::move(notes.error()));
      for (warn::Note& n : *notes) warnings_.push(std::move(n).with("sheet", sheet.name));
      // The notes' drawing is written anew: its other objects (form
      // controls) are kept to go with it.
      const auto* vml = rid == legacy_rids_.end() ? nullptr : legacy_drawing(sheet.part, rid->second);
      if (auto shapes = vml ? drawing::vml_objects(vml->data) : std::nullopt) {
        ctx_.kept_vml_shapes.emplace_back(sheet.id, std::move(*shapes));
        warnings_.push(warn::Note("xlsx.sheet.formControls").with("sheet", sheet.name));
      }
    }

    // Pivot caches and tables once every sheet holds its cells, only when
    // the workbook part lists a cache; the workbook is computed again after
    // them (a refresh on load writes cells that formulas read).
    if (!info->pivot_caches.empty()) {
      std::vector<tables::SheetRef> refs;
      refs.reserve(worksheets_.size());
      for (const LoadedSheet& s : worksheets_)
        refs.push_back(tables::SheetRef{s.name, s.id, s.part});
      auto notes = pivot::load(pkg_, *book, wb_, info->pivot_caches, refs, num_fmts_, consumed_);
      if (!notes) return std::unexpected(std::move(notes.error()));
      for (warn::Note& n : *notes) warnings_.push(std::move(n));
      cycle_ = wb_.recalc_all().cycle;
      wb_.sync_pivot_charts();
    }
    // Pivot charts follow their tables once those exist.
    for (const PivotCharts& p : pivot_charts_) {
      for (warn::Note& n : drawing::bind_pivot_charts(wb_, p.sheet.id, p.sources))
        warnings_.push(std::move(n).with("sheet", p.sheet.name));
    }

    // Slicer caches and slicers last: their sources are tables and pivot
    // tables, their places the drawings' slicer frames.
    if (!info->slicer_caches.empty()) {
      std::vector<tables::SheetRef> refs;
      refs.reserve(worksheets_.size());
      for (const LoadedSheet& s : worksheets_)
        refs.push_back(tables::SheetRef{s.name, s.id, s.part});
      for (warn::Note& n :
           slicer::load(pkg_, *book, wb_, info->slicer_caches, refs, slicer_frames_, consumed_))
        warnings_.push(std::move(n));
    }

    // Hidden in document order: the model refuses to hide the last visible
    // sheet, which then stays shown.
    for (const auto& [id, hidden, very_hidden] : visibility_) {
      if (!hidden) continue;
      if (!wb_.set_sheet_visibility(id, true, very_hidden))
        warnings_.push(warn::Note("xlsx.sheet.allHidden")
                           .with("sheet", wb_.engine.sheet_name(id).value_or("")));
    }
    wb_.set_workbook_protection(info->protection);
    (void)wb_.set_calc_settings(info->calc);
    // The file does not say why a row under a filter is hidden, so every
    // such row was marked filtered; those the filter would show were hidden
    // by the user.
    for (const LoadedSheet& sheet : worksheets_) {
      if (auto settled = wb_.settle_filtered_rows(sheet.id); !settled)
        return std::unexpected(model_error(std::move(settled.error())));
    }
    if (const auto it = sheet_index.find(info->active_tab); it != sheet_index.end())
      wb_.active = it->second;
    // Last, once nothing of the load computes the workbook again: a formula
    // that calls a function the program does not have shows the result the
    // file stored, until its formula or a precedent changes.
    if (!held_results_.empty()) {
      if (auto held = wb_.engine.hold_results(std::move(held_results_)); held.cycle) cycle_ = std::move(held.cycle);
    }

    // Entities a part's document type declares are never expanded (a file
    // cannot make its text grow so): the part that declares them is named.
    for (const auto& [name, part] : pkg_.parts()) {
      if (!pkg_.is_packed(name) && fmt_xlsx::xml::declares_entities(part.data))
        warnings_.push(warn::Note("xlsx.xml.entitiesIgnored").with("part", name.str()));
    }
    for (const auto& [name, part] : pkg_.parts()) {
      if (consumed_.contains(name)) continue;
      warnings_.push(warn::Note("xlsx.package.partDropped")
                         .with("part", name.str())
                         .with("contentType", part.content_type));
    }

    auto finished = std::move(warnings_).finish();
    return Loaded{std::move(wb_), std::move(finished.warnings), std::move(finished.texts),
                  std::move(ctx_), std::move(cycle_)};
  }

 private:
  void consume(const PartName& name) { consumed_.insert(name); }

  // The links to other workbooks, kept as read for the save, their cached
  // cells read as the engine's sheets of those workbooks. A link whose part
  // is missing is left out of the save (the "[n]" of the references that
  // follow it then name another link, as they do in the file).
  void keep_external_links(const PartName& book, const BookInfo& info) {
    const fmt_ooxml::Relationships* rels = pkg_.relationships(book);
    // A bound on the other workbooks' sheets a hostile file can make the
    // engine hold; real links name a few hundred at the most.
    std::size_t external_sheets_left = 10'000;
    for (std::size_t i = 0; i < info.external_links.size(); ++i) {
      const std::string& rid = info.external_links[i];
      const fmt_ooxml::Relationship* rel = rels ? rels->get(rid) : nullptr;
      if (!rel || rel->external) continue;
      auto name = book.resolve(rel->target);
      const auto* part = name ? pkg_.part(*name) : nullptr;
      if (!part) continue;
      consume(*name);
      load_external_book(wb_, i + 1, part->data, name->str(), strings_, external_sheets_left);
      KeptLink link{part->content_type, part->data, {}};
      if (const fmt_ooxml::Relationships* own = pkg_.relationships(*name)) link.relationships = own->list();
      ctx_.external_links.push_back(std::move(link));
    }
  }
  void consume_text(std::string_view text) {
    if (auto n = PartName::make(text)) consume(*n);
  }

  std::expected<void, Error> read_theme(const PartName& book) {
    const auto name = pkg_.related_part(book, fmt_ooxml::theme::kThemeRel);
    if (!name) return {};
    const auto* part = pkg_.part(*name);
    if (!part) return {};  // a dangling theme relationship is passed over
    auto scheme = fmt_ooxml::theme::parse_color_scheme(part->data, name->str());
    if (!scheme) return std::unexpected(theme_error(std::move(scheme.error())));
    ctx_.color_scheme = std::move(*scheme);
    // A theme with relationships of its own (picture fills) points at parts
    // a save does not carry over: only its colours are kept then.
    if (fmt_ooxml::theme::keep_loaded_theme(pkg_, *name)) ctx_.theme_bytes = part->data;
    consume(*name);
    return {};
  }

  std::expected<void, Error> read_styles(const PartName& book) {
    const auto name = pkg_.related_part(book, kStylesRel);
    if (!name) return {};
    const auto* part = pkg_.part(*name);
    if (!part) return std::unexpected(missing(name->str()));
    auto parsed = styles::parse_styles(part->data, name->str(),
                                       [this](warn::Note n) { warnings_.push(std::move(n)); });
    if (!parsed) return std::unexpected(std::move(parsed.error()));
    style_ids_.reserve(parsed->styles.size());
    for (const auto& style : parsed->styles) style_ids_.push_back(wb_.intern_style(style));
    // Table styles copy the formats they name: read before those move.
    auto table_styles =
        styles::read_table_styles(*parsed, [this](warn::Note n) { warnings_.push(std::move(n)); });
    dxfs_ = std::move(parsed->dxfs);
    num_fmts_ = parsed->num_fmts;
    if (!table_styles.is_default()) {
      if (auto r = wb_.set_table_styles(std::move(table_styles)); !r)
        warnings_.push(
            warn::Note("xlsx.styles.tableStylesDropped").with("error", r.error().to_string()));
    }
    ctx_.default_font = std::move(parsed->default_font);
    consume(*name);
    return {};
  }

  // The cell errors kept as rich values ("#CALC!" is "#VALUE!" with a
  // "vm"). The two rich-value parts count as read only when every value in
  // them is such an error; anything else in them stays reported as dropped.
  void read_rich_errors(const PartName& book, const PartName& meta) {
    const auto values_name = pkg_.related_part(book, rich::kRichValuesRel);
    const auto shapes_name = pkg_.related_part(book, rich::kStructuresRel);
    const auto* meta_part = pkg_.part(meta);
    if (!values_name || !shapes_name || !meta_part) return;
    const auto* values = pkg_.part(*values_name);
    const auto* shapes = pkg_.part(*shapes_name);
    if (!values || !shapes) return;
    value_errors_ = rich::value_errors(meta_part->data, values->data, shapes->data);
    if (value_errors_.empty()) return;
    if (rich::only_errors(values->data, shapes->data)) {
      consume(*values_name);
      consume(*shapes_name);
    }
  }

  // Pictures in cells: the value metadata names a rich value of the
  // "_localImage" structure, which names an image through the rich-value
  // relationships part. Every rich-value part is then kept as read with the
  // images it reaches, and each "vm" that leads to an image gets it.
  void read_cell_pictures(const PartName& book, const PartName& meta) {
    const auto rels_name = pkg_.related_part(book, rich::kRichValueRelRel);
    const auto values_name = pkg_.related_part(book, rich::kRichValuesRel);
    const auto shapes_name = pkg_.related_part(book, rich::kStructuresRel);
    if (!rels_name || !values_name || !shapes_name) return;
    const auto* meta_part = pkg_.part(meta);
    const auto* rels_part = pkg_.part(*rels_name);
    const auto* values = pkg_.part(*values_name);
    const auto* shapes = pkg_.part(*shapes_name);
    if (!meta_part || !rels_part || !values || !shapes) return;
    const auto blocks = rich::value_blocks(meta_part->data);
    const auto images = rich::local_images(values->data, shapes->data);
    const auto rel_ids = rich::rich_value_rels(rels_part->data);
    const fmt_ooxml::Relationships* image_rels = pkg_.relationships(*rels_name);
    std::map<PartName, core_model::Media> media;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      if (!blocks[k] || *blocks[k] >= images.size() || !images[*blocks[k]]) continue;
      const std::uint32_t image = *images[*blocks[k]];
      if (image >= rel_ids.size() || !image_rels) continue;
      const fmt_ooxml::Relationship* rel = image_rels->get(rel_ids[image]);
      if (!rel || rel->external) continue;
      auto target = rels_name->resolve(rel->target);
      if (!target) continue;
      const auto* part = pkg_.part(*target);
      if (!part || !model_sheet::picture::is_picture_type(part->content_type)) continue;
      auto [at, added] = media.try_emplace(*target);
      if (added) {
        at->second.content_type = part->content_type;
        at->second.data = std::make_shared<const std::vector<std::uint8_t>>(part->data.begin(), part->data.end());
      }
      cell_images_.emplace(static_cast<std::uint32_t>(k + 1), at->second);
    }
    if (cell_images_.empty()) return;
    KeptRichData kept;
    for (const auto& b : blocks) kept.value_blocks.push_back(b.value_or(0));
    kept.values = rich::element_count(values->data, "rvData", "rv");
    kept.structures = rich::element_count(shapes->data, "rvStructures", "s");
    for (const std::string_view type :
         {rich::kRichValueRelRel, rich::kRichValuesRel, rich::kStructuresRel, rich::kRichValueTypesRel}) {
      const auto name = pkg_.related_part(book, type);
      if (!name || !drawing::keep_part(pkg_, *name, ctx_.kept_parts, consumed_)) continue;
      kept.relationships.push_back(fmt_ooxml::Relationship{"", std::string(type), name->str(), false});
    }
    ctx_.rich_data = std::move(kept);
  }

  std::expected<void, Error> read_shared_strings(const PartName& book) {
    const auto name = pkg_.related_part(book, write::kSharedStringsRel);
    if (!name) return {};
    const auto* part = pkg_.part(*name);
    if (!part) return std::unexpected(missing(name->str()));
    auto list = parse_sst(part->data, name->str());
    if (!list) return std::unexpected(std::move(list.error()));
    strings_ = std::move(*list);
    consume(*name);
    return {};
  }

  std::expected<void, Error> register_sheets(const PartName& book, const BookInfo& info) {
    const fmt_ooxml::Relationships* rels = pkg_.relationships(book);
    bool first = true;
    std::optional<SheetId> last;  // the sheet registered last, for a macro sheet after it
    for (const SheetEntry& entry : info.sheets) {
      const fmt_ooxml::Relationship* rel = rels ? rels->get(entry.rid) : nullptr;
      if (!rel || rel->external) {
        warnings_.push(warn::Note("xlsx.sheet.noPart").with("sheet", entry.name));
        continue;
      }
      const bool worksheet = rel->rel_type == kWorksheetRel;
      if (is_macro_sheet(rel->rel_type)) {
        keep_macro_sheet(book, entry, *rel, last);
        continue;
      }
      if (!worksheet && rel->rel_type != kChartsheetRel) {
        const std::size_t slash = rel->rel_type.rfind('/');
        const std::string_view kind = slash == std::string::npos
                                          ? std::string_view(rel->rel_type)
                                          : std::string_view(rel->rel_type).substr(slash + 1);
        warnings_.push(
            warn::Note("xlsx.sheet.notWorksheet").with("sheet", entry.name).with("relType", kind));
        continue;
      }
      auto part = book.resolve(rel->target);
      if (!part) return std::unexpected(Error(Error::Package{std::move(part.error())}));
      SheetId id{0};
      if (first) {
        id = wb_.sheets().front().first;
        if (auto r = wb_.rename_sheet(id, entry.name); !r)
          return std::unexpected(model_error(std::move(r.error())));
        first = false;
      } else {
        auto added = wb_.add_sheet(entry.name);
        if (!added) return std::unexpected(model_error(std::move(added.error())));
        id = added->sheet;
      }
      consume(*part);
      if (worksheet) {
        worksheets_.push_back(LoadedSheet{id, entry.name, *part});
      } else {
        auto data = wb_.sheet_data_mut(id);
        if (!data) return std::unexpected(model_error(std::move(data.error())));
        (*data)->chart_sheet = true;
        chartsheets_.push_back(LoadedSheet{id, entry.name, *part});
      }
      visibility_.push_back({id, entry.hidden, entry.very_hidden});
      last = id;
    }
    // Names other programs refuse stay in the program; a save writes valid
    // ones in their place.
    warnings_.extend(write::sheet_name_notes(wb_.sheets()));
    return {};
  }

  // An old macro sheet ("xlMacrosheet", "xlIntlMacrosheet" or a plain
  // "macrosheet" relationship): kept as read in its place in the list.
  static bool is_macro_sheet(std::string_view rel_type) {
    const std::size_t slash = rel_type.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? rel_type : rel_type.substr(slash + 1);
    return last == "macrosheet" || last == "xlMacrosheet" || last == "xlIntlMacrosheet";
  }

  void keep_macro_sheet(const PartName& book, const SheetEntry& entry, const fmt_ooxml::Relationship& rel,
                        std::optional<SheetId> after) {
    auto part = book.resolve(rel.target);
    if (!part || !drawing::keep_part(pkg_, *part, ctx_.kept_parts, consumed_)) {
      warnings_.push(warn::Note("xlsx.sheet.noPart").with("sheet", entry.name));
      return;
    }
    ctx_.macro_sheets.push_back(
        KeptMacroSheet{after, entry.name, entry.hidden, entry.very_hidden, rel.rel_type, part->str()});
    warnings_.push(warn::Note("xlsx.sheet.macroSheet").with("sheet", entry.name));
  }

  // Position of each "sheet" element to the sheet loaded under its name,
  // worksheets before chart sheets.
  std::unordered_map<std::uint32_t, SheetId> index_sheets(const BookInfo& info) const {
    std::unordered_map<std::string_view, SheetId> by_name;
    for (const LoadedSheet& s : worksheets_) by_name.emplace(s.name, s.id);
    for (const LoadedSheet& s : chartsheets_) by_name.emplace(s.name, s.id);
    std::unordered_map<std::uint32_t, SheetId> out;
    for (std::size_t i = 0; i < info.sheets.size(); ++i) {
      if (const auto it = by_name.find(info.sheets[i].name); it != by_name.end())
        out.emplace(static_cast<std::uint32_t>(i), it->second);
    }
    return out;
  }

  // The part the sheet's legacy drawing relationship names; null for none.
  const fmt_ooxml::package::Part* legacy_drawing(const PartName& sheet, const std::string& rid) const {
    const fmt_ooxml::Relationships* rels = pkg_.relationships(sheet);
    const fmt_ooxml::Relationship* rel = rels ? rels->get(rid) : nullptr;
    if (!rel || rel->external) return nullptr;
    const auto target = sheet.resolve(rel->target);
    return target ? pkg_.part(*target) : nullptr;
  }

  // Whether the sheet's legacy drawing is one to keep as read: the sheet
  // has no notes, and the drawing holds objects other than notes.
  bool keeps_legacy_drawing(const PartName& sheet, const std::string& rid) const {
    const fmt_ooxml::Relationships* rels = pkg_.relationships(sheet);
    if (!rels || rels->first_by_type(std::string(kOfficeRelNs) + "/comments")) return false;
    const auto* part = legacy_drawing(sheet, rid);
    if (!part) return false;
    const std::string_view vml = part->data;
    for (std::size_t at = vml.find("ObjectType="); at != std::string_view::npos; at = vml.find("ObjectType=", at + 1)) {
      const std::string_view rest = vml.substr(at + 11);
      if (!rest.starts_with("\"Note") && !rest.starts_with("'Note")) return true;
    }
    return false;
  }

  std::expected<void, Error> read_worksheet(const LoadedSheet& sheet) {
    const auto* part = pkg_.part(sheet.part);
    if (!part) return std::unexpected(missing(sheet.part.str()));
    // A worksheet left packed is inflated now and its bytes dropped once it
    // is read, so the load holds one sheet's text at a time.
    std::string unpacked;
    std::string_view text = part->data;
    if (pkg_.is_packed(sheet.part)) {
      auto bytes = take_first_sheet(sheet.part);
      if (!bytes) return std::unexpected(Error(Error::Package{std::move(bytes.error())}));
      unpacked = std::move(*bytes);
      text = unpacked;
    }
    SheetFilter filter(dxfs_);
    SheetLoader loader{wb_, sheet.id, sheet.name, style_ids_, dxfs_, strings_, warnings_, &filter};
    const tables::TableIndex table_index(wb_.tables(sheet.id).get());
    if (!table_names_.empty()) {
      loader.table_index = &table_index;
      loader.table_names = &table_names_;
    }
    if (!value_errors_.empty()) loader.value_errors = &value_errors_;
    if (!cell_images_.empty()) loader.cell_images = &cell_images_;
    loader.digit_width = col_width::digit_width(ctx_.default_font.value_or(styles::builtin_default_font()));
    if (auto s = loader.load(text, sheet.part.str()); !s)
      return std::unexpected(std::move(s.error()));
    std::string().swap(unpacked);
    held_results_.insert(held_results_.end(), std::make_move_iterator(loader.held_results.begin()),
                         std::make_move_iterator(loader.held_results.end()));
    merge_by_cell(ctx_.kept_formulas, loader.kept_formulas);
    merge_by_cell(ctx_.kept_results, loader.kept_results);
    // Rules and validations: each element built as a tree on its own and
    // its text dropped at once, the sheet's lists stored once at the end.
    // The extension lists are kept for the sparkline reader, which runs
    // after the rules.
    fmt_xlsx::condfmt::Loader rules(wb_, sheet.id, dxfs_);
    std::vector<fmt_ooxml::xml::El> ext_lists;
    for (RawSubtree& sub : loader.ext_subtrees) {
      if (sub.name != "conditionalFormatting" && sub.name != "dataValidations" &&
          sub.name != "extLst")
        continue;
      auto tree = fmt_ooxml::xml::parse(*sub.bytes, sheet.part.str());
      if (!tree) {
        sub.bytes.reset();
        loader.warn(warn::Note(sub.name == "dataValidations" ? "xlsx.validation.dropped"
                                                             : "xlsx.cf.ruleDropped")
                        .with("error", tree.error().text()));
        continue;
      }
      rules.add(*tree, sub.name == "extLst" ? std::string_view(*sub.bytes) : std::string_view());
      sub.bytes.reset();
      if (sub.name == "extLst") ext_lists.push_back(std::move(*tree));
    }
    for (warn::Note& note : std::move(rules).finish()) loader.warn(std::move(note));
    {
      KeptExtensions kept{sheet.id, rules.take_kept_formats(), rules.take_kept_validations()};
      if (!kept.formats.empty() || !kept.validations.empty()) ctx_.kept_extensions.push_back(std::move(kept));
    }
    for (warn::Note& note : fmt_xlsx::sparkline::load(wb_, sheet.id, ext_lists))
      loader.warn(std::move(note));
    if (loader.legacy_drawing_rid) {
      if (keeps_legacy_drawing(sheet.part, *loader.legacy_drawing_rid)) {
        // Its form controls (or OLE shapes) are kept with the drawing as read.
        std::string element = "<legacyDrawing xmlns:r=\"" + std::string(kOfficeRelNs) + "\" r:id=\"";
        fmt_ooxml::xml::append_attr_value(element, *loader.legacy_drawing_rid);
        element += "\"/>";
        loader.kept_elements.insert(loader.kept_elements.begin(),
                                    RawSubtree{"legacyDrawing", std::make_shared<const std::string>(std::move(element))});
        kept_legacy_.insert(sheet.id.id);
      } else {
        legacy_rids_.emplace(sheet.id.id, *loader.legacy_drawing_rid);
      }
    }
    if (!loader.cell_pictures.empty()) cell_pictures_.emplace_back(sheet, std::move(loader.cell_pictures));
    if (!loader.kept_elements.empty())
      drawing::take_sheet_elements(pkg_, sheet.part, sheet.id, loader.kept_elements, loader.root_tag.value_or(""), ctx_,
                                   consumed_, [&](warn::Note n) { loader.warn(std::move(n)); });
    if (!loader.links.empty())
      link_groups_.push_back(LinkGroup{sheet.id, sheet.name, sheet.part, std::move(loader.links)});
    if (loader.drawing_rid) {
      const fmt_ooxml::Relationships* rels = pkg_.relationships(sheet.part);
      const fmt_ooxml::Relationship* rel = rels ? rels->get(*loader.drawing_rid) : nullptr;
      if (!rel || rel->external || rel->rel_type != kDrawingRel) {
        loader.warn(warn::Note("xlsx.drawing.relMissing").with("rid", *loader.drawing_rid));
      } else if (auto target = sheet.part.resolve(rel->target); !target) {
        return std::unexpected(Error(Error::Package{std::move(target.error())}));
      } else {
        drawings_.push_back(SheetDrawing{sheet, std::move(*target)});
      }
    }
    return {};
  }

  // The first worksheet is inflated on a second thread while the
  // workbook's own parts (theme, styles, shared strings, names, tables) are
  // read: its cells are the first thing the load needs after them, and in
  // most files it is the largest part. It is the sheet register_sheets
  // takes first; only one sheet's text is held at a time, as before.
  void start_first_sheet(const PartName& book, const BookInfo& info) {
    if (std::thread::hardware_concurrency() < 2) return;
    const fmt_ooxml::Relationships* rels = pkg_.relationships(book);
    for (const SheetEntry& entry : info.sheets) {
      const fmt_ooxml::Relationship* rel = rels ? rels->get(entry.rid) : nullptr;
      if (!rel || rel->external || rel->rel_type != kWorksheetRel) continue;
      auto part = book.resolve(rel->target);
      if (!part || !pkg_.is_packed(*part)) return;
      auto early = std::make_unique<EarlySheet>(std::move(*part));
      try {
        // The package is only read, and no other part is inflated, until
        // the sheet's turn.
        early->thread = std::thread([this, e = early.get()] { e->bytes = pkg_.unpack(e->part); });
      } catch (const std::system_error&) {
        return;  // no thread to be had: inflated at its turn
      }
      early_ = std::move(early);
      return;
    }
  }

  std::expected<std::string, fmt_ooxml::error::Error> take_first_sheet(const PartName& part) {
    if (!early_ || early_->part != part) return pkg_.unpack(part);
    early_->thread.join();
    auto bytes = std::move(early_->bytes);
    early_.reset();
    return bytes;
  }

  std::expected<void, Error> read_drawing(const LoadedSheet& sheet, const PartName& part) {
    std::vector<drawing::PivotSource> sources;
    auto notes = drawing::load(pkg_, wb_, sheet.id, part, consumed_, slicer_frames_[sheet.id],
                               sources, drawing_state_);
    if (!notes) return std::unexpected(std::move(notes.error()));
    for (warn::Note& n : *notes) warnings_.push(std::move(n).with("sheet", sheet.name));
    if (!sources.empty()) pivot_charts_.push_back(PivotCharts{sheet, std::move(sources)});
    return {};
  }

  std::expected<void, Error> read_drawings() {
    for (const SheetDrawing& d : drawings_) {
      if (auto s = read_drawing(d.sheet, d.part); !s) return std::unexpected(std::move(s.error()));
    }
    for (const LoadedSheet& sheet : chartsheets_) {
      auto part = chartsheet::drawing_of(pkg_, sheet.part);
      if (!part) return std::unexpected(std::move(part.error()));
      read_chartsheet_kept(sheet);
      if (!*part) {
        warnings_.push(warn::Note("xlsx.chartSheet.noChart").with("sheet", sheet.name));
        continue;
      }
      if (auto s = read_drawing(sheet, **part); !s) return std::unexpected(std::move(s.error()));
    }
    return {};
  }

  // Each picture in a cell goes over its cell, on top of the sheet's
  // drawing; the cell keeps the value the file stored.
  void place_cell_pictures() {
    using model_sheet::Picture;
    using model_sheet::chart::ChartAnchor;
    using model_sheet::chart::CellOffset;
    for (auto& [sheet, cells] : cell_pictures_) {
      std::vector<Picture> list = wb_.pictures(sheet.id);
      const std::size_t before = list.size();
      std::uint32_t z = model_sheet::chart::top_z_index(wb_.sheet_data(sheet.id));
      for (const SheetLoader::CellPicture& c : cells) {
        const auto image = cell_images_.find(c.vm);
        if (image == cell_images_.end()) continue;
        Picture p;
        const std::uint32_t row1 = std::min(c.row + 1, engine_formula::LAST_ROW);
        const std::uint32_t col1 = std::min(c.col + 1, engine_formula::LAST_COL);
        if (row1 == c.row || col1 == c.col) continue;  // the last line has no edge below it to stretch to
        p.anchor = ChartAnchor{ChartAnchor::TwoCell{CellOffset{c.col, c.row, 0, 0}, CellOffset{col1, row1, 0, 0}}};
        p.media = image->second;
        p.cell_value = c.vm;
        p.z_index = z++;
        list.push_back(std::move(p));
      }
      if (list.size() == before) continue;
      if (auto r = wb_.set_pictures(sheet.id, std::move(list)); !r) {
        warnings_.push(warn::Note("xlsx.sheet.cellPicturesDropped").with("sheet", sheet.name).with("error", r.error().to_string()));
        continue;
      }
      warnings_.push(warn::Note("xlsx.sheet.cellPictures").with("sheet", sheet.name));
    }
  }

  // A chart sheet's header and footer pictures and background, kept as a
  // worksheet's are.
  void read_chartsheet_kept(const LoadedSheet& sheet) {
    const auto* part = pkg_.part(sheet.part);
    if (!part) return;
    const chartsheet::KeptElements kept = chartsheet::kept_elements(part->data);
    if (kept.elements.empty()) return;
    drawing::take_sheet_elements(pkg_, sheet.part, sheet.id, kept.elements, kept.root_tag, ctx_, consumed_,
                                 [&](warn::Note n) { warnings_.push(std::move(n).with("sheet", sheet.name)); });
  }

  Package pkg_;
  // Every loaded table's name, lower-cased (A-Z).
  std::unordered_set<std::string> table_names_;
  Workbook wb_;
  warn::Warnings warnings_;
  XlsxContext ctx_;
  // The stored results of formulas the program cannot compute, every
  // sheet's, given to the engine once the workbook is complete.
  std::vector<std::pair<engine_formula::CellCoord, engine_formula::Value>> held_results_;
  // The circular chain the last calculation of the load met.
  std::optional<std::vector<engine_formula::CellCoord>> cycle_;
  std::set<PartName> consumed_;
  // Sheets whose legacy drawing holds no notes but other objects (form
  // controls), kept as read.
  std::unordered_set<std::uint32_t> kept_legacy_;
  // The slicer frames each worksheet's drawing holds, by sheet.
  slicer::SlicerFrames slicer_frames_;
  // The legacyDrawing reference of each worksheet that has one.
  std::map<std::uint32_t, std::string> legacy_rids_;
  std::vector<StyleId> style_ids_;
  std::vector<model_sheet::DxfStyle> dxfs_;
  // The styles part's custom number formats by id, for pivot fields.
  std::map<std::uint32_t, std::string> num_fmts_;
  std::vector<std::string> strings_;
  std::unordered_map<std::uint32_t, engine_formula::ErrorKind> value_errors_;
  // The image behind each "vm" of a picture in a cell.
  std::unordered_map<std::uint32_t, core_model::Media> cell_images_;
  // Each worksheet's pictures in cells (row, column, "vm"), in sheet order.
  std::vector<std::pair<LoadedSheet, std::vector<SheetLoader::CellPicture>>> cell_pictures_;
  std::vector<LoadedSheet> worksheets_;
  std::vector<LoadedSheet> chartsheets_;
  struct Shown {
    SheetId id;
    bool hidden;
    bool very_hidden;
  };
  std::vector<Shown> visibility_;
  std::vector<LinkGroup> link_groups_;
  // The drawing of each worksheet that names one, in sheet order.
  struct SheetDrawing {
    LoadedSheet sheet;
    PartName part;
  };
  std::vector<SheetDrawing> drawings_;
  drawing::LoadState drawing_state_;
  // The pivot sources of each drawing that has any, in reading order.
  struct PivotCharts {
    LoadedSheet sheet;
    std::vector<drawing::PivotSource> sources;
  };
  std::vector<PivotCharts> pivot_charts_;
  struct EarlySheet {
    explicit EarlySheet(PartName p) : part(std::move(p)) {}
    EarlySheet(const EarlySheet&) = delete;
    EarlySheet& operator=(const EarlySheet&) = delete;
    PartName part;
    std::expected<std::string, fmt_ooxml::error::Error> bytes = std::string();
    std::thread thread;
    ~EarlySheet() {
      if (thread.joinable()) thread.join();
    }
  };
  // Last, so that it is gone (its thread joined) before the package.
  std::unique_ptr<EarlySheet> early_;
};

}  // namespace

std::expected<Loaded, Error> read_with_context(std::string_view bytes) {
  // An encrypted workbook is not a ZIP archive but an OLE compound file
  // around the encrypted package; say so instead of a ZIP error.
  if (is_compound_file(bytes)) {
    return std::unexpected(Error(Error::Unsupported{
        holds_encrypted_package(bytes)
            ? "encrypted or password-protected workbook: such files cannot be opened"
            : "OLE compound file (such as a legacy .xls workbook): only XLSX workbooks can be "
              "opened"}));
  }
  // Worksheets, the large parts, stay packed until their turn.
  static const std::vector<std::string_view> kPacked = {kWorksheetType};
  auto pkg = Package::open(bytes, {}, kPacked);
  if (!pkg) return std::unexpected(Error(Error::Package{std::move(pkg.error())}));
  return Loader(std::move(*pkg)).run();
}

}  // namespace fmt_xlsx::read
