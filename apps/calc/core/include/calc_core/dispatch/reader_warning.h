// One load warning as the "opened" reply carries it: the catalogue code, the
// named parameters (keys ascending, {} when none), the English text and how
// often the reader met it. The front end renders its own text from the code
// and the parameters and falls back to "text".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codec/json/record.h"
#include "fmt_xlsx/warn.h"

namespace calc_core::dispatch {

struct ReaderWarning {
  std::string code;
  std::map<std::string, std::string> params;
  std::string text;
  std::uint64_t count = 0;

  // Each field moved into its namesake, nothing reworded or merged.
  [[nodiscard]] static ReaderWarning from(fmt_xlsx::warn::ReaderWarning warning) {
    return {std::move(warning.code), std::move(warning.params), std::move(warning.text),
            warning.count};
  }

  friend bool operator==(const ReaderWarning&, const ReaderWarning&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using W = ReaderWarning;
    return members("ReaderWarning", required("code", &W::code), required("params", &W::params),
                   required("text", &W::text), required("count", &W::count));
  }();
};

// The reader's list converted element by element, in its order.
[[nodiscard]] inline std::vector<ReaderWarning> reader_warnings(
    std::vector<fmt_xlsx::warn::ReaderWarning> list) {
  std::vector<ReaderWarning> out;
  out.reserve(list.size());
  for (auto& w : list) out.push_back(ReaderWarning::from(std::move(w)));
  return out;
}

}  // namespace calc_core::dispatch
