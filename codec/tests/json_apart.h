// Records whose members are compiled in another unit (json_apart_family.cpp),
// and the same records with the members read and written in place, for
// json_apart_test.cpp to compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/json/record.h"

namespace codec::json::apart_test {

struct Item {
  std::uint32_t id = 0;
  std::string label;
  friend bool operator==(const Item&, const Item&) = default;
  static constexpr auto json = members("Item", required("id", &Item::id), defaulted("label", &Item::label));
};

struct Split {
  std::string name;
  std::vector<Item> items;
  std::optional<Item> best;
  friend bool operator==(const Split&, const Split&) = default;
  static constexpr auto json =
      members("Split", required("name", &Split::name), defaulted("items", &Split::items).streamed().apart(),
              optional_trailing("best", &Split::best).apart().skip_if_empty());
};

struct Whole {
  std::string name;
  std::vector<Item> items;
  std::optional<Item> best;
  friend bool operator==(const Whole&, const Whole&) = default;
  static constexpr auto json =
      members("Split", required("name", &Whole::name), defaulted("items", &Whole::items).streamed(),
              optional_trailing("best", &Whole::best).skip_if_empty());
};

}  // namespace codec::json::apart_test
