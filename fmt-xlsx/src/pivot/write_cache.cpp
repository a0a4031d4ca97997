// The pivot cache parts of a save: the value encoding (shared items and
// their statistics, value elements, date texts, matching keys, number-format
// ids), the definition and records texts generated from the model or taken
// from a kept text, and the parts with their relationships.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "codec/xml.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/pivot.h"
#include "fmt_xlsx/xml.h"
#include "model_sheet/numfmt/numfmt.h"
#include "pivot/pivot.h"

namespace fmt_xlsx::pivot {

namespace mp = model_sheet::pivot;
using fmt_ooxml::xml::Attr;

namespace {

constexpr std::string_view kDefinitionType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";
constexpr std::string_view kRecordsType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheRecords+xml";
constexpr std::string_view kDefinitionRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheDefinition";
constexpr std::string_view kRecordsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/pivotCacheRecords";

// The proleptic Gregorian date `days` days after 1970-01-01.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  // The subtraction makes the division round down for negative days, so that doe stays within 0 to
  // 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp_ = (5 * doy + 2) / 153;
  d = doy - (153 * mp_ + 2) / 5 + 1;
  m = mp_ < 10 ? mp_ + 3 : mp_ - 9;
  // January and February belong to the March-based year before, so the calendar year is one
  // higher.
  if (m <= 2) ++y;
}

}  // namespace

// ---- item encoding -------------------------------------------------------------------

std::string iso_of_serial(double serial) {
  // Only 1900-01-00 to 9999-12-31 have a date text readers accept.
  if (!(serial >= 0)) serial = 0;
  serial = std::min(serial, mp::group::kMaxSerial);
  const double whole = std::floor(serial);
  auto day = static_cast<std::int64_t>(whole);
  auto seconds = static_cast<std::int64_t>(std::round((serial - whole) * 86400));
  // A time that rounds up to midnight is the next day's: "T24:00:00" is
  // refused by readers.
  if (seconds >= 86400) {
    ++day;
    seconds -= 86400;
  }
  // The serial calendar counts a 29 February 1900 that did not exist, so serials below 61 are one
  // day behind the real count. Serial 59 becomes 60 and gives 28 February, serial 61 is left alone
  // and gives 1 March. The test follows the midnight carry, because the carry may change the day.
  if (day < 61) ++day;
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  // 25569 is the serial of 1970-01-01, the day civil_from_days counts from.
  civil_from_days(day - 25569, y, m, d);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", y, m, d, seconds / 3600, (seconds / 60) % 60,
                     seconds % 60);
}

// A key for matching items: the kind comes first, so the number 1 and the text "1" stay apart, and
// text is lowercased, so "East" and "EAST" share a key.
std::pair<int, std::string> key_of(const Item& item) {
  switch (item.index()) {
    case 0: return {0, {}};
    // Adding 0.0 turns negative zero into plain zero, so both get the same key.
    case 1: return {1, xml::fmt_num(*item.if_number() + 0.0)};
    case 2: return {2, engine_formula::value::to_lower_full(*item.if_text())};
    case 3: return {3, std::get<Item::Bool>(item).value ? "true" : "false"};
    default: return {4, std::get<Item::Error>(item).value};
  }
}

// Writes one item as a value element. date_form affects numbers alone: the same serial becomes a
// "d" element with a date text or an "n" element with the number. append_value writes the same
// forms for the records and must be changed together with this.
void item_el(XmlOut& out, const Item& item, bool date_form) {
  switch (item.index()) {
    case 0: out.empty("m"); return;
    case 1: {
      const double v = *item.if_number();
      if (date_form) {
        const std::string text = iso_of_serial(v);
        out.empty("d", {{"v", text}});
      } else {
        const std::string text = xml::fmt_num(v);
        out.empty("n", {{"v", text}});
      }
      return;
    }
    case 2: {
      // Characters XML cannot hold are turned into _x escapes here, before the writer does its own
      // escaping.
      const std::string text = xml::encode_x_escapes(*item.if_text());
      out.empty("s", {{"v", text}});
      return;
    }
    case 3: out.empty("b", {{"v", std::get<Item::Bool>(item).value ? "1" : "0"}}); return;
    default: out.empty("e", {{"v", std::get<Item::Error>(item).value}}); return;
  }
}

