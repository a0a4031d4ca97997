// Data references, caches and literals of chart parts.
#include "chart/data.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "engine_formula/value/text.h"

namespace fmt_ooxml::chart {

namespace {

using Entry = std::pair<cm::ChartValue, std::string>;

std::string trimmed_text(const xml::El& e) {
  return std::string(engine_formula::value::trim_unicode(e.text()));
}

// The entries to write: resolved pairs, or stored values whose texts are
// made from the values themselves when needed.
struct Entries {
  const std::vector<Entry>* pairs = nullptr;
  const cm::ChartValues* values = nullptr;

  std::size_t size() const { return pairs ? pairs->size() : values->size(); }
};

// The text of a stored value: its number text or its text; `buf` holds
// kNumberTextMax characters.
std::string_view value_text(const cm::ChartValue& v, char* buf) {
  if (const double* d = v.as_number()) return std::string_view(buf, number_text_to(buf, *d) - buf);
  if (const std::string* t = v.as_text()) return *t;
  return {};
}

// Bytes gathered on the stack and handed to the writer a few kilobytes at a
// time, so a million points cost a few hundred appends.
class Chunk {
 public:
  explicit Chunk(xml::XmlOut& out) : out_(out) {}
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() { flush(); }
  // Room for `n` more bytes at the returned place; commit(end) keeps them.
  char* room(std::size_t n) {
    if (used_ + n > sizeof buf_) flush();
    return buf_ + used_;
  }
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - buf_); }
  void flush() {
    if (used_) out_.raw(std::string_view(buf_, used_));
    used_ = 0;
  }

 private:
  xml::XmlOut& out_;
  std::size_t used_ = 0;
  char buf_[32768];
};

// The points are appended as ready-made bytes: indices and number texts
// never need escaping, and a million points must not pay for the writer's
// per-element work.
void write_points(xml::XmlOut& out, const Entries& entries, bool numeric, std::string_view format_code) {
  if (numeric) out.text_el("c:formatCode", {}, format_code);
  char buf[kNumberTextMax];
  const std::size_t n = entries.size();
  out.empty("c:ptCount", {{"val", std::string_view(buf, std::to_chars(buf, buf + sizeof buf, n).ptr - buf)}});
  static constexpr std::string_view kOpen = "<c:pt idx=\"";
  static constexpr std::string_view kMid = "\"><c:v>";
  static constexpr std::string_view kClose = "</c:v></c:pt>";
  // An index, the tags and a number text fit in this many bytes.
  constexpr std::size_t kPointMax = kNumberTextMax + 64;
  Chunk chunk(out);
  std::string scratch;
  // One point: numbers are skipped unless numeric, blanks with no text
  // always.
  auto point = [&](std::size_t k, const cm::ChartValue& value, std::string_view text) {
    char* const start = chunk.room(kPointMax);
    char* p = std::copy(kOpen.begin(), kOpen.end(), start);
    p = std::to_chars(p, start + kPointMax, k).ptr;
    p = std::copy(kMid.begin(), kMid.end(), p);
    if (numeric) {
      p = number_text_to(p, *value.as_number());
      chunk.commit(std::copy(kClose.begin(), kClose.end(), p));
      return;
    }
    scratch.clear();
    xml::append_char_data(scratch, text);
    if (scratch.size() + kClose.size() <= kPointMax - static_cast<std::size_t>(p - start)) {
      p = std::copy(scratch.begin(), scratch.end(), p);
      chunk.commit(std::copy(kClose.begin(), kClose.end(), p));
      return;
    }
    chunk.commit(p);
    chunk.flush();
    out.raw(scratch);
    out.raw(kClose);
  };
  if (entries.pairs) {
    for (std::size_t k = 0; k < n; ++k) {
      const auto& [value, text] = (*entries.pairs)[k];
      if (numeric ? !value.as_number() : value.is_blank() && text.empty()) continue;
      point(k, value, text);
    }
    chunk.flush();
    return;
  }
  // Stored values: a blank has no text, so only the held points are written.
  for (const cm::ChartValues::Point& p : entries.values->points()) {
    if (numeric && !p.value.as_number()) continue;
    point(p.index, p.value, numeric ? std::string_view() : value_text(p.value, buf));
  }
  chunk.flush();
}

// The most levels one category reference keeps from a file.
constexpr std::size_t kMaxLevels = 64;

