// Table parts into the workbook's tables: each part read as a stream of
// events into at most one table, then per sheet the ids made unique across
// the workbook, the columns fitted to the range, and the list installed; a
// list the model refuses is installed table by table, keeping the ones it
// accepts.
#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "engine_formula/value/text.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/filter.h"
#include "fmt_xlsx/tables.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::tables {

namespace cx = codec::xml;
namespace ev = engine_formula::value;
using model_sheet::tables::Table;
using model_sheet::tables::TableColumn;
using model_sheet::tables::TotalsCell;
namespace tc = model_sheet::tables::totals_cell;

namespace {

constexpr std::string_view kTableRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
// The sheet's last column: a part may list more columns than a sheet holds.
constexpr std::size_t kMaxColumns = 16'384;

std::string_view filter_key(std::string_view key) {
  if (key == "xlsx.filter.unsupportedSort") return "xlsx.tableFilter.unsupportedSort";
  if (key == "xlsx.filter.noRange") return "xlsx.tableFilter.noRange";
  return "xlsx.tableFilter.unsupportedColumn";
}

// Names, labels and styles as the writer can give them back.
std::optional<std::string> attr(const cx::Event& tag, std::string_view name) {
  auto value = fmt_ooxml::xml::attr_local(tag, name);
  if (value) *value = xml::xml_chars(*value);
  return value;
}

}  // namespace

std::expected<ParsedTable, Error> parse_table(std::string_view bytes, std::string_view part,
                                              std::span<const model_sheet::DxfStyle> dxfs) {
  ParsedTable out;
  std::optional<Table> table;
  read::FilterReader filter(std::vector<model_sheet::DxfStyle>(dxfs.begin(), dxfs.end()));
  bool in_filter = false;
  enum class Capture : std::uint8_t { None, Calculated, Totals };
  Capture capture = Capture::None;
  std::string text;
  bool stopped = false;

  cx::Tokenizer tokens(bytes);
  while (!stopped) {
    auto ev = tokens.next();
    if (!ev) return std::unexpected(xml::xml_err(part)(ev.error()));
    const cx::Event& e = *ev;
    if (e.kind == cx::EventKind::Eof) {
      // The tokenizer lets a document end inside an element; a part cut
      // short is not well formed.
      if (tokens.depth() > 0)
        return std::unexpected(Error(Error::Xml{std::string(part), fmt::format("unexpected end of input: {} element(s) left open", tokens.depth())}));
      break;
    }
    switch (e.kind) {
      case cx::EventKind::Start:
      case cx::EventKind::Empty: {
        const bool empty = e.kind == cx::EventKind::Empty;
        const std::string_view name = xml::name_of(e);
        if (name == "extLst" && !empty && capture == Capture::None) {
          // Extensions hold elements of the same local names (x14:table)
          // that are no part of the table: passed over whole.
          if (auto sub = tokens.skip_element(); !sub) return std::unexpected(xml::xml_err(part)(sub.error()));
        } else if (name == "autoFilter") {
          filter.start(name, e, empty);
          in_filter = !empty;
        } else if (in_filter) {
          filter.start(name, e, empty);
        } else if (name == "table") {
          const auto ref = attr(e, "ref");
          const auto range = ref ? a1::parse_range(*ref) : std::nullopt;
          if (!range) {
            out.notes.push_back(warn::Note("xlsx.table.noRange").with("part", part));
            table.reset();
            stopped = true;
            break;
          }
          Table t;
          t.name = attr(e, "displayName").value_or(attr(e, "name").value_or(""));
          t.header_row = xml::attr_parse<std::uint32_t>(e, "headerRowCount") != std::optional<std::uint32_t>(0);
          t.totals_row = xml::attr_parse<std::uint32_t>(e, "totalsRowCount").value_or(0) != 0;
          t.id = xml::attr_parse<std::uint32_t>(e, "id").value_or(0);
          t.r0 = std::min(range->r0, range->r1);
          t.r1 = std::max(range->r0, range->r1);
          t.c0 = std::min(range->c0, range->c1);
          t.c1 = std::max(range->c0, range->c1);
          t.style.clear();
          t.look = {false, false, false, false};
          table = std::move(t);
        } else if (name == "tableColumn" && table) {
          if (table->columns.size() >= kMaxColumns) break;
          const std::string col_name = xml::decode_x_escapes(attr(e, "name").value_or(""));
          const std::uint32_t id = xml::attr_parse<std::uint32_t>(e, "id").value_or(
              static_cast<std::uint32_t>(table->columns.size() + 1));
          TableColumn col = TableColumn::make(id, col_name);
          if (auto label = attr(e, "totalsRowLabel")) col.totals = tc::Label{xml::decode_x_escapes(*label)};
          if (auto fn = attr(e, "totalsRowFunction")) {
            if (auto f = model_sheet::tables::totals::from_file_name(*fn)) {
              col.totals = tc::Function{*f};
            } else if (*fn == "custom") {
              col.totals = tc::Custom{""};
            }
          }
          table->columns.push_back(std::move(col));
        } else if (name == "tableStyleInfo" && table) {
          table->style = attr(e, "name").value_or("");
          table->look.first_column = xml::attr_bool(e, "showFirstColumn").value_or(false);
          table->look.last_column = xml::attr_bool(e, "showLastColumn").value_or(false);
          table->look.banded_rows = xml::attr_bool(e, "showRowStripes").value_or(false);
          table->look.banded_columns = xml::attr_bool(e, "showColumnStripes").value_or(false);
        } else if (!empty && (name == "calculatedColumnFormula" || name == "totalsRowFormula")) {
          text.clear();
          capture = name == "totalsRowFormula" ? Capture::Totals : Capture::Calculated;
        }
        break;
      }
      case cx::EventKind::End: {
        const std::string_view name = xml::name_of(e);
        if (name == "autoFilter") {
          in_filter = false;
        } else if (in_filter && (name == "filterColumn" || name == "sortState")) {
          filter.end(name);
        } else if (name == "calculatedColumnFormula" || name == "totalsRowFormula") {
          const bool capturing = capture != Capture::None;
          std::optional<std::string> display;
          if (capturing && table && !table->columns.empty())
            display = formula_from_file(text, table ? std::optional<std::string_view>(table->name) : std::nullopt);
          if (display) {
            TableColumn& last = table->columns.back();
            if (capture == Capture::Calculated) {
              last.calculated_formula = std::move(*display);
            } else {
              last.totals = tc::Custom{std::move(*display)};
            }
          } else {
            out.notes.push_back(warn::Note("xlsx.table.formulaDropped").with("part", part).with("formula", text));
          }
          capture = Capture::None;
          text.clear();
        }
        break;
      }
      case cx::EventKind::Text:
      case cx::EventKind::CData:
        if (capture != Capture::None) xml::push_text(text, e);
        break;
      case cx::EventKind::CharRef:
      case cx::EventKind::EntityRef:
        if (capture != Capture::None) xml::push_ref(text, e);
        break;
      default: break;
    }
  }

  for (warn::Note& n : filter.notes()) {
    warn::Note moved(filter_key(n.key));
    moved.args = std::move(n.args);
    out.notes.push_back(std::move(moved).with("part", part));
  }
  if (!table) return out;
  for (TableColumn& c : table->columns) {
    if (c.totals) {
      if (const auto* custom = std::get_if<tc::Custom>(&*c.totals); custom && custom->formula.empty()) c.totals.reset();
    }
  }
  if (auto& af = filter.auto_filter()) {
    std::erase_if(af->columns, [&](const model_sheet::FilterColumn& fc) { return fc.col < table->c0 || fc.col > table->c1; });
    table->auto_filter = std::move(*af);
  }
  out.table = std::move(table);
  return out;
}