// Decides whether a field lists its shared items and its records refer to them by index, or the
// records hold the values themselves. The definition and the records both ask this and must pass
// the same tables and slicer fields; a different answer would leave indices without a list to
// point into. The index i must be within the cache's fields.
bool itemized(const PivotCache& cache, std::span<const PivotTable* const> tables, std::uint32_t i,
              const std::set<std::uint32_t>& slicer_fields) {
  const CacheField& f = cache.fields[i];
  // A field that carries its own grouping keeps plain values in the records; its groups are listed
  // in "fieldGroup".
  if (f.group) return false;
  if (!f.is_source(i)) return false;
  for (const CacheField& g : cache.fields) {
    // The item map of a discrete grouping has an entry per base item, so the base field must list
    // its items for the map to refer to.
    if (g.group && g.group->base == i && std::holds_alternative<mp::GroupKind::Items>(g.group->kind)) return true;
  }
  for (const mp::CalculatedItem& c : cache.calculated_items) {
    // A calculated item names its place by an index into the field's shared items, so these must
    // be written.
    if (c.field == i) return true;
  }
  const auto uses = [i](const auto& list) {
    return std::any_of(list.begin(), list.end(), [i](const auto& a) { return a.field == i; });
  };
  for (const PivotTable* t : tables) {
    if (uses(t->rows) || uses(t->cols) || uses(t->filters) || uses(t->field_filters)) return true;
  }
  if (slicer_fields.contains(i)) return true;
  // For unused fields the kind decides: text and mixed values are listed, so repeated texts are
  // stored once, while the remaining kinds stay in the records.
  return f.kind == mp::FieldKind::Text || f.kind == mp::FieldKind::Mixed;
}

// Writes "sharedItems" with statistics over "values", and the items themselves if "items" is
// given. A null "items" means the values stay in the records: the element then has statistics but
// no count. The caller chooses "values" to match: the shared items in the first case, the field's
// record values in the second.
void shared_items_el(XmlOut& out, mp::FieldKind kind, const std::vector<Item>* items,
                     std::span<const Item* const> values) {
  bool blank = false, number = false, text = false, other = false, integral = true;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -std::numeric_limits<double>::infinity();
  for (const Item* v : values) {
    switch (v->index()) {
      case 0: blank = true; break;
      case 1: {
        number = true;
        const double x = *v->if_number();
        // Infinity and NaN are not whole numbers; the finite test covers them.
        if (!std::isfinite(x) || x - std::trunc(x) != 0) integral = false;
        // NaN has no place in an ordering, so it is kept out of the bounds.
        if (!std::isnan(x)) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
        break;
      }
      case 2: text = true; break;
      default: other = true; break;
    }
  }
  const bool date = kind == mp::FieldKind::Date;
  // Blanks are not counted as a group: numbers with blanks are not mixed, numbers with text are.
  const int groups = int(text) + int(number) + int(other);
  std::vector<Attr> attrs;
  std::string min_text, max_text, count_text;
  // Attributes are written where they differ from the format's defaults, under which a field may
  // hold text and mixed values. The numbers 2 and 3.5 give containsSemiMixedTypes="0",
  // containsString="0", containsNumber="1", minValue="2" and maxValue="3.5". The text "a", the
  // number 3 and a blank give containsBlank, containsMixedTypes, containsNumber and
  // containsInteger, with both bounds 3.
  if (!text && !blank && !other) attrs.push_back({"containsSemiMixedTypes", "0"});
  if (date) {
    attrs.push_back({"containsNonDate", "0"});
    attrs.push_back({"containsDate", "1"});
  }
  if (!text) attrs.push_back({"containsString", "0"});
  if (blank) attrs.push_back({"containsBlank", "1"});
  if (groups >= 2) attrs.push_back({"containsMixedTypes", "1"});
  // Date fields state their bounds as date texts and leave out the number attributes; the two
  // blocks exclude each other.
  if (number && date) {
    min_text = iso_of_serial(lo);
    max_text = iso_of_serial(hi);
    attrs.push_back({"minDate", min_text});
    attrs.push_back({"maxDate", max_text});
  }
  if (number && !date) {
    attrs.push_back({"containsNumber", "1"});
    if (integral) attrs.push_back({"containsInteger", "1"});
    min_text = xml::fmt_num(lo);
    max_text = xml::fmt_num(hi);
    attrs.push_back({"minValue", min_text});
    attrs.push_back({"maxValue", max_text});
  }
  if (items) {
    count_text = std::to_string(items->size());
    attrs.push_back({"count", count_text});
  }
  // An empty list still has its count="0" but needs no start and end tag.
  if (!items || items->empty()) {
    out.empty("sharedItems", attrs);
    return;
  }
  out.start("sharedItems", attrs);
  for (const Item& it : *items) item_el(out, it, date);
  out.end("sharedItems");
}

