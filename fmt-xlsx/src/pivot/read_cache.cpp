// One pivot cache definition and its records part into a cache of the
// model: source, fields with their shared items and groupings, calculated
// items, and the records, streamed from the tokenizer so that no tree of
// millions of values is ever built. A cache the model cannot represent, or
// one with more items than the cap, keeps its texts read-only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "codec/xml.h"
#include "fmt_xlsx/a1.h"
#include "fmt_xlsx/pivot.h"
#include "fmt_xlsx/xml.h"
#include "model_sheet/numfmt/numfmt.h"
#include "pivot/pivot.h"

namespace fmt_xlsx::pivot {

namespace mp = model_sheet::pivot;

// ---- reading conventions -------------------------------------------------------------

std::optional<std::uint32_t> attr_u32(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  // Absent and unreadable both come back as none, so callers choose their own default with
  // value_or.
  if (!v) return std::nullopt;
  return xml::parse_number<std::uint32_t>(*v);
}

std::optional<bool> attr_flag(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return std::nullopt;
  return fmt_ooxml::xml::parse_bool(*v);
}

namespace {

std::optional<double> finite_number(std::string_view text) {
  // The header's rule on infinities lives here, so date arithmetic and numeric items start from
  // finite values.
  auto n = xml::parse_number<double>(text);
  if (!n || !std::isfinite(*n)) return std::nullopt;
  return n;
}

}  // namespace

std::optional<double> attr_num(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return std::nullopt;
  return finite_number(*v);
}

const El* ext_child(const El& el, std::string_view uri, std::string_view local) {
  const El* list = el.child("extLst");
  if (!list) return nullptr;
  for (const El* ext : list->elements()) {
    // An ext without a uri never matches. One that matches but lacks the child does not end the
    // search, as a later ext may carry the same uri.
    if (ext->name != "ext" || ext->attr("uri") != uri) continue;
    if (const El* c = ext->child(local)) return c;
  }
  return nullptr;
}

// ---- values --------------------------------------------------------------------------

namespace {

// A run of decimal digits with an optional "+", at most `max`.
std::optional<std::int64_t> date_field(std::string_view text, std::int64_t max) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Eighteen digits at most keep v below 10^18, well inside 64 bits, so the loop cannot overflow
  // before the comparison with max.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

// Days from 1970-01-01 of a proleptic Gregorian date; month and day as they
// stand (bounded by the caller, so nothing here can overflow).
std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  // The year is counted from March, so the leap day comes last and month lengths need no leap-year
  // case: January and February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is shifted first to round down. January of
  // year 0 arrives as y = -1 and gives era -1 and yoe 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = m > 2 ? m - 3 : m + 9;
  // Days before the month, with March as 0: April (1) gives 155 / 5 = 31, May (2) gives 308 / 5 =
  // 61.
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01, era 4 and doe 135080 add up to 719468, so
  // the result is 0.
  return era * 146097 + doe - 719468;
}

// The value of a value element of local name `name` whose "v" is `v`.
std::optional<Item> value_of(std::string_view name, std::optional<std::string_view> v) {
  // Value elements have names of one letter; this also guards front() against an empty name.
  if (name.size() != 1) return std::nullopt;
  switch (name.front()) {
    case 'm': return Item();
    // A text element without "v" becomes the same blank as "m", while a number or date without one
    // is unreadable and gives none.
    case 's': return v ? Item::text(xml::decode_x_escapes(*v)) : Item();
    case 'n': {
      if (!v) return std::nullopt;
      auto n = finite_number(*v);
      if (!n) return std::nullopt;
      return Item::number(*n);
    }
    case 'b': {
      // A missing or unreadable boolean counts as false, not as none.
      const auto b = v ? fmt_ooxml::xml::parse_bool(*v) : std::nullopt;
      return Item::boolean(b.value_or(false));
    }
    case 'e': return Item::error(v ? std::string(*v) : std::string("#N/A"));
    case 'd': {
      if (!v) return std::nullopt;
      auto serial = serial_of_iso(*v);
      if (!serial) return std::nullopt;
      // A date becomes a plain number here, so the item no longer shows that it was one.
      // read_cache notes the date fields separately and sets their kind at the end.
      return Item::number(*serial);
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<double> serial_of_iso(std::string_view text) {
  const std::size_t t = text.find('T');
  std::string_view date = text.substr(0, t);
  const std::string_view time = t == std::string_view::npos ? std::string_view() : text.substr(t + 1);
  // The first dash ends the year, so a text with a leading minus has an empty year field and is
  // refused.
  const std::size_t d1 = date.find('-');
  if (d1 == std::string_view::npos) return std::nullopt;
  const std::size_t d2 = date.find('-', d1 + 1);
  if (d2 == std::string_view::npos) return std::nullopt;
  // A third dash ends the day and whatever follows it in the date part is ignored: "2024-01-15-05"
  // reads as day 15.
  const std::size_t d3 = date.find('-', d2 + 1);
  // Years outside 0-9999 have no serial a reader could show; months and
  // days run as they stand, within bounds that keep the arithmetic exact.
  const auto year = date_field(date.substr(0, d1), 9999);
  const auto month = date_field(date.substr(d1 + 1, d2 - d1 - 1), 1'000'000);
  const auto day = date_field(date.substr(d2 + 1, d3 == std::string_view::npos ? std::string_view::npos : d3 - d2 - 1),
                              100'000'000);
  if (!year || !month || !day) return std::nullopt;
  // 25569 is the serial of 1970-01-01 in the 1900 date system, which turns days since 1970 into
  // serials.
  double serial = static_cast<double>(days_from_civil(*year, *month, *day) + 25569);
  // The 1900 system counts a 29 February 1900 that never was, as serial 60. 1900-03-01 comes out
  // as 61 and stays; 1900-02-28 comes out as 60 and becomes 59; 1900-01-01 goes from 2 to 1.
  if (serial < 61) serial -= 1;
  if (!time.empty()) {
    std::string_view rest = time;
    while (!rest.empty() && rest.back() == 'Z') rest.remove_suffix(1);
    double parts[3] = {0, 0, 0};
    int got = 0;
    std::size_t at = 0;
    // Hours, minutes and seconds in that order; parts left out stay 0, so "12:30" is 45000 / 86400
    // of a day. Pieces after the third are not read.
    while (got < 3 && at <= rest.size()) {
      const std::size_t colon = rest.find(':', at);
      const std::string_view piece = rest.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
      if (auto n = finite_number(piece)) parts[got++] = *n;
      if (colon == std::string_view::npos) break;
      at = colon + 1;
    }
    const double add = (parts[0] * 3600 + parts[1] * 60 + parts[2]) / 86400;
    // Each part is finite, but a huge hour count can still overflow when multiplied; the date then
    // stands without its time.
    if (std::isfinite(add)) serial += add;
  }
  return serial;
}

std::optional<Item> read_item(const El& el) { return value_of(el.name, el.attr("v")); }

// ---- the cache -----------------------------------------------------------------------

std::optional<std::string> number_format_of(const El& el, const NumFmts& num_fmts) {
  const auto id = attr_u32(el, "numFmtId");
  if (!id || *id == 0) return std::nullopt;
  // The file's own codes are looked up first, so a custom code wins over a built-in one with the
  // same id.
  if (const auto it = num_fmts.find(*id); it != num_fmts.end()) {
    // A custom "General" is no format at all; kept, it would be written
    // back as id 0 and read as none.
    if (it->second == "General") return std::nullopt;
    return it->second;
  }
  // Without this bound the cast would wrap, and id 65550 would be taken for built-in 14.
  if (*id <= 0xFFFF) {
    if (auto code = model_sheet::numfmt::builtin_code(static_cast<std::uint16_t>(*id))) return std::string(*code);
  }
  return std::nullopt;
}

namespace {

Error xml_error(fmt_ooxml::error::Error e) {
  if (auto* x = std::get_if<fmt_ooxml::error::Xml>(&e)) return Error::Xml{std::move(x->part), std::move(x->message)};
  if (auto* m = std::get_if<fmt_ooxml::error::Malformed>(&e))
    return Error::Malformed{std::move(m->part), std::move(m->detail)};
  // Errors other than the two kinds above are passed on whole inside a package error.
  return Error::Package{std::move(e)};
}

std::vector<Item> items_of(const El* list) {
  std::vector<Item> out;
  if (!list) return out;
  for (const El* c : list->elements()) {
    if (auto item = read_item(*c)) out.push_back(std::move(*item));
  }
  return out;
}

std::string formula_text(std::string_view text) {
  // Outer blanks go first so that the equals sign is in front: " =A*2 " becomes "A*2".
  std::string_view t = xml::trim(text);
  while (!t.empty() && t.front() == '=') t.remove_prefix(1);
  return std::string(t);
}

// The grouping of field i, applied to the field; false when the field gets
// none.
bool read_field_group(const El& g, std::uint32_t i, CacheField& field) {
  // Without a "base" the field groups itself. A different base marks a field derived from another
  // one, which read_cache tests to decide whether the records hold values for it.
  const std::uint32_t base = attr_u32(g, "base").value_or(i);
  if (const El* r = g.child("rangePr")) {
    const bool auto_start = attr_flag(*r, "autoStart").value_or(true);
    const bool auto_end = attr_flag(*r, "autoEnd").value_or(true);
    const std::string_view by = r->attr("groupBy").value_or("range");
    if (by == "range") {
      mp::GroupKind::Number n;
      n.start = attr_num(*r, "startNum").value_or(0);
      n.end = attr_num(*r, "endNum").value_or(0);
      n.interval = attr_num(*r, "groupInterval").value_or(1);
      n.auto_start = auto_start;
      n.auto_end = auto_end;
      field.group = mp::FieldGroup{mp::GroupKind(n), base};
    } else {
      const auto level = mp::date_group_by_from_xml_name(by);
      // An unknown date level leaves the field without a group and with its own shared items,
      // since nothing has been assigned yet.
      if (!level) return false;
      mp::GroupKind::Date d;
      d.by = *level;
      const auto start = r->attr("startDate");
      const auto end = r->attr("endDate");
      d.start = start ? serial_of_iso(*start).value_or(0) : 0;
      d.end = end ? serial_of_iso(*end).value_or(0) : 0;
      const auto interval = attr_num(*r, "groupInterval");
      // Clamped before the cast, because converting a double outside the target's range is
      // undefined. 0 becomes 1 and 2.7 is cut to 2.
      d.interval = interval ? static_cast<std::uint32_t>(std::min(std::max(*interval, 1.0), 4294967295.0)) : 1;
      d.auto_start = auto_start;
      d.auto_end = auto_end;
      field.group = mp::FieldGroup{mp::GroupKind(d), base};
    }
  } else if (const El* dp = g.child("discretePr")) {
    mp::GroupKind::Items items;
    for (const El* x : dp->elements()) {
      // A missing index still adds an entry, as 0, so that later entries keep their positions in
      // the map.
      if (x->name == "x") items.map.push_back(attr_u32(*x, "v").value_or(0));
    }
    field.group = mp::FieldGroup{mp::GroupKind(std::move(items)), base};
  } else {
    return false;
  }
  // The group's items replace the field's own as the visible ones. The originals live on in
  // read_cache's as_read, which the record indexes refer to.
  field.shared_items = items_of(g.child("groupItems"));
  return true;
}

mp::PivotSource source_of(const El& root) {
  const El* cs = root.child("cacheSource");
  const El* ws = cs ? cs->child("worksheetSource") : nullptr;
  if (ws) {
    const auto ref = ws->attr("ref");
    const auto sheet = ws->attr("sheet");
    const auto rect = ref ? a1::parse_range(*ref) : std::nullopt;
    // A range needs both a readable reference and a sheet. Otherwise the name is tried, and with
    // neither the source is an empty name.
    if (rect && sheet) return mp::PivotSource::range(std::string(*sheet), rect->r0, rect->c0, rect->r1, rect->c1);
    if (const auto name = ws->attr("name")) return mp::PivotSource(mp::PivotSource::Name{std::string(*name)});
  }
  return mp::PivotSource(mp::PivotSource::Name{});
}

std::optional<std::string> read_only_reason(const El& root) {
  const El* cs = root.child("cacheSource");
  if (!cs) return "no worksheet source";
  // A missing type counts as a worksheet. Otherwise the type itself makes the reason, as in
  // "external source".
  if (const auto type = cs->attr("type"); type && *type != "worksheet") return std::string(*type) + " source";
  if (!cs->child("worksheetSource")) return "no worksheet source";
  if (root.child("cacheHierarchies")) return "OLAP cache";
  return std::nullopt;
}

// The records streamed into `out`: false when records times fields pass
// the cap (the rest is still checked for well-formedness). Without `out`
// the part is only checked.
std::expected<bool, Error> read_records(std::string_view bytes, const std::vector<std::vector<Item>>& as_read,
                                        const std::vector<std::uint32_t>& database, std::size_t n_fields,
                                        std::vector<mp::Record>* rows) {
  codec::xml::Tokenizer tok(bytes);
  const auto fail = [](const codec::xml::XmlError& e) { return Error(Error::Xml{"pivotCacheRecords", e.message}); };
  // At least 1, so that records of a cache without fields still count towards the cap.
  const std::uint64_t per_record = std::max<std::uint64_t>(n_fields, 1);
  std::vector<mp::Record> none;
  std::vector<mp::Record>& out = rows ? *rows : none;
  // When only checking, this starts false, so no record is opened and the empty as_read and
  // database are never indexed.
  bool within = rows != nullptr;
  bool seen_root = false;
  std::size_t depth = 0;
  bool in_record = false;
  std::size_t k = 0;
  std::string scratch;
  const auto local = [](std::string_view q) {
    const std::size_t colon = q.find(':');
    return colon == std::string_view::npos ? q : q.substr(colon + 1);
  };
  while (true) {
    auto ev = tok.next();
    if (!ev) return std::unexpected(fail(ev.error()));
    const codec::xml::Event& e = *ev;
    if (e.kind == codec::xml::EventKind::Eof) break;
    const bool start = e.kind == codec::xml::EventKind::Start;
    const bool empty = e.kind == codec::xml::EventKind::Empty;
    if (e.kind == codec::xml::EventKind::End) {
      // The depth is the number of open elements: the root is 1, a record 2. An end at depth 2
      // therefore closes the record, and must be tested before the count goes down.
      if (depth == 2) in_record = false;
      if (depth > 0) --depth;
      if (depth == 0 && seen_root) break;
      continue;
    }
    if (!start && !empty) continue;
    if (depth == 0) {
      if (seen_root) break;
      seen_root = true;
      if (start) ++depth;
      else break;
      continue;
    }
    if (depth == 1) {
      if (within && local(e.name) == "r") {
        // Tested before the record is added, so the rows held never pass the cap.
        if ((out.size() + 1) * per_record > kMaxCacheItems) {
          within = false;
          // Swapping with an empty vector gives the memory back at once, which clear() would not.
          // The loop then runs on only to find malformed XML.
          std::vector<mp::Record>().swap(out);
        } else {
          // The record has a slot for each field, also for those without values in the part; these
          // keep the default item.
          out.emplace_back(n_fields);
          // A self-closing record has no children and no end event to clear the flag.
          in_record = start;
          k = 0;
        }
      }
    } else if (depth == 2 && in_record && within) {
      if (k < database.size()) {
        // Values are matched to fields by position: with database {0, 2}, the second value goes to
        // field 2. The position advances even when the value proves unreadable, so the ones after
        // it stay in line.
        const std::uint32_t f = database[k++];
        const std::string_view name = local(e.name);
        Item& slot = out.back()[f];
        if (name == "x") {
          const auto v = fmt_ooxml::xml::attr_local(e, "v", scratch);
          const std::uint32_t index = v ? xml::parse_number<std::uint32_t>(*v).value_or(0) : 0;
          // An index past the shared items leaves the slot at its default.
          if (index < as_read[f].size()) slot = as_read[f][index];
        } else if (auto item = value_of(name, fmt_ooxml::xml::attr_local(e, "v", scratch))) {
          slot = std::move(*item);
        }
      }
    }
    // Self-closing elements do not change the depth, as no end event follows them. Elements nested
    // inside a value lie at depth 3 or more and are passed over.
    if (start) ++depth;
  }
  // False means only that the cap was passed; a check without rows succeeds once the XML has been
  // read.
  return rows == nullptr || within;
}

}  // namespace

std::expected<ReadCache, Error> read_cache(const El& root, std::string_view definition,
                                           std::optional<std::string_view> records, std::uint32_t id,
                                           const NumFmts& num_fmts) {
  ReadCache out;
  PivotCache& cache = out.cache;
  cache.id = id;
  cache.source = source_of(root);
  cache.refresh_on_load = attr_flag(root, "refreshOnLoad").value_or(false);
  cache.stale = false;
  // Builds a new cache instead of returning the half-read one, so a read-only cache carries its
  // id, source, refresh flag and raw texts but no fields or records.
  const auto keep = [&](std::string reason) -> std::expected<ReadCache, Error> {
    bool repaired = false;
    ReadCache kept;
    kept.cache.id = id;
    kept.cache.source = cache.source;
    kept.cache.refresh_on_load = cache.refresh_on_load;
    kept.cache.raw = mp::RawPivotXml::from_bytes(reason, definition, records, repaired);
    kept.reason = std::move(reason);
    return kept;
  };
  if (auto reason = read_only_reason(root)) {
    // The records are checked all the same: a part that is not well formed
    // ends the load whatever the cache is.
    if (records) {
      if (auto r = read_records(*records, {}, {}, 0, nullptr); !r) return std::unexpected(std::move(r.error()));
    }
    return keep(std::move(*reason));
  }

  std::vector<std::uint32_t> database;
  std::vector<std::vector<Item>> as_read;
  std::vector<bool> dates;
  if (const El* list = root.child("cacheFields")) {
    for (const El* f : list->elements()) {
      if (f->name != "cacheField") continue;
      // The index counts cacheField elements only, so it equals the field's place in cache.fields,
      // and in dates and as_read, which grow together below.
      const auto i = static_cast<std::uint32_t>(cache.fields.size());
      CacheField field(xml::decode_x_escapes(f->attr("name").value_or("")));
      field.number_format = number_format_of(*f, num_fmts);
      if (const auto formula = f->attr("formula")) {
        field.formula = formula_text(*formula);
        field.kind = mp::FieldKind::Number;
      }
      // The records hold values for database fields only. A calculated field is computed from its
      // formula, so it never counts, whatever its attribute says.
      const bool is_database = !field.formula && attr_flag(*f, "databaseField").value_or(true);
      if (is_database) database.push_back(i);
      const El* shared = f->child("sharedItems");
      std::vector<Item> items = items_of(shared);
      // Copied, not moved: grouping may replace the field's list, while the original order is
      // still needed to resolve record indexes.
      field.shared_items = items;
      if (const El* g = f->child("fieldGroup")) {
        // A field grouped over another field has no values in the records. Its index was pushed
        // last, so one pop removes it; left in, it would shift each later value of a record by one
        // field.
        if (read_field_group(*g, i, field) && field.group->base != i) {
          if (is_database) database.pop_back();
        }
      }
      bool date = false;
      if (shared) {
        // Either sign is enough, the attribute or an actual "d" item, since the items themselves
        // have already become numbers.
        date = attr_flag(*shared, "containsDate").value_or(false) || shared->child("d") != nullptr;
      }
      if (date && !field.number_format) field.number_format = "m/d/yyyy";
      dates.push_back(date);
      as_read.push_back(std::move(items));
      cache.fields.push_back(std::move(field));
    }
  }

  if (records) {
    std::vector<mp::Record> rows;
    auto within = read_records(*records, as_read, database, cache.fields.size(), &rows);
    if (!within) return std::unexpected(std::move(within.error()));
    // Drops the fields read so far as well and keeps the texts; only a malformed part is an error.
    if (!*within) return keep("too many records");
    cache.records = std::move(rows);
  }

  if (const El* list = root.child("calculatedItems")) {
    for (const El* c : list->elements()) {
      if (c->name != "calculatedItem") continue;
      const auto formula = c->attr("formula");
      const El* area = c->child("pivotArea");
      const El* refs = area ? area->child("references") : nullptr;
      const El* ref = refs ? refs->child("reference") : nullptr;
      const auto field = ref ? attr_u32(*ref, "field") : std::nullopt;
      const El* x = ref ? ref->child("x") : nullptr;
      // An entry without a formula, a field or an item reference is skipped without a note, and
      // the load goes on.
      if (!formula || !field || !x) continue;
      const std::uint32_t item = attr_u32(*x, "v").value_or(0);
      // Both indexes are checked before use. The list can be dereferenced because each field was
      // given one above, though perhaps an empty one; with a grouping, the item counts among the
      // group's items.
      if (*field >= cache.fields.size() || item >= cache.fields[*field].shared_items->size()) continue;
      cache.calculated_items.push_back(mp::CalculatedItem{*field, item, formula_text(*formula)});
    }
  }

  cache.normalize();
  // Done after normalize so that the date kind set here is the one that stays.
  for (std::size_t i = 0; i < cache.fields.size(); ++i) {
    if (dates[i]) cache.fields[i].kind = mp::FieldKind::Date;
  }
  return out;
}

// Gives load() access to the file-local conversion, for cache definitions and table parts that do
// not parse.
Error part_xml_error(fmt_ooxml::error::Error e) { return xml_error(std::move(e)); }

}  // namespace fmt_xlsx::pivot
