// An array value written as text, {1,2;3,4}: elements split by ",", rows by
// ";", at most `limit` elements and then "…" before the closing brace. The
// Name Manager's preview and the steps of Evaluate Formula write arrays this
// way and differ only in how one element reads.
#pragma once

#include <cstddef>
#include <string>

#include "engine_formula/value/value.h"

namespace calc_core::tools {

// `element(out, value)` writes one element; `value` is null for a position
// past the array's stored elements.
template <class Element>
void append_array_text(std::string& out, const engine_formula::Array& array, std::size_t limit, Element element) {
  out += '{';
  const std::size_t cols = array.cols();
  const std::size_t count = array.rows() * cols;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == limit) {
      out += "\u2026";
      break;
    }
    if (i > 0) out += i % cols == 0 ? ';' : ',';
    element(out, i < array.size() ? &array.data()[i] : nullptr);
  }
  out += '}';
}

}  // namespace calc_core::tools