// The number formats of the cell styles that have no built-in id, without repeats and in order of
// first use. The order matters: code_id derives ids from positions in this list.
std::vector<std::string> custom_codes(const model_sheet::StyleTable& styles) {
  std::vector<std::string> out;
  for (const model_sheet::CellStyle& s : styles.iter()) {
    if (!s.number_format || model_sheet::numfmt::builtin_id(*s.number_format)) continue;
    if (std::find(out.begin(), out.end(), *s.number_format) == out.end()) out.push_back(*s.number_format);
  }
  return out;
}

// Codes used by pivot caches and value fields, in the same form as custom_codes. Caches and tables
// with kept text are passed over, as their facts are not taken from the model.
std::vector<std::string> format_codes(const model_sheet::Workbook& wb) {
  std::vector<std::string> out;
  const auto add = [&out](const std::optional<std::string>& code) {
    if (!code || model_sheet::numfmt::builtin_id(*code)) return;
    if (std::find(out.begin(), out.end(), *code) == out.end()) out.push_back(*code);
  };
  for (const PivotCache& c : wb.pivot_caches) {
    if (c.raw) continue;
    for (const CacheField& f : c.fields) add(f.number_format);
  }
  for (const auto& [sheet, name] : wb.sheets()) {
    for (const PivotTable& t : wb.pivots(sheet)) {
      if (t.raw) continue;
      for (const mp::DataField& d : t.values) add(d.number_format);
    }
  }
  return out;
}

// The style codes come first and the pivot codes are appended, so a code found in the styles has
// the same position, and thus the same id, here and in custom_codes.
std::vector<std::string> saved_codes(const model_sheet::Workbook& wb) {
  std::vector<std::string> out = custom_codes(wb.styles);
  for (std::string& code : format_codes(wb)) {
    if (std::find(out.begin(), out.end(), code) == out.end()) out.push_back(std::move(code));
  }
  return out;
}

namespace {

// Gives the built-in id if there is one, otherwise 164, the first id for custom formats, plus the
// position in customs: the third code gets 166. The list must have the order in which the formats
// are saved. A code missing from it has no id.
std::optional<std::uint32_t> code_id(const std::vector<std::string>& customs, std::string_view code) {
  if (auto id = model_sheet::numfmt::builtin_id(code)) return *id;
  const auto it = std::find(customs.begin(), customs.end(), code);
  if (it == customs.end()) return std::nullopt;
  return 164 + static_cast<std::uint32_t>(it - customs.begin());
}

}  // namespace

// Looks at the cell styles alone; a code used just by a pivot table is found through saved_codes
// instead.
std::optional<std::uint32_t> num_fmt_id(const model_sheet::StyleTable& styles, std::string_view code) {
  return code_id(custom_codes(styles), code);
}

// ---- the definition ------------------------------------------------------------------

