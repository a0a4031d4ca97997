// Slicer caches and slicers read from a file and installed in the workbook:
// the caches the workbook part lists, each worksheet's slicer parts placed by
// their drawing frames, and an install that keeps what the model accepts.
#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

#include "codec/xml.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/slicer.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx::slicer {

using fmt_ooxml::Package;
using fmt_ooxml::PartName;
using fmt_ooxml::xml::El;
using model_sheet::Workbook;
using model_sheet::slicer::Slicer;
using model_sheet::slicer::SlicerCache;
using model_sheet::slicer::SlicerSort;
using model_sheet::slicer::SlicerSource;
using model_sheet::slicer::SlicerState;
namespace ev = engine_formula::value;

namespace {

std::optional<std::uint32_t> attr_u32(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return std::nullopt;
  return xml::parse_number<std::uint32_t>(*v);
}

// Trimmed, an optional sign and decimal digits within 64 bits.
std::optional<std::int64_t> parse_i64(std::string_view text) {
  text = xml::trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

// The number at the end of a part name, trailing ".xml"s removed; names
// without one (or with one past 64 bits) sort last.
std::uint64_t order_key(std::string_view name) {
  while (name.ends_with(".xml")) name.remove_suffix(4);
  std::size_t start = name.size();
  while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9') --start;
  const std::string_view digits = name.substr(start);
  std::uint64_t key = 0;
  if (digits.empty()) return std::numeric_limits<std::uint64_t>::max();
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), key);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::numeric_limits<std::uint64_t>::max();
  return key;
}

warn::Note part_note(std::string_view key, const PartName& part) { return warn::Note(key).with("part", part.str()); }