// The levels of a multi-level cache, labels first: each "c:lvl" as long as
// the cache's count says (or its own points reach). A cache without levels
// gives labels of that count, all blank.
void read_levels(const xml::El& cache, cm::DataRef::Ref& ref, ReaderNotes& notes) {
  std::size_t declared = 0;
  if (auto count = child_val(cache, "ptCount")) {
    if (auto n = parse_u64(*count)) declared = static_cast<std::size_t>(std::min<std::uint64_t>(*n, kMaxCacheLength));
  }
  std::vector<cm::ChartValues> levels;
  for (const xml::El* lvl : cache.elements()) {
    if (lvl->name != "lvl") continue;
    if (levels.size() == kMaxLevels) {
      notes.add("category levels past " + std::to_string(kMaxLevels));
      break;
    }
    cm::ChartValues values = cache_values(*lvl, CacheMode::Texts, notes);
    if (values.size() < declared) values.resize(values.size() + notes.budget().grant(declared - values.size(), std::nullopt));
    levels.push_back(std::move(values));
  }
  if (levels.empty()) {
    ref.cache = cm::ChartValues::blanks(notes.budget().grant(declared, std::nullopt));
    return;
  }
  ref.cache = std::move(levels.front());
  ref.outer_levels.emplace(std::make_move_iterator(levels.begin() + 1), std::make_move_iterator(levels.end()));
}

// A category reference in levels: the formula and the levels (those it
// holds, as a pivot chart holds the labels of rows outside its cells, else
// its cells' now) in a multi-level cache.
void write_levels(xml::XmlOut& out, const cm::DataRef::Ref& r, const ChartData* data) {
  std::vector<std::vector<Entry>> resolved;
  if (!r.cache) {
    if (auto cells = data ? data->resolve_shared(r.formula) : nullptr)
      resolved = cm::category_levels(cells->values, cells->columns);
  }
  std::vector<const cm::ChartValues*> stored;
  if (resolved.empty() && r.cache) {
    stored.push_back(&*r.cache);
    for (const cm::ChartValues& level : *r.outer_levels) stored.push_back(&level);
  }
  out.start("c:multiLvlStrRef");
  out.text_el("c:f", {}, r.formula);
  if (!resolved.empty() || !stored.empty()) {
    std::size_t length = 0;
    for (const auto& level : resolved) length = std::max(length, level.size());
    for (const cm::ChartValues* level : stored) length = std::max(length, level->size());
    out.start("c:multiLvlStrCache");
    char buf[kNumberTextMax];
    out.empty("c:ptCount", {{"val", std::string_view(buf, std::to_chars(buf, buf + sizeof buf, length).ptr - buf)}});
    // A level names each point once, where its group starts; the others are
    // left out, as they are in the files that have levels.
    for (const auto& level : resolved) {
      out.start("c:lvl");
      for (std::size_t k = 0; k < level.size(); ++k) {
        if (level[k].second.empty()) continue;
        out.start("c:pt", {{"idx", std::to_string(k)}});
        out.text_el("c:v", {}, level[k].second);
        out.end("c:pt");
      }
      out.end("c:lvl");
    }
    for (const cm::ChartValues* level : stored) {
      out.start("c:lvl");
      for (const cm::ChartValues::Point& p : level->points()) {
        const std::string_view text = value_text(p.value, buf);
        out.start("c:pt", {{"idx", std::to_string(p.index)}});
        out.text_el("c:v", {}, text);
        out.end("c:pt");
      }
      out.end("c:lvl");
    }
    out.end("c:multiLvlStrCache");
  }
  out.end("c:multiLvlStrRef");
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::string>> points(const xml::El& cache) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const xml::Node& n : cache.children) {
    const xml::El* pt = n.element();
    if (!pt || pt->name != "pt") continue;
    auto idx = pt->attr("idx");
    if (!idx) continue;
    auto i = parse_u64(*idx);
    if (!i) continue;
    const xml::El* v = pt->child("v");
    out.emplace_back(*i, v ? v->text() : std::string());
  }
  return out;
}