namespace {

std::string_view level_name(mp::DateGroupBy by) {
  switch (by) {
    case mp::DateGroupBy::Seconds: return "seconds";
    case mp::DateGroupBy::Minutes: return "minutes";
    case mp::DateGroupBy::Hours: return "hours";
    case mp::DateGroupBy::Days: return "days";
    case mp::DateGroupBy::Months: return "months";
    case mp::DateGroupBy::Quarters: return "quarters";
    case mp::DateGroupBy::Years: return "years";
  }
  // Reached just for a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new level is not handled.
  return "months";
}

// The date grouping of the same base one level coarser, lowest index first.
std::optional<std::uint32_t> parent_of(const PivotCache& cache, std::uint32_t i) {
  const auto* own = std::get_if<mp::GroupKind::Date>(&cache.fields[i].group->kind);
  if (!own) return std::nullopt;
  std::optional<std::uint32_t> best;
  mp::DateGroupBy best_level = mp::DateGroupBy::Years;
  for (std::uint32_t j = 0; j < cache.fields.size(); ++j) {
    const auto& g = cache.fields[j].group;
    if (j == i || !g || g->base != cache.fields[i].group->base) continue;
    const auto* d = std::get_if<mp::GroupKind::Date>(&g->kind);
    // The comparison relies on the enumerators running from fine to coarse. An equal level is no
    // parent either, so two fields of the same level cannot name each other.
    if (!d || d->by <= own->by) continue;
    // Strictly less keeps the lower index when two fields share a level. The starting best_level
    // has no effect, since an unset best is tested first.
    if (!best || d->by < best_level) {
      best = j;
      best_level = d->by;
    }
  }
  return best;
}

// Writes the grouping of field i, which must have one: the parent and base, then the range or item
// map, then the group labels. Range bounds are written as numbers or as date texts depending on
// the kind.
void field_group_xml(XmlOut& out, const PivotCache& cache, std::uint32_t i) {
  const mp::FieldGroup& g = *cache.fields[i].group;
  const std::string base = std::to_string(g.base);
  std::string par;
  std::vector<Attr> attrs;
  if (const auto p = parent_of(cache, i)) {
    par = std::to_string(*p);
    attrs.push_back({"par", par});
  }
  attrs.push_back({"base", base});
  out.start("fieldGroup", attrs);
  if (const auto* n = std::get_if<mp::GroupKind::Number>(&g.kind)) {
    const std::string start = xml::fmt_num(n->start), end = xml::fmt_num(n->end), step = xml::fmt_num(n->interval);
    std::vector<Attr> r;
    // Automatic bounds are the format's default, so the flag is written when a bound was set by
    // hand. The bounds themselves follow in both cases.
    if (!n->auto_start) r.push_back({"autoStart", "0"});
    if (!n->auto_end) r.push_back({"autoEnd", "0"});
    r.push_back({"startNum", start});
    r.push_back({"endNum", end});
    r.push_back({"groupInterval", step});
    out.empty("rangePr", r);
  } else if (const auto* d = std::get_if<mp::GroupKind::Date>(&g.kind)) {
    const std::string start = iso_of_serial(d->start), end = iso_of_serial(d->end), step = std::to_string(d->interval);
    std::vector<Attr> r;
    if (!d->auto_start) r.push_back({"autoStart", "0"});
    if (!d->auto_end) r.push_back({"autoEnd", "0"});
    r.push_back({"groupBy", level_name(d->by)});
    r.push_back({"startDate", start});
    r.push_back({"endDate", end});
    // An interval of 1 is the default and is left out; grouping by 7 days writes
    // groupInterval="7".
    if (d->interval >= 2) r.push_back({"groupInterval", step});
    out.empty("rangePr", r);
  } else if (const auto* items = std::get_if<mp::GroupKind::Items>(&g.kind)) {
    const std::string count = std::to_string(items->map.size());
    out.start("discretePr", {{"count", count}});
    // One entry per base item in shared-item order, holding the index of its group in "groupItems"
    // below. For the map 0, 1, 0 the first and third base items fall in group 0.
    for (const std::uint32_t v : items->map) {
      const std::string text = std::to_string(v);
      out.empty("x", {{"v", text}});
    }
    out.end("discretePr");
  }
  const auto& shared = *cache.fields[i].shared_items;
  const std::string count = std::to_string(shared.size());
  if (shared.empty()) {
    out.empty("groupItems", {{"count", count}});
  } else {
    out.start("groupItems", {{"count", count}});
    // Labels are written in their own kind, without the date form, even when the grouping is by
    // date.
    for (const Item& it : shared) item_el(out, it, false);
    out.end("groupItems");
  }
  out.end("fieldGroup");
}

}  // namespace

