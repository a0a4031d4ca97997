// Data references, caches and literals of chart parts.
#include "chart/data.h"

#include <algorithm>
#include <charconv>

#include "engine_formula/value/text.h"

namespace fmt_ooxml::chart {

namespace {

using Entry = std::pair<cm::ChartValue, std::string>;

std::string trimmed_text(const xml::El& e) {
  return std::string(engine_formula::value::trim_unicode(e.text()));
}

std::string value_text(const cm::ChartValue& v) {
  if (const double* d = v.as_number()) return number_text(*d);
  if (const std::string* t = v.as_text()) return *t;
  return {};
}

std::vector<Entry> paired(const std::vector<cm::ChartValue>& values) {
  std::vector<Entry> out;
  out.reserve(values.size());
  for (const cm::ChartValue& v : values) out.emplace_back(v, value_text(v));
  return out;
}

void write_points(xml::XmlOut& out, const std::vector<Entry>& entries, bool numeric, std::string_view format_code) {
  if (numeric) out.text_el("c:formatCode", {}, format_code);
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, entries.size());
  out.empty("c:ptCount", {{"val", std::string_view(buf, end - buf)}});
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const auto& [value, text] = entries[k];
    std::string number;
    std::string_view v;
    if (numeric) {
      const double* d = value.as_number();
      if (!d) continue;
      number = number_text(*d);
      v = number;
    } else {
      if (value.is_blank() && text.empty()) continue;
      v = text;
    }
    auto [e, c] = std::to_chars(buf, buf + sizeof buf, k);
    out.start("c:pt", {{"idx", std::string_view(buf, e - buf)}});
    out.text_el("c:v", {}, v);
    out.end("c:pt");
  }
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

std::vector<cm::ChartValue> cache_values(const xml::El& cache, CacheMode mode, ReaderNotes& notes) {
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
  std::vector<cm::ChartValue> values(granted);
  for (auto& [idx, text] : pts) {
    if (idx >= granted) continue;
    cm::ChartValue& slot = values[static_cast<std::size_t>(idx)];
    if (mode == CacheMode::Numbers) {
      if (auto d = parse_number(text)) {
        slot = cm::ChartValue{cm::ChartValue::Number{*d}};
        continue;
      }
    }
    slot = cm::ChartValue::text(std::move(text));
  }
  return values;
}

std::optional<cm::DataRef> read_data(const xml::El& data, ReaderNotes& notes) {
  for (const xml::El* c : data.elements()) {
    const std::string& n = c->name;
    if (n == "numRef" || n == "strRef" || n == "multiLvlStrRef") {
      const xml::El* f = c->child("f");
      if (n == "multiLvlStrRef") notes.add("multi-level categories");
      if (!f) return std::nullopt;
      cm::DataRef ref = cm::DataRef::ref(trimmed_text(*f));
      if (n != "multiLvlStrRef") {
        for (const xml::El* k : c->elements()) {
          if (k->name == "numCache" || k->name == "strCache") {
            ref.as_ref()->cache =
                cache_values(*k, k->name == "numCache" ? CacheMode::Numbers : CacheMode::Texts, notes);
            break;
          }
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
  std::optional<std::vector<Entry>> entries;
  std::optional<std::string> format_code;
  const cm::DataRef::Ref* r = ref.as_ref();
  if (!r) {
    entries = paired(ref.as_literal()->values);
  } else if (auto resolved = data ? data->resolve(r->formula) : std::nullopt) {
    entries = std::move(resolved->values);
    format_code = std::move(resolved->format_code);
  } else if (r->cache) {
    entries = paired(*r->cache);
  }
  const std::string code = format_code.value_or("General");
  bool numeric = numbers_always;
  if (!numeric && entries && !entries->empty()) {
    bool any_text = false, any_number = false;
    for (const auto& e : *entries) {
      any_text = any_text || e.first.as_text();
      any_number = any_number || e.first.as_number();
    }
    numeric = !any_text && any_number;
  }
  if (r) {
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
    return;
  }
  const char* name = numeric ? "c:numLit" : "c:strLit";
  out.start(name);
  write_points(out, *entries, numeric, code);
  out.end(name);
}

}  // namespace fmt_ooxml::chart
