// Helpers of the chart-part tests: an XML snippet as an element tree, and
// what a writer appends, without the declaration.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fmt_ooxml/xml.h"

namespace chart_test {

// The root element of `xml` (prefixes need no declarations).
inline fmt_ooxml::xml::El snippet(std::string_view xml) {
  auto el = fmt_ooxml::xml::parse(xml, "/snippet.xml");
  EXPECT_TRUE(el.has_value()) << xml;
  if (!el) return fmt_ooxml::xml::El("empty");
  return std::move(*el);
}

// The bytes `write(out)` appends.
template <typename F>
std::string written(F&& write) {
  fmt_ooxml::xml::XmlOut out;
  const std::size_t head = out.size();
  write(out);
  return std::move(out).finish().substr(head);
}

}  // namespace chart_test
