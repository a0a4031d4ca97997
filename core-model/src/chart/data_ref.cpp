// Chart data values and data references: builders, the non-finite repair,
// the untagged JSON form of a value and the diagnostic texts.
#include "core_model/chart/data_ref.h"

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

}  // namespace core_model::chart