namespace {

// The ids given out so far in the workbook, with the largest for the next.
class GivenIds {
 public:
  std::uint32_t repair(std::uint32_t id) {
    if (id == 0 || given_.contains(id))
      id = largest_ < UINT32_MAX ? largest_ + 1 : model_sheet::tables::next_id(given_);
    given_.insert(id);
    largest_ = std::max(largest_, id);
    return id;
  }

 private:
  std::unordered_set<std::uint32_t> given_;
  std::uint32_t largest_ = 0;
};

// The columns made to agree with the range: extra ones dropped, missing ones
// named "Column{n}" and given the next id unused in the table, so that no id
// read from the file is taken twice.
void fix_columns(Table& t, const SheetRef& sheet, std::vector<warn::Note>& notes) {
  const std::uint64_t width = static_cast<std::uint64_t>(t.c1) - t.c0 + 1;
  if (t.columns.size() == width) return;
  notes.push_back(warn::Note("xlsx.table.columnsFixed")
                      .with("sheet", sheet.name)
                      .with("name", t.name)
                      .with("columns", t.columns.size())
                      .with("width", width));
  if (t.columns.size() > width) {
    t.columns.resize(static_cast<std::size_t>(width));
    return;
  }
  std::vector<std::uint32_t> ids;
  for (const TableColumn& c : t.columns) ids.push_back(c.id);
  for (std::size_t n = t.columns.size() + 1; n <= width; ++n) {
    const std::uint32_t id = model_sheet::tables::next_id(ids);
    ids.push_back(id);
    t.columns.push_back(TableColumn::make(id, t.unique_column_name(fmt::format("Column{}", n), std::nullopt)));
  }
}

// What set_tables would say of `t` after the accepted tables of the sheet,
// given the names and ids of every other sheet's tables: its own check, an
// overlap, then a shared name or id.
std::expected<void, model_sheet::Error> check_one(const Table& t, const std::vector<Table>& accepted,
                                                  const std::unordered_set<std::uint32_t>& ids,
                                                  const std::unordered_set<std::string>& names) {
  if (auto c = t.check(); !c) return c;
  for (const Table& a : accepted) {
    if (t.r0 <= a.r1 && a.r0 <= t.r1 && t.c0 <= a.c1 && a.c0 <= t.c1)
      return std::unexpected(model_sheet::tables::invalid(fmt::format("{} overlaps another table", t.name)));
  }
  if (ids.contains(t.id) || names.contains(ev::ascii_lower(t.name)))
    return std::unexpected(model_sheet::tables::invalid(
        fmt::format("duplicate table {} / id {}", model_sheet::tables::quoted(t.name), t.id)));
  return {};
}

// A list the model refuses as a whole: each table checked against the ones
// accepted before it (and the other sheets), the accepted ones installed with
// one call, so the engine learns the tables once.
void install_one_by_one(model_sheet::Workbook& wb, const SheetRef& sheet, std::vector<Table> list,
                        std::vector<warn::Note>& notes) {
  std::unordered_set<std::uint32_t> ids;
  std::unordered_set<std::string> names;
  for (const model_sheet::TableHit& hit : wb.all_tables()) {
    if (hit.sheet == sheet.id) continue;
    ids.insert(hit.table->id);
    names.insert(ev::ascii_lower(hit.table->name));
  }
  std::vector<Table> accepted;
  std::vector<warn::Note> dropped;
  for (Table& t : list) {
    if (auto c = check_one(t, accepted, ids, names); !c) {
      dropped.push_back(warn::Note("xlsx.table.dropped")
                            .with("sheet", sheet.name)
                            .with("name", t.name)
                            .with("error", c.error().to_string()));
      continue;
    }
    ids.insert(t.id);
    names.insert(ev::ascii_lower(t.name));
    accepted.push_back(std::move(t));
  }
  const std::vector<Table> kept = accepted;
  if (wb.set_tables(sheet.id, std::move(accepted))) {
    notes.insert(notes.end(), std::make_move_iterator(dropped.begin()), std::make_move_iterator(dropped.end()));
    return;
  }
  // Not reached while the checks above agree with the model's; should they
  // ever differ, the model's own answer table by table decides.
  accepted.clear();
  for (const Table& t : kept) {
    std::vector<Table> trial = accepted;
    trial.push_back(t);
    if (auto r = wb.set_tables(sheet.id, std::move(trial)); r) {
      accepted.push_back(t);
    } else {
      dropped.push_back(
          warn::Note("xlsx.table.dropped").with("sheet", sheet.name).with("name", t.name).with("error", r.error().to_string()));
    }
  }
  notes.insert(notes.end(), std::make_move_iterator(dropped.begin()), std::make_move_iterator(dropped.end()));
  (void)wb.set_tables(sheet.id, std::move(accepted));
}

}  // namespace