cm::ChartValues cache_values(const xml::El& cache, CacheMode mode, ReaderNotes& notes) {
  auto pts = points(cache);
  std::size_t declared = 0;
  if (auto count = child_val(cache, "ptCount")) {
    if (auto n = parse_u64(*count)) declared = static_cast<std::size_t>(std::min<std::uint64_t>(*n, kMaxCacheLength));
  }
  std::optional<std::uint64_t> max_index;
  for (const auto& p : pts) max_index = std::max(max_index.value_or(0), p.first);
  std::size_t length = declared;
  if (max_index) length = std::max<std::size_t>(length, std::min<std::uint64_t>(*max_index, kMaxCacheLength - 1) + 1);
  const std::size_t granted = notes.budget().grant(length, max_index);
  if (granted < length) notes.mark_truncated();
  std::vector<cm::ChartValues::Point> held;
  held.reserve(pts.size());
  for (auto& [idx, text] : pts) {
    if (idx >= granted) continue;
    cm::ChartValue value;
    if (mode == CacheMode::Numbers) {
      if (auto d = parse_number(text)) value = cm::ChartValue{cm::ChartValue::Number{*d}};
    }
    if (value.is_blank()) value = cm::ChartValue::text(std::move(text));
    held.push_back({static_cast<std::size_t>(idx), std::move(value)});
  }
  return cm::ChartValues::from_points(granted, std::move(held));
}

std::optional<cm::DataRef> read_data(const xml::El& data, ReaderNotes& notes) {
  for (const xml::El* c : data.elements()) {
    const std::string& n = c->name;
    if (n == "numRef" || n == "strRef" || n == "multiLvlStrRef") {
      const xml::El* f = c->child("f");
      if (!f) return std::nullopt;
      cm::DataRef ref = cm::DataRef::ref(trimmed_text(*f));
      if (n == "multiLvlStrRef") {
        ref.as_ref()->outer_levels.emplace();
        if (const xml::El* cache = c->child("multiLvlStrCache")) read_levels(*cache, *ref.as_ref(), notes);
        return ref;
      }
      for (const xml::El* k : c->elements()) {
        if (k->name == "numCache" || k->name == "strCache") {
          ref.as_ref()->cache = cache_values(*k, k->name == "numCache" ? CacheMode::Numbers : CacheMode::Texts, notes);
          break;
        }
      }
      return ref;
    }
    if (n == "numLit" || n == "strLit") {
      return cm::DataRef::literal(cache_values(*c, n == "numLit" ? CacheMode::Numbers : CacheMode::Texts, notes));
    }
  }
  return std::nullopt;
}

void write_data(xml::XmlOut& out, const cm::DataRef& ref, const ChartData* data, bool numbers_always) {
  if (const cm::DataRef::Ref* r = ref.as_ref(); r && r->is_multi_level() && !numbers_always) {
    write_levels(out, *r, data);
    return;
  }
  std::shared_ptr<const RefData> resolved;
  std::optional<Entries> entries;
  const cm::DataRef::Ref* r = ref.as_ref();
  if (!r) {
    entries = Entries{nullptr, &ref.as_literal()->values};
  } else if ((resolved = data ? data->resolve_shared(r->formula) : nullptr)) {
    entries = Entries{&resolved->values, nullptr};
  } else if (r->cache) {
    entries = Entries{nullptr, &*r->cache};
  }
  const std::string_view code = resolved && resolved->format_code ? std::string_view(*resolved->format_code) : "General";
  bool numeric = numbers_always;
  if (!numeric && entries && entries->size() > 0) {
    bool any_text = false, any_number = false;
    auto see = [&](const cm::ChartValue& v) {
      any_text = v.as_text() != nullptr;
      any_number = any_number || v.as_number();
    };
    if (entries->pairs) {
      for (std::size_t k = 0; k < entries->pairs->size() && !any_text; ++k) see((*entries->pairs)[k].first);
    } else {
      for (std::size_t k = 0; k < entries->values->points().size() && !any_text; ++k)
        see(entries->values->points()[k].value);
    }
    numeric = !any_text && any_number;
  }
  if (r) {
    std::string* memo = nullptr;
    if (resolved) {
      if (const auto* m = dynamic_cast<const MemoData*>(data)) memo = m->memo(r->formula, numeric);
      if (memo && !memo->empty()) {
        out.raw(*memo);
        return;
      }
    }
    const std::size_t from = out.size();
    const char* name = numeric ? "c:numRef" : "c:strRef";
    out.start(name);
    out.text_el("c:f", {}, r->formula);
    if (entries) {
      const char* cache = numeric ? "c:numCache" : "c:strCache";
      out.start(cache);
      write_points(out, *entries, numeric, code);
      out.end(cache);
    }
    out.end(name);
    if (memo) memo->assign(out.bytes().substr(from));
    return;
  }
  const char* name = numeric ? "c:numLit" : "c:strLit";
  out.start(name);
  write_points(out, *entries, numeric, code);
  out.end(name);
}

}  // namespace fmt_ooxml::chart
