// Private: the diagnostic text of the chart records, "Name { field: value,
// ... }" in the records' declared field names, built one field at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_model/color.h"

namespace core_model::chart::debug {

std::string number(double d);
std::string quoted(std::string_view s);
std::string color(const Color& c);

inline std::string show(bool b) { return b ? "true" : "false"; }
inline std::string show(double d) { return number(d); }
inline std::string show(std::int64_t i) { return std::to_string(i); }
inline std::string show(std::int32_t i) { return std::to_string(i); }
inline std::string show(std::uint32_t i) { return std::to_string(i); }
inline std::string show(std::uint16_t i) { return std::to_string(i); }
inline std::string show(std::uint8_t i) { return std::to_string(i); }
inline std::string show(const std::string& s) { return quoted(s); }
inline std::string show(const Color& c) { return color(c); }

template <class T>
std::string show(const std::optional<T>& o);
template <class T>
std::string show(const std::vector<T>& list);

// Records of the chart model find their own debug_text by lookup.
template <class T>
  requires requires(const T& t) { debug_text(t); }
std::string show(const T& t) {
  return debug_text(t);
}

template <class T>
std::string show(const std::optional<T>& o) {
  return o ? "Some(" + show(*o) + ")" : std::string("None");
}

template <class T>
std::string show(const std::vector<T>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += show(list[i]);
  }
  return out + "]";
}

// One record's text: fields added in declared order, closed by text().
class Fields {
 public:
  explicit Fields(std::string_view name) : out_(name) {}
  template <class T>
  Fields& add(std::string_view field, const T& value) {
    out_ += first_ ? " { " : ", ";
    first_ = false;
    out_ += field;
    out_ += ": ";
    out_ += show(value);
    return *this;
  }
  std::string text() const { return first_ ? out_ : out_ + " }"; }

 private:
  std::string out_;
  bool first_ = true;
};

}  // namespace core_model::chart::debug