// Generates the definition for a cache held in the model. "customs" must be the saved_codes list
// of the same workbook, or the format ids would point at other codes. "tables" and "slicer_fields"
// must be those given to cache_records_xml.
std::string cache_definition_xml(const PivotCache& cache, std::span<const PivotTable* const> tables,
                                 const std::set<std::uint32_t>& slicer_fields,
                                 const std::vector<std::string>& customs) {
  XmlOut out;
  const auto& records = *cache.records;
  const std::string record_count = std::to_string(records.size());
  // The relationship id is fixed: the records part is the one relationship that write_caches gives
  // a definition. A generated cache has a records part even with no records, so the id has a
  // target.
  std::vector<Attr> root{{"xmlns", kMainNs}, {"xmlns:r", kRelNs}, {"r:id", "rId1"}};
  if (cache.refresh_on_load) root.push_back({"refreshOnLoad", "1"});
  root.push_back({"createdVersion", "6"});
  root.push_back({"refreshedVersion", "6"});
  root.push_back({"minRefreshableVersion", "3"});
  root.push_back({"recordCount", record_count});
  out.start("pivotCacheDefinition", root);
  out.start("cacheSource", {{"type", "worksheet"}});
  if (const auto* r = std::get_if<mp::PivotSource::Range>(&cache.source)) {
    const std::string ref = a1::range_name(r->r0, r->c0, r->r1, r->c1);
    out.empty("worksheetSource", {{"ref", ref}, {"sheet", r->sheet}});
  } else if (const auto* t = std::get_if<mp::PivotSource::Table>(&cache.source)) {
    out.empty("worksheetSource", {{"name", t->name}});
  } else {
    out.empty("worksheetSource", {{"name", std::get<mp::PivotSource::Name>(cache.source).name}});
  }
  out.end("cacheSource");
  const std::string field_count = std::to_string(cache.fields.size());
  out.start("cacheFields", {{"count", field_count}});
  for (std::uint32_t i = 0; i < cache.fields.size(); ++i) {
    const CacheField& f = cache.fields[i];
    const std::string name = xml::encode_x_escapes(f.name);
    // A field without a format, or with a code not in the list, gets id 0, the General format.
    const std::optional<std::uint32_t> id = f.number_format ? code_id(customs, *f.number_format) : std::nullopt;
    const std::string id_text = std::to_string(id.value_or(0));
    std::vector<Attr> attrs{{"name", name}, {"numFmtId", id_text}};
    if (f.formula) attrs.push_back({"formula", *f.formula});
    const bool source = f.is_source(i);
    // Calculated and grouping fields have no column in the records; cache_records_xml skips them
    // by the same is_source test.
    if (!source) attrs.push_back({"databaseField", "0"});
    // A calculated field is complete with its formula: it has neither shared items nor a group.
    if (f.formula) {
      out.empty("cacheField", attrs);
      continue;
    }
    out.start("cacheField", attrs);
    // A source field describes its values. A field that exists just for a grouping has none of its
    // own and goes straight to "fieldGroup".
    if (source) {
      if (itemized(cache, tables, i, slicer_fields)) {
        std::vector<const Item*> values;
        values.reserve(f.shared_items->size());
        for (const Item& it : *f.shared_items) values.push_back(&it);
        shared_items_el(out, f.kind, &*f.shared_items, values);
      } else {
        std::vector<const Item*> values;
        values.reserve(records.size());
        for (const mp::Record& r : records) {
          // Records may be shorter than the field list; the missing values are left out of the
          // statistics.
          if (r.size() > i) values.push_back(&r[i]);
        }
        shared_items_el(out, f.kind, nullptr, values);
      }
    }
    if (f.group) field_group_xml(out, cache, i);
    out.end("cacheField");
  }
  out.end("cacheFields");
  if (!cache.calculated_items.empty()) {
    const std::string count = std::to_string(cache.calculated_items.size());
    out.start("calculatedItems", {{"count", count}});
    for (const mp::CalculatedItem& c : cache.calculated_items) {
      const std::string field = std::to_string(c.field), item = std::to_string(c.item);
      out.start("calculatedItem", {{"formula", c.formula}});
      out.start("pivotArea", {{"cacheIndex", "1"}, {"outline", "0"}, {"fieldPosition", "0"}});
      out.start("references", {{"count", "1"}});
      out.start("reference", {{"field", field}, {"count", "1"}});
      // The cell reference is the field and the item's index in its shared items, which itemized
      // makes sure are listed for this field.
      out.empty("x", {{"v", item}});
      out.end("reference");
      out.end("references");
      out.end("pivotArea");
      out.end("calculatedItem");
    }
    out.end("calculatedItems");
  }
  // Slicers find the cache by this id, so the extension is written just when a slicer uses one of
  // its fields.
  if (!slicer_fields.empty()) {
    const std::string id = std::to_string(cache.id);
    out.start("extLst");
    out.start("ext", {{"uri", kCacheSlicerExtUri}, {"xmlns:x14", kX14Ns}});
    out.empty("x14:pivotCacheDefinition", {{"pivotCacheId", id}});
    out.end("ext");
    out.end("extLst");
  }
  out.end("pivotCacheDefinition");
  return std::move(out).finish();
}