std::expected<std::vector<warn::Note>, Error> load(const fmt_ooxml::Package& pkg, model_sheet::Workbook& wb,
                                                   std::span<const SheetRef> sheets,
                                                   std::set<fmt_ooxml::PartName>& consumed,
                                                   std::span<const model_sheet::DxfStyle> dxfs) {
  std::vector<warn::Note> notes;
  GivenIds given;
  for (const SheetRef& sheet : sheets) {
    const fmt_ooxml::Relationships* rels = pkg.relationships(sheet.part);
    if (!rels) continue;
    std::vector<Table> list;
    for (const fmt_ooxml::Relationship& rel : *rels) {
      if (rel.rel_type != kTableRel || rel.external) continue;
      auto name = sheet.part.resolve(rel.target);
      if (!name) continue;
      const auto* part = pkg.part(*name);
      if (!part) {
        notes.push_back(warn::Note("xlsx.table.missing").with("sheet", sheet.name).with("part", rel.target));
        continue;
      }
      consumed.insert(*name);
      auto parsed = parse_table(part->data, name->str(), dxfs);
      if (!parsed) return std::unexpected(std::move(parsed.error()));
      notes.insert(notes.end(), std::make_move_iterator(parsed->notes.begin()),
                   std::make_move_iterator(parsed->notes.end()));
      if (parsed->table) list.push_back(std::move(*parsed->table));
    }
    if (list.empty()) continue;
    for (Table& t : list) {
      t.id = given.repair(t.id);
      fix_columns(t, sheet, notes);
    }
    const std::vector<Table> copy = list;
    if (wb.set_tables(sheet.id, std::move(list))) continue;
    install_one_by_one(wb, sheet, copy, notes);
  }
  return notes;
}

}  // namespace fmt_xlsx::tables
