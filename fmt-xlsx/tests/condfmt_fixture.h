// Conditional-format records as JSON text for the conditional-format tests:
// a record written, and a rule read from its kind and ranges. Both go
// through the records' codecs the model library compiles once, so the test
// units do not instantiate the rule and validation families again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "codec/json.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"

namespace fmt_xlsx::condfmt_fixture {

using RuleCodec = codec::json::Apart<codec::json::Codec<model_sheet::CfRule>>;
using ValidationCodec = codec::json::Apart<codec::json::Codec<model_sheet::DataValidation>>;
using RuleListCodec = codec::json::Apart<codec::json::Streamed<std::vector<model_sheet::CfRule>>>;

template <class C>
std::string json_with(const typename C::value_type& v) {
  std::string out;
  codec::json::Writer w(out);
  C::write(w, v);
  return w.failed() ? "write error" : out;
}
// A small record (a threshold value) through its own codec.
template <class T>
std::string json(const T& v) {
  auto out = codec::json::write(v);
  return out ? *out : "write error";
}
inline std::string json(const model_sheet::CfRule& r) { return json_with<RuleCodec>(r); }
inline std::string json(const model_sheet::DataValidation& v) { return json_with<ValidationCodec>(v); }
inline std::string json(const std::vector<model_sheet::CfRule>& rules) { return json_with<RuleListCodec>(rules); }

inline model_sheet::CfRule rule_of(std::string_view kind_json, std::string_view ranges = "[[1,1,8,1],[3,2,3,2]]") {
  const std::string text = fmt::format(R"({{"ranges":{},"kind":{}}})", ranges, kind_json);
  auto tree = codec::json::parse(text);
  EXPECT_TRUE(tree) << kind_json;
  if (!tree) return {};
  auto r = codec::json::read_value_with<RuleCodec>(*tree);
  EXPECT_TRUE(r) << kind_json;
  return r ? *r : model_sheet::CfRule{};
}

}  // namespace fmt_xlsx::condfmt_fixture