// ---- the records ---------------------------------------------------------------------

namespace {

// One value element appended as bytes: the records part holds millions.
void append_value(std::string& buf, const Item& item, bool date_form) {
  switch (item.index()) {
    case 0: buf += "<m/>"; return;
    case 1:
      if (date_form) {
        buf += "<d v=\"";
        buf += iso_of_serial(*item.if_number());
      } else {
        buf += "<n v=\"";
        xml::append_num(buf, *item.if_number());
      }
      buf += "\"/>";
      return;
    case 2:
      buf += "<s v=\"";
      fmt_ooxml::xml::append_attr_value(buf, xml::encode_x_escapes(*item.if_text()));
      buf += "\"/>";
      return;
    case 3: buf += std::get<Item::Bool>(item).value ? "<b v=\"1\"/>" : "<b v=\"0\"/>"; return;
    default:
      buf += "<e v=\"";
      fmt_ooxml::xml::append_attr_value(buf, std::get<Item::Error>(item).value);
      buf += "\"/>";
      return;
  }
}

}  // namespace

// Writes one "r" element per record, with a value for each source field in field order. Itemized
// fields give an index into the shared items, others the value itself. The per-field decisions are
// made once up front, so the loop over the records does no searching through tables.
std::string cache_records_xml(const PivotCache& cache, std::span<const PivotTable* const> tables,
                              const std::set<std::uint32_t>& slicer_fields) {
  const std::size_t nf = cache.fields.size();
  std::vector<std::optional<mp::ItemKeyMap<std::uint32_t>>> lookups(nf);
  std::vector<bool> source(nf), dates(nf);
  for (std::uint32_t i = 0; i < nf; ++i) {
    source[i] = cache.fields[i].is_source(i);
    dates[i] = cache.fields[i].kind == mp::FieldKind::Date;
    if (!source[i] || !itemized(cache, tables, i, slicer_fields)) continue;
    auto& map = lookups[i].emplace();
    const auto& shared = *cache.fields[i].shared_items;
    map.reserve(shared.size());
    // Maps an item's key to its index in the definition's list. If two items share a key, the
    // later index replaces the earlier.
    for (std::uint32_t k = 0; k < shared.size(); ++k) map.insert_or_assign(mp::ItemKey::of(shared[k]), k);
  }
  const auto& records = *cache.records;
  XmlOut out;
  const std::string count = std::to_string(records.size());
  // A rough guess of the final size, 8 bytes per record and 12 per value, to avoid repeated
  // growth; it is no limit.
  out.reserve(64 + records.size() * (8 + nf * 12));
  std::string buf;
  if (records.empty()) {
    out.empty("pivotCacheRecords", {{"xmlns", kMainNs}, {"xmlns:r", kRelNs}, {"count", count}});
    return std::move(out).finish();
  }
  out.start("pivotCacheRecords", {{"xmlns", kMainNs}, {"xmlns:r", kRelNs}, {"count", count}});
  for (const mp::Record& r : records) {
    // The buffer is reused between records: clearing keeps its memory.
    buf.clear();
    buf += "<r>";
    // Stops at the shorter of record and field list, so a short record gives fewer values and
    // surplus values are ignored.
    for (std::size_t j = 0; j < r.size() && j < nf; ++j) {
      if (!source[j]) continue;
      if (lookups[j]) {
        const auto it = lookups[j]->find(r[j]);
        if (it == lookups[j]->end() || it->second == 0) {
          // Index 0 is the attribute's default, so the shorter form without "v" is enough.
          buf += "<x/>";
        } else {
          buf += "<x v=\"";
          buf += std::to_string(it->second);
          buf += "\"/>";
        }
      } else {
        append_value(buf, r[j], dates[j]);
      }
    }
    buf += "</r>";
    out.raw(buf);
  }
  out.end("pivotCacheRecords");
  return std::move(out).finish();
}

