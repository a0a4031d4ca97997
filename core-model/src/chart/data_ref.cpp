// Chart data values and data references: builders, the non-finite repair,
// the untagged JSON form of a value and the diagnostic texts.
#include "core_model/chart/data_ref.h"

#include <algorithm>
#include <cmath>

#include "debug.h"

namespace core_model::chart {

ChartValue ChartValue::number(double d) {
  if (!std::isfinite(d)) return blank();
  return ChartValue{Number{d}};
}

std::vector<ChartValue> ChartValue::from_elem(const ChartValue& v, std::size_t n) {
  return std::vector<ChartValue>(n, v);
}

const double* ChartValue::as_number() const noexcept {
  const Number* n = std::get_if<Number>(&value);
  return n ? &n->value : nullptr;
}

const std::string* ChartValue::as_text() const noexcept {
  const Text* t = std::get_if<Text>(&value);
  return t ? &t->value : nullptr;
}

namespace {

const ChartValue kBlank{};

}  // namespace

const ChartValue& ChartValues::const_iterator::operator*() const noexcept {
  const auto& pts = list_->points_;
  return pos_ < pts.size() && pts[pos_].index == k_ ? pts[pos_].value : kBlank;
}

ChartValues::const_iterator& ChartValues::const_iterator::operator++() noexcept {
  const auto& pts = list_->points_;
  if (pos_ < pts.size() && pts[pos_].index == k_) ++pos_;
  ++k_;
  return *this;
}

ChartValues::ChartValues(std::vector<ChartValue> dense) : size_(dense.size()) {
  std::size_t held = 0;
  for (const ChartValue& v : dense) held += !v.is_blank();
  points_.reserve(held);
  for (std::size_t k = 0; k < dense.size(); ++k) {
    if (!dense[k].is_blank()) points_.push_back(Point{k, std::move(dense[k])});
  }
}

ChartValues::ChartValues(std::initializer_list<ChartValue> dense) : ChartValues(std::vector<ChartValue>(dense)) {}

ChartValues ChartValues::from_points(std::size_t size, std::vector<Point> points) {
  std::erase_if(points, [size](const Point& p) { return p.index >= size; });
  // Stable, so among points of one index the last one read stays last.
  if (!std::is_sorted(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.index < b.index; })) {
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.index < b.index; });
  }
  ChartValues out;
  out.size_ = size;
  std::size_t w = 0;
  for (std::size_t r = 0; r < points.size(); ++r) {
    if (w > 0 && points[w - 1].index == points[r].index)
      points[w - 1] = std::move(points[r]);
    else if (w != r)
      points[w++] = std::move(points[r]);
    else
      ++w;
  }
  points.resize(w);
  // A blank point still replaced what came before it; now it goes.
  std::erase_if(points, [](const Point& p) { return p.value.is_blank(); });
  out.points_ = std::move(points);
  return out;
}

const ChartValue& ChartValues::operator[](std::size_t k) const noexcept {
  auto it = std::lower_bound(points_.begin(), points_.end(), k,
                             [](const Point& p, std::size_t i) { return p.index < i; });
  return it != points_.end() && it->index == k ? it->value : kBlank;
}

void ChartValues::set(std::size_t k, ChartValue v) {
  if (k >= size_) return;
  auto it = std::lower_bound(points_.begin(), points_.end(), k,
                             [](const Point& p, std::size_t i) { return p.index < i; });
  const bool held = it != points_.end() && it->index == k;
  if (v.is_blank()) {
    if (held) points_.erase(it);
  } else if (held) {
    it->value = std::move(v);
  } else {
    points_.insert(it, Point{k, std::move(v)});
  }
}

void ChartValues::push_back(ChartValue v) {
  if (!v.is_blank()) points_.push_back(Point{size_, std::move(v)});
  ++size_;
}

void ChartValues::resize(std::size_t size) {
  if (size < size_) {
    auto it = std::lower_bound(points_.begin(), points_.end(), size,
                               [](const Point& p, std::size_t i) { return p.index < i; });
    points_.erase(it, points_.end());
  }
  size_ = size;
}