std::string_view local_name(std::string_view qualified) {
  const auto colon = qualified.rfind(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// A cache part as read: its tree, and the "i" elements of the first
// "items" of the first "tabular" of the root's first "data" as (x, hidden)
// pairs. A pivot field's item list can be as long as the field, so it is
// streamed rather than built as elements: the tree is parsed from the part
// with that list's content cut out.
using Items = std::vector<std::pair<std::optional<std::uint32_t>, bool>>;
struct CachePart {
  El root;
  Items items;
};

// One "i" element: its index and whether it is hidden (not "s" true).
void push_item(const codec::xml::Event& e, std::string& scratch, Items& items) {
  const auto x = fmt_ooxml::xml::attr_local(e, "x", scratch);
  const std::optional<std::uint32_t> index = x ? xml::parse_number<std::uint32_t>(*x) : std::nullopt;
  const auto sel = fmt_ooxml::xml::attr_local(e, "s", scratch);
  items.emplace_back(index, !(sel && fmt_ooxml::xml::parse_bool(*sel).value_or(false)));
}

// The byte range of the content of that "items" element; none when there
// is no such element or the text is not well formed (the full parse then
// reports that).
std::optional<std::pair<std::size_t, std::size_t>> item_list_range(std::string_view text) {
  // The path below the root; only the first child of each name counts, as
  // El::child takes it.
  constexpr std::string_view kPath[] = {"data", "tabular", "items"};
  codec::xml::Tokenizer tok(text);
  std::size_t matched = 0;  // path elements open, the root not counted
  std::size_t depth = 0;    // open elements, the root counted
  for (;;) {
    auto e = tok.next();
    if (!e) return std::nullopt;
    const bool tag = e->kind == codec::xml::EventKind::Start || e->kind == codec::xml::EventKind::Empty;
    // A direct child of the deepest open path element (the root at first).
    if (tag && depth >= 1 && depth == matched + 1 && local_name(e->name) == kPath[matched]) {
      if (e->kind == codec::xml::EventKind::Empty) return std::nullopt;
      ++depth;
      if (++matched < 3) continue;
      auto sub = tok.skip_element();
      if (!sub) return std::nullopt;
      const auto begin = static_cast<std::size_t>(sub->inner.data() - text.data());
      return std::pair{begin, begin + sub->inner.size()};
    }
    switch (e->kind) {
      case codec::xml::EventKind::Start:
        ++depth;
        break;
      case codec::xml::EventKind::End:
        // The deepest path element closes without the list below it.
        if (matched > 0 && depth == matched + 1) return std::nullopt;
        if (--depth == 0) return std::nullopt;
        break;
      case codec::xml::EventKind::Eof:
        return std::nullopt;
      default:
        break;
    }
  }
}

// A list written exactly as this program and Excel write it, one
// <i x="N"/> or <i x="N" s="1"/> after another, read without the
// tokenizer; false (and `items` to be dropped) for anything else.
bool read_plain_items(std::string_view s, Items& items) {
  constexpr std::string_view kOpen = "<i x=\"", kHidden = "\"/>", kShown = "\" s=\"1\"/>";
  std::size_t p = 0;
  while (p < s.size()) {
    if (s.substr(p, kOpen.size()) != kOpen) return false;
    p += kOpen.size();
    std::uint64_t v = 0;
    std::size_t digits = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9' && digits <= 10) {
      v = v * 10 + static_cast<std::uint64_t>(s[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0 || digits > 10 || v > std::numeric_limits<std::uint32_t>::max()) return false;
    if (s.substr(p, kHidden.size()) == kHidden) {
      items.emplace_back(static_cast<std::uint32_t>(v), true);
      p += kHidden.size();
    } else if (s.substr(p, kShown.size()) == kShown) {
      items.emplace_back(static_cast<std::uint32_t>(v), false);
      p += kShown.size();
    } else {
      return false;
    }
  }
  return true;
}

// Any other list: the direct "i" children through the tokenizer.
bool read_items(std::string_view list, Items& items) {
  codec::xml::Tokenizer tok(list);
  std::size_t level = 0;
  std::string scratch;
  for (;;) {
    auto e = tok.next();
    if (!e) return false;
    switch (e->kind) {
      case codec::xml::EventKind::Eof:
        return true;
      case codec::xml::EventKind::Start:
      case codec::xml::EventKind::Empty:
        if (level == 0 && local_name(e->name) == "i") push_item(*e, scratch, items);
        if (e->kind == codec::xml::EventKind::Start) ++level;
        break;
      case codec::xml::EventKind::End:
        --level;
        break;
      default:
        break;
    }
  }
}

std::optional<CachePart> parse_cache_part(std::string_view text, std::string_view part) {
  CachePart out;
  auto range = item_list_range(text);
  if (range) {
    const std::string_view list = text.substr(range->first, range->second - range->first);
    // An element the tree searches for anywhere would be missed in a cut
    // list: such a part is read whole.
    if (!read_plain_items(list, out.items)) {
      out.items.clear();
      if (list.find("tableSlicerCache") != std::string_view::npos || !read_items(list, out.items)) range.reset();
    }
  }
  if (!range) {
    out.items.clear();
    auto root = fmt_ooxml::xml::parse(text, part);
    if (!root) return std::nullopt;
    out.root = std::move(*root);
    const El* data = out.root.child("data");
    const El* tabular = data ? data->child("tabular") : nullptr;
    const El* items = tabular ? tabular->child("items") : nullptr;
    if (items) {
      for (const El* i : items->elements()) {
        if (i->name != "i") continue;
        const auto s = i->attr("s");
        out.items.emplace_back(attr_u32(*i, "x"), !(s && fmt_ooxml::xml::parse_bool(*s).value_or(false)));
      }
    }
    return out;
  }
  // The rest of the part, the list's content cut out, as a tree.
  std::string rest;
  rest.reserve(text.size() - (range->second - range->first));
  rest.append(text.substr(0, range->first));
  rest.append(text.substr(range->second));
  auto root = fmt_ooxml::xml::parse(rest, part);
  if (!root) return std::nullopt;
  out.root = std::move(*root);
  return out;
}

// The connected pivot tables of a pivot slicer cache: "tabId" counts every
// sheet in tab order, chart sheets included.
std::vector<std::uint32_t> connected_pivots(const El& root, const Workbook& wb) {
  std::vector<std::uint32_t> out;
  const El* list = root.child("pivotTables");
  if (!list) return out;
  const auto sheets = wb.sheets();
  for (const El* e : list->elements()) {
    if (e->name != "pivotTable") continue;
    const auto tab = attr_u32(*e, "tabId");
    const auto name = e->attr("name");
    if (!tab || !name || *tab < 1 || *tab > sheets.size()) continue;
    for (const auto& pt : wb.pivots(sheets[*tab - 1].first)) {
      if (ev::ascii_ieq(pt.name, *name)) {
        out.push_back(pt.id);
        break;
      }
    }
  }
  return out;
}

// One cache part read into a cache, or the note that drops it.
std::optional<SlicerCache> read_cache(const CachePart& read, const PartName& part, const Workbook& wb,
                                      std::vector<warn::Note>& notes) {
  const El& root = read.root;
  const auto name = root.attr("name");
  const auto source_name = root.attr("sourceName");
  if (!name || !source_name) {
    notes.push_back(part_note("xlsx.slicerCache.noName", part));
    return std::nullopt;
  }
  SlicerCache cache;
  cache.name = std::string(*name);
  cache.source_name = std::string(*source_name);
  const El* data = root.child("data");
  const El* tabular = data ? data->child("tabular") : nullptr;
  if (const El* t = root.find("tableSlicerCache")) {
    const auto table = attr_u32(*t, "tableId");
    const auto column = attr_u32(*t, "column");
    if (!table || !column) {
      notes.push_back(part_note("xlsx.slicerCache.noTable", part));
      return std::nullopt;
    }
    cache.source = SlicerSource{SlicerSource::Table{*table, *column}};
    cache.sort = t->attr("sortOrder") == "descending" ? SlicerSort::Descending : SlicerSort::Ascending;
    return cache;
  }
  if (!tabular) {
    notes.push_back(part_note("xlsx.slicerCache.unsupported", part));
    return std::nullopt;
  }
  const auto pivot_cache_id = attr_u32(*tabular, "pivotCacheId");
  if (!pivot_cache_id) {
    notes.push_back(part_note("xlsx.slicerCache.noPivot", part));
    return std::nullopt;
  }
  SlicerSource::Pivot source;
  source.pivots = connected_pivots(root, wb);
  source.cache = *pivot_cache_id;
  if (!source.pivots.empty()) {
    if (const auto hit = wb.pivot(source.pivots.front())) source.cache = hit->second->cache_id;
  }
  const auto* pc = wb.pivot_cache(source.cache);
  std::optional<std::uint32_t> field;
  if (pc) {
    for (std::size_t i = 0; i < pc->fields.size(); ++i) {
      if (ev::ascii_ieq(pc->fields[i].name, cache.source_name)) {
        field = static_cast<std::uint32_t>(i);
        break;
      }
    }
  }
  if (!field) {
    notes.push_back(part_note("xlsx.slicerCache.fieldMissing", part).with("field", cache.source_name));
    return std::nullopt;
  }
  source.field = *field;
  // Only positions of the field's items can be hidden: a file listing
  // millions of others must not build a set of them.
  const std::size_t items = pc->fields[*field].shared_items->size();
  // Marked first and taken in ascending order, the set is built in one
  // linear pass whatever order the file lists the items in.
  std::vector<bool> off(items);
  for (const auto& [x, hidden] : read.items)
    if (hidden && x && *x < items) off[*x] = true;
  for (std::uint32_t x = 0; x < items; ++x)
    if (off[x]) cache.hidden.insert(cache.hidden.end(), x);
  cache.sort = tabular->attr("sortOrder") == "descending" ? SlicerSort::Descending : SlicerSort::Ascending;
  cache.source = SlicerSource{std::move(source)};
  return cache;
}

// Phase 1: every listed cache part, in the order of the numbers that end
// their part names.
std::vector<SlicerCache> read_caches(const Package& pkg, const PartName& book, const Workbook& wb,
                                     std::span<const std::string> rids, std::set<PartName>& consumed,
                                     std::vector<warn::Note>& notes) {
  std::vector<std::pair<std::uint64_t, SlicerCache>> list;
  for (const std::string& rid : rids) {
    const auto name = resolve(pkg, book, rid);
    if (!name) {
      notes.push_back(warn::Note("xlsx.slicerCache.relMissing").with("rid", rid));
      continue;
    }
    const auto* part = pkg.part(*name);
    std::optional<CachePart> root;
    if (part) root = parse_cache_part(part->data, name->str());
    if (!root) {
      notes.push_back(part_note("xlsx.slicerCache.unreadable", *name));
      continue;
    }
    consumed.insert(*name);
    if (auto cache = read_cache(*root, *name, wb, notes)) list.emplace_back(order_key(name->str()), std::move(*cache));
  }
  std::ranges::stable_sort(list, {}, &std::pair<std::uint64_t, SlicerCache>::first);
  std::vector<SlicerCache> out;
  out.reserve(list.size());
  for (auto& [key, cache] : list) out.push_back(std::move(cache));
  return out;
}

Slicer read_slicer(const El& e, const model_sheet::chart::ChartAnchor& anchor) {
  Slicer s;
  s.anchor = anchor;
  s.name = std::string(*e.attr("name"));
  s.cache = std::string(*e.attr("cache"));
  const auto caption = e.attr("caption");
  s.caption = caption ? std::string(*caption) : s.name;
  const auto style = e.attr("style");
  s.style = style && model_sheet::slicer::is_builtin_slicer_style(*style)
                ? std::string(*style)
                : std::string(model_sheet::slicer::kDefaultStyle);
  const auto show = e.attr("showCaption");
  s.show_caption = show ? fmt_ooxml::xml::parse_bool(*show).value_or(true) : true;
  const auto columns = e.attr("columnCount");
  const auto count = columns ? parse_i64(*columns) : std::nullopt;
  s.columns = count ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(*count, 1, model_sheet::slicer::kMaxColumns))
                    : 1;
  const auto height = e.attr("rowHeight");
  const auto h = height ? parse_i64(*height) : std::nullopt;
  s.row_height = h && *h > 0 ? *h : model_sheet::slicer::kDefaultRowHeight;
  s.id = 0;
  return s;
}

// Phase 2: each worksheet's slicer parts, placed by the frames of the same
// name and numbered in drawing order over the whole workbook.
std::vector<std::pair<engine_formula::SheetId, std::vector<Slicer>>> read_slicers(
    const Package& pkg, std::span<const tables::SheetRef> sheets, const SlicerFrames& frames,
    std::set<PartName>& consumed, std::vector<warn::Note>& notes) {
  std::vector<std::pair<engine_formula::SheetId, std::vector<Slicer>>> out;
  static const std::vector<SlicerFrame> kNoFrames;
  std::uint32_t next_id = 1;
  for (const tables::SheetRef& sheet : sheets) {
    const fmt_ooxml::Relationships* rels = pkg.relationships(sheet.part);
    if (!rels) continue;
    const auto found = frames.find(sheet.id);
    const auto& sheet_frames = found == frames.end() ? kNoFrames : found->second;
    // Frame position by name: the first frame of each name.
    std::unordered_map<std::string, std::size_t> frame_at;
    for (std::size_t i = 0; i < sheet_frames.size(); ++i) frame_at.emplace(sheet_frames[i].name, i);
    std::vector<std::pair<std::size_t, Slicer>> list;
    for (const auto& rel : *rels) {
      if (rel.rel_type != kSlicerRel) continue;
      const auto name = sheet.part.resolve(rel.target);
      if (!name) continue;
      const auto* part = pkg.part(*name);
      std::optional<El> root;
      if (part) {
        if (auto parsed = fmt_ooxml::xml::parse(part->data, name->str())) root = std::move(*parsed);
      }
      if (!root) {
        notes.push_back(warn::Note("xlsx.slicer.partMissing").with("sheet", sheet.name).with("part", name->str()));
        continue;
      }
      consumed.insert(*name);
      for (const El* e : root->elements()) {
        if (e->name != "slicer" || !e->attr("name") || !e->attr("cache")) continue;
        const auto at = frame_at.find(std::string(*e->attr("name")));
        if (at == frame_at.end()) {
          notes.push_back(warn::Note("xlsx.slicer.noPosition").with("sheet", sheet.name).with("name", *e->attr("name")));
          continue;
        }
        Slicer s = read_slicer(*e, sheet_frames[at->second].anchor);
        s.z_index = sheet_frames[at->second].z_index;
        list.emplace_back(at->second, std::move(s));
      }
    }
    std::ranges::stable_sort(list, {}, &std::pair<std::size_t, Slicer>::first);
    std::vector<Slicer> slicers;
    slicers.reserve(list.size());
    for (auto& [pos, s] : list) {
      s.id = next_id++;
      slicers.push_back(std::move(s));
    }
    if (!slicers.empty()) out.emplace_back(sheet.id, std::move(slicers));
  }
  return out;
}

// Removes the slicers whose cache is not among `caches` (ASCII case aside),
// and the sheets left without slicers.
void keep_slicers_of(std::vector<std::pair<engine_formula::SheetId, std::vector<Slicer>>>& sheets,
                     const std::vector<SlicerCache>& caches) {
  std::unordered_set<std::string> names;
  for (const SlicerCache& c : caches) names.insert(ev::ascii_lower(c.name));
  for (auto& [sheet, list] : sheets)
    std::erase_if(list, [&](const Slicer& s) { return !names.contains(ev::ascii_lower(s.cache)); });
  std::erase_if(sheets, [](const auto& entry) { return entry.second.empty(); });
}

// Phase 3: the whole state, else each cache on its own against the names of
// those accepted before it, else each slicer on its own likewise; what is
// refused is dropped with a note, the rest installed.
void install(Workbook& wb, std::vector<SlicerCache> caches,
             std::vector<std::pair<engine_formula::SheetId, std::vector<Slicer>>> sheets,
             std::span<const tables::SheetRef> sheet_refs, std::vector<warn::Note>& notes) {
  if (caches.empty() && sheets.empty()) return;
  keep_slicers_of(sheets, caches);
  // The model does not check hidden items, and a field's list can be long:
  // the trials go without them and the installed caches get them back.
  std::vector<std::set<std::uint32_t>> hidden(caches.size());
  for (std::size_t i = 0; i < caches.size(); ++i) hidden[i] = std::move(caches[i].hidden);
  const auto give_back = [&](std::span<const std::size_t> at) {
    for (std::size_t k = 0; k < at.size() && k < wb.slicer_caches.size(); ++k)
      wb.slicer_caches[k].hidden = std::move(hidden[at[k]]);
  };
  std::vector<std::size_t> all(caches.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  auto first = wb.set_slicer_state(SlicerState{caches, sheets});
  if (first) return give_back(all);
  const std::string e1 = first.error().to_string();

  // A cache is accepted when the model takes it alone (valid name, source
  // that exists) and no accepted cache has its name: the same outcome as
  // trying the growing list, one check per cache.
  std::vector<SlicerCache> accepted;
  std::vector<std::size_t> accepted_at;
  std::unordered_set<std::string> accepted_names;
  for (std::size_t i = 0; i < caches.size(); ++i) {
    const SlicerCache& c = caches[i];
    const std::string lower = ev::ascii_lower(c.name);
    if (accepted_names.contains(lower)) continue;
    if (!wb.set_slicer_state(SlicerState{{c}, {}})) continue;
    accepted_names.insert(lower);
    accepted.push_back(c);
    accepted_at.push_back(i);
  }
  keep_slicers_of(sheets, accepted);
  // The set may fail on its slicers alone, every cache accepted: the notes
  // of the dropped slicers then say what went.
  if (accepted.size() < caches.size())
    notes.push_back(warn::Note("xlsx.slicerCache.dropped")
                        .with("dropped", caches.size() - accepted.size())
                        .with("total", caches.size())
                        .with("error", e1));
  if (wb.set_slicer_state(SlicerState{accepted, sheets})) return give_back(accepted_at);

  // Each slicer alone with its own cache, and no accepted slicer with its
  // name: a repeated name drops only the slicers that repeat it.
  std::unordered_map<std::string, const SlicerCache*> by_name;
  for (const SlicerCache& c : accepted) by_name.emplace(ev::ascii_lower(c.name), &c);
  std::unordered_set<std::string> slicer_names;
  std::unordered_set<std::uint32_t> ids;
  std::vector<std::pair<engine_formula::SheetId, std::vector<Slicer>>> kept;
  for (auto& [sheet, list] : sheets) {
    std::string sheet_name;
    for (const tables::SheetRef& r : sheet_refs)
      if (r.id == sheet) sheet_name = r.name;
    std::vector<Slicer> left;
    for (Slicer& s : list) {
      const std::string lower = ev::ascii_lower(s.name);
      std::optional<std::string> error;
      if (slicer_names.contains(lower) || ids.contains(s.id)) {
        error = fmt::format("duplicate slicer name \"{}\"", s.name);
      } else {
        const SlicerCache* cache = by_name.at(ev::ascii_lower(s.cache));
        if (auto alone = wb.set_slicer_state(SlicerState{{*cache}, {{sheet, {s}}}}); !alone)
          error = alone.error().to_string();
      }
      if (error) {
        notes.push_back(
            warn::Note("xlsx.slicer.refused").with("sheet", sheet_name).with("name", s.name).with("error", *error));
        continue;
      }
      slicer_names.insert(lower);
      ids.insert(s.id);
      left.push_back(std::move(s));
    }
    if (!left.empty()) kept.emplace_back(sheet, std::move(left));
  }
  auto last = wb.set_slicer_state(SlicerState{accepted, kept});
  if (last) return give_back(accepted_at);
  notes.push_back(warn::Note("xlsx.slicer.dropped").with("error", last.error().to_string()));
  (void)wb.set_slicer_state(SlicerState{});
}

}  // namespace

std::optional<PartName> resolve(const Package& pkg, const PartName& book, std::string_view rid) {
  const fmt_ooxml::Relationships* rels = pkg.relationships(book);
  if (!rels) return std::nullopt;
  const fmt_ooxml::Relationship* rel = rels->get(rid);
  if (!rel || rel->external || rel->rel_type != kSlicerCacheRel) return std::nullopt;
  auto name = book.resolve(rel->target);
  if (!name) return std::nullopt;
  return std::move(*name);
}

std::set<std::string> cache_names(const Package& pkg, const PartName& book, std::span<const std::string> rids) {
  std::set<std::string> out;
  for (const std::string& rid : rids) {
    const auto name = resolve(pkg, book, rid);
    if (!name) continue;
    const auto* part = pkg.part(*name);
    if (!part) continue;
    auto root = fmt_ooxml::xml::parse(part->data, name->str());
    if (!root) continue;
    if (auto n = root->attr("name")) {
      std::string lower(*n);
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      out.insert(std::move(lower));
    }
  }
  return out;
}

std::vector<warn::Note> load(const Package& pkg, const PartName& book, Workbook& wb, std::span<const std::string> rids,
                             std::span<const tables::SheetRef> sheets, const SlicerFrames& frames,
                             std::set<PartName>& consumed) {
  std::vector<warn::Note> notes;
  auto caches = read_caches(pkg, book, wb, rids, consumed, notes);
  auto slicers = read_slicers(pkg, sheets, frames, consumed, notes);
  install(wb, std::move(caches), std::move(slicers), sheets, notes);
  return notes;
}

}  // namespace fmt_xlsx::slicer