// ---- kept texts ----------------------------------------------------------------------

std::string kept_definition(std::string_view xml, bool with_records) {
  codec::xml::Tokenizer tok(xml);
  while (true) {
    auto ev = tok.next();
    if (!ev || ev->kind == codec::xml::EventKind::Eof) return std::string(xml);
    if (ev->kind != codec::xml::EventKind::Start && ev->kind != codec::xml::EventKind::Empty) continue;
    // The prefix is looked up by namespace because the kept text need not use "r". Prefixes are
    // gathered in a full pass first, since a declaration may stand after the attribute that uses
    // it.
    std::vector<std::string_view> prefixes;
    std::vector<codec::xml::Attribute> attrs;
    auto list = ev->attributes();
    while (auto a = list.next()) {
      if (a->malformed) continue;
      if (a->name.starts_with("xmlns:") && a->raw_value == kRelNs) prefixes.push_back(a->name.substr(6));
      attrs.push_back(*a);
    }
    for (const codec::xml::Attribute& a : attrs) {
      const std::size_t colon = a.name.find(':');
      if (colon == std::string_view::npos || a.name.substr(colon + 1) != "id") continue;
      if (std::find(prefixes.begin(), prefixes.end(), a.name.substr(0, colon)) == prefixes.end()) continue;
      // Offsets come from pointer differences, which holds as long as the tokenizer's views point
      // into the same "xml" buffer.
      const std::size_t value_at = static_cast<std::size_t>(a.raw_value.data() - xml.data());
      const std::size_t value_end = value_at + a.raw_value.size();
      std::string out;
      if (with_records) {
        out.append(xml.substr(0, value_at));
        // write_caches makes a new relationship set for the part, so the old id is replaced by the
        // one a generated definition uses too.
        out += "rId1";
        out.append(xml.substr(value_end));
      } else {
        // Without a records part the definition must name no relationship:
        // the attribute goes with the white space before it.
        std::size_t from = static_cast<std::size_t>(a.name.data() - xml.data());
        while (from > 0 && (xml[from - 1] == ' ' || xml[from - 1] == '\t' || xml[from - 1] == '\n' ||
                            xml[from - 1] == '\r'))
          --from;
        out.append(xml.substr(0, from));
        // The value ends before its closing quote, so one more byte is skipped to take the quote
        // out with the attribute.
        out.append(xml.substr(value_end + 1));
      }
      return out;
    }
    return std::string(xml);
  }
}

// ---- the parts -----------------------------------------------------------------------

void PivotParts::use_slicer_caches(std::span<const SlicerUse> uses) {
  for (const SlicerUse& u : uses) {
    slicer_uses.push_back(u);
    if (std::find(cache_ids.begin(), cache_ids.end(), u.first) == cache_ids.end()) cache_ids.push_back(u.first);
  }
}