std::vector<ChartValue> ChartValues::dense() const {
  std::vector<ChartValue> out(size_);
  for (const Point& p : points_) out[p.index] = p.value;
  return out;
}

void DataRef::break_reference(std::optional<std::vector<ChartValue>> current) {
  Ref* r = as_ref();
  if (!r) return;
  if (current) {
    repair_non_finite(*current);
    r->cache = std::move(current);
  }
  r->formula = "#REF!";
}

void repair_non_finite(ChartValue& v) noexcept {
  if (const double* d = v.as_number(); d && !std::isfinite(*d)) v.value = ChartValue::Blank{};
}

void repair_non_finite(std::vector<ChartValue>& values) noexcept {
  for (ChartValue& v : values) repair_non_finite(v);
}

void repair_non_finite(ChartValues& values) noexcept {
  std::erase_if(values.points_, [](const ChartValues::Point& p) {
    const double* d = p.value.as_number();
    return d && !std::isfinite(*d);
  });
}

void repair_non_finite(DataRef& ref) noexcept {
  if (DataRef::Ref* r = ref.as_ref()) {
    if (r->cache) repair_non_finite(*r->cache);
  } else {
    repair_non_finite(std::get<DataRef::Literal>(ref.value).values);
  }
}

namespace detail {

// The kinds are told apart by the JSON kind alone, in the order number, text,
// blank; no attempt builds an error, so a long list of texts reads as fast as
// one of numbers.
codec::json::Status read_chart_value(const codec::json::Reader&, const codec::json::Value& v, ChartValue& out) {
  if (v.is_number()) {
    out.value = ChartValue::Number{v.as_double()};
  } else if (v.is_string()) {
    out.value = ChartValue::Text{v.as_string()};
  } else if (v.is_null()) {
    out.value = ChartValue::Blank{};
  } else {
    return std::unexpected(
        codec::json::errors::custom("data did not match any variant of untagged enum ChartValue"));
  }
  return {};
}

void write_chart_value(codec::json::Writer& w, const ChartValue& v) {
  std::visit(
      [&]<class K>(const K& k) {
        if constexpr (std::is_same_v<K, ChartValue::Number>)
          w.number(k.value);
        else if constexpr (std::is_same_v<K, ChartValue::Text>)
          w.string(k.value);
        else
          w.null();
      },
      v.value);
}

codec::json::Status read_chart_values(const codec::json::Reader& r, const codec::json::Value& v, ChartValues& out) {
  namespace cj = codec::json;
  if (!v.is_array()) return std::unexpected(cj::errors::invalid_type(v, "a sequence"));
  out = ChartValues();
  for (const cj::Value& e : v.as_array()) {
    ChartValue item;
    if (cj::Status s = cj::read_into(r, e, item); !s) return s;
    out.push_back(std::move(item));
  }
  return {};
}

void write_chart_values(codec::json::Writer& w, const ChartValues& v) {
  w.begin_array();
  for (const ChartValue& e : v) write_chart_value(w, e);
  w.end_array();
}

}  // namespace detail

std::string debug_text(const ChartValue& v) {
  return std::visit(
      []<class K>(const K& k) -> std::string {
        if constexpr (std::is_same_v<K, ChartValue::Number>)
          return "Number(" + debug::number(k.value) + ")";
        else if constexpr (std::is_same_v<K, ChartValue::Text>)
          return "Text(" + debug::quoted(k.value) + ")";
        else
          return "Blank";
      },
      v.value);
}

std::string debug_text(const DataRef& ref) {
  if (const DataRef::Ref* r = ref.as_ref())
    return debug::Fields("DataRef::Ref").add("formula", r->formula).add("cache", r->cache).text();
  return debug::Fields("DataRef::Literal").add("values", ref.as_literal()->values).text();
}

std::string debug_text(const ChartValues& values) {
  std::string out = "[";
  for (const ChartValue& v : values) {
    if (out.size() > 1) out += ", ";
    out += debug_text(v);
  }
  return out + "]";
}

}  // namespace core_model::chart
