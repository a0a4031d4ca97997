// A table over a rectangle with the headers Col1, Col2, ... for the tables
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "model_sheet/tables/table.h"

namespace model_sheet::table_fixture {

inline tables::Table make(std::uint32_t id, std::string name, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                          std::uint32_t c1) {
  std::vector<std::string> headers;
  for (std::uint32_t c = c0; c <= c1; ++c) headers.push_back(fmt::format("Col{}", c - c0 + 1));
  return tables::Table::make(id, std::move(name), r0, c0, r1, c1, headers);
}

}  // namespace model_sheet::table_fixture