// The pairs are cache id first, field index second, the order in which write_caches reads them.
// Slicer caches without a pivot source are passed over.
std::vector<SlicerUse> slicer_uses(const model_sheet::Workbook& wb) {
  std::vector<SlicerUse> out;
  for (const model_sheet::slicer::SlicerCache& c : wb.slicer_caches)
    if (const auto* p = c.source.as_pivot()) out.emplace_back(p->cache, p->field);
  return out;
}

// Writes the parts for the ids in cache_ids and returns pairs of cache id and workbook
// relationship id for the caller to list. If a part name is refused, it returns an error; parts
// already inserted for earlier caches stay in the package.
std::expected<std::vector<std::pair<std::uint32_t, std::string>>, Error> PivotParts::write_caches(
    fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& book_rels, const model_sheet::Workbook& wb) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  // Built once for the workbook, so that the generated definitions share one numbering of formats.
  const std::vector<std::string> customs = saved_codes(wb);
  std::uint32_t n = 0;
  for (const std::uint32_t id : cache_ids) {
    // Counted before the lookup, so part numbers follow the position in cache_ids and an unknown
    // id leaves a gap: if the second of three is unknown, the parts are numbered 1 and 3.
    ++n;
    const PivotCache* cache = wb.pivot_cache(id);
    if (!cache) continue;
    // Tables from the whole workbook count, not just one sheet, because a single use is enough to
    // make a field itemized.
    std::vector<const PivotTable*> tables;
    for (const auto& [sheet, name] : wb.sheets()) {
      for (const PivotTable& t : wb.pivots(sheet)) {
        if (t.cache_id == id) tables.push_back(&t);
      }
    }
    std::set<std::uint32_t> slicer_fields;
    for (const SlicerUse& u : slicer_uses) {
      // A slicer may name a field the cache does not have; such an index is dropped here, as later
      // code indexes the fields with it.
      if (u.first == id && u.second < cache->fields.size()) slicer_fields.insert(u.second);
    }
    auto def_name = fmt_ooxml::PartName::make(fmt::format("/xl/pivotCache/pivotCacheDefinition{}.xml", n));
    if (!def_name) return std::unexpected(Error(Error::Package{std::move(def_name.error())}));
    auto rec_name = fmt_ooxml::PartName::make(fmt::format("/xl/pivotCache/pivotCacheRecords{}.xml", n));
    if (!rec_name) return std::unexpected(Error(Error::Package{std::move(rec_name.error())}));
    std::string definition;
    std::optional<std::string> records;
    // A kept cache is saved from its own texts, and its records may be absent. A generated one has
    // both parts, built from the same tables and slicer fields so that they agree on which fields
    // are itemized.
    if (cache->raw) {
      definition = kept_definition(cache->raw->xml, cache->raw->records.has_value());
      records = cache->raw->records;
    } else {
      definition = cache_definition_xml(*cache, tables, slicer_fields, customs);
      records = cache_records_xml(*cache, tables, slicer_fields);
    }
    pkg.insert_part(*def_name, std::string(kDefinitionType), std::move(definition));
    // Without records the definition gets no relationships, which matches kept_definition having
    // removed the id.
    if (records) {
      pkg.insert_part(*rec_name, std::string(kRecordsType), std::move(*records));
      fmt_ooxml::Relationships rels;
      // The target is relative to the definition, which lies in the same folder; the workbook's
      // relationship below needs the folder name. The definition refers to this relationship as
      // rId1, so it must be the first one in the new set.
      rels.add_with_mode(kRecordsRel, fmt::format("pivotCacheRecords{}.xml", n),
                         fmt_ooxml::relationships::TargetMode::Internal);
      pkg.set_relationships(*def_name, std::move(rels));
    }
    const auto& rel = book_rels.add_with_mode(kDefinitionRel, fmt::format("pivotCache/pivotCacheDefinition{}.xml", n),
                                              fmt_ooxml::relationships::TargetMode::Internal);
    out.emplace_back(id, rel.id);
  }
  return out;
}

}  // namespace fmt_xlsx::pivot
