// Commands that define, change and remove defined names and make names from
// the labels of a selection (kinds 48 to 51). Definitions are the name
// tools' records (NameDef, NameEdges); a sheet of none is the workbook scope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calc_core/names/names.h"
#include "codec/json/record.h"

namespace calc_core {

// Adds the name `def` defines.
struct DefineName {
  names::NameDef def;
  friend bool operator==(const DefineName&, const DefineName&) = default;
  static constexpr auto json =
      codec::json::members("DefineName", codec::json::required("def", &DefineName::def));
};

// Gives the name `name` of scope `sheet` the whole definition `def`.
struct UpdateName {
  std::string name;
  std::optional<std::uint32_t> sheet;
  names::NameDef def;
  friend bool operator==(const UpdateName&, const UpdateName&) = default;
  static constexpr auto json = codec::json::members(
      "UpdateName", codec::json::required("name", &UpdateName::name),
      codec::json::optional("sheet", &UpdateName::sheet).skip_if_empty(),
      codec::json::required("def", &UpdateName::def));
};

// Removes the name of that scope, the name compared without regard to case.
struct DeleteName {
  std::string name;
  std::optional<std::uint32_t> sheet;
  friend bool operator==(const DeleteName&, const DeleteName&) = default;
  static constexpr auto json = codec::json::members(
      "DeleteName", codec::json::required("name", &DeleteName::name),
      codec::json::optional("sheet", &DeleteName::sheet).skip_if_empty());
};

// Names the columns or rows of the selection after the labels in its edges.
struct CreateNamesFromSelection {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  names::NameEdges edges;
  friend bool operator==(const CreateNamesFromSelection&, const CreateNamesFromSelection&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using C = CreateNamesFromSelection;
    return members("CreateNamesFromSelection", required("sheet", &C::sheet), required("r0", &C::r0),
                   required("c0", &C::c0), required("r1", &C::r1), required("c1", &C::c1),
                   required("edges", &C::edges));
  }();
};

}  // namespace calc_core
