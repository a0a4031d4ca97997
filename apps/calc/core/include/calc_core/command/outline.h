// The outline and page-break commands (kinds 105 to 110 and 115): grouping,
// collapsing, showing a level, clearing, the summary positions, the
// automatic outline and a sheet's manual page breaks of one axis.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/outline/outline.h"

namespace calc_core {

// Groups (ungroup false) or ungroups the lines from min(i0, i1) to max(i0, i1).
struct GroupOutline {
  std::uint32_t sheet = 0;
  model_sheet::outline::Axis axis = model_sheet::outline::Axis::Rows;
  std::uint32_t i0 = 0;
  std::uint32_t i1 = 0;
  bool ungroup = false;
  friend bool operator==(const GroupOutline&, const GroupOutline&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using G = GroupOutline;
    return members("GroupOutline", required("sheet", &G::sheet), required("axis", &G::axis), required("i0", &G::i0),
                   required("i1", &G::i1), required("ungroup", &G::ungroup));
  }();
};

// Collapses or expands the group whose summary line is `index`.
struct SetOutlineCollapsed {
  std::uint32_t sheet = 0;
  model_sheet::outline::Axis axis = model_sheet::outline::Axis::Rows;
  std::uint32_t index = 0;
  bool collapsed = false;
  friend bool operator==(const SetOutlineCollapsed&, const SetOutlineCollapsed&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetOutlineCollapsed;
    return members("SetOutlineCollapsed", required("sheet", &S::sheet), required("axis", &S::axis),
                   required("index", &S::index), required("collapsed", &S::collapsed));
  }();
};

// Shows the outline down to `level` (0 counts as 1).
struct ShowOutlineLevel {
  std::uint32_t sheet = 0;
  model_sheet::outline::Axis axis = model_sheet::outline::Axis::Rows;
  std::uint8_t level = 0;
  friend bool operator==(const ShowOutlineLevel&, const ShowOutlineLevel&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = ShowOutlineLevel;
    return members("ShowOutlineLevel", required("sheet", &S::sheet), required("axis", &S::axis),
                   required("level", &S::level));
  }();
};

// Removes the outline of one axis, or of rows and then columns without one.
struct ClearOutline {
  std::uint32_t sheet = 0;
  std::optional<model_sheet::outline::Axis> axis;
  friend bool operator==(const ClearOutline&, const ClearOutline&) = default;
  static constexpr auto json =
      codec::json::members("ClearOutline", codec::json::required("sheet", &ClearOutline::sheet),
                           codec::json::optional_trailing("axis", &ClearOutline::axis).skip_if_empty());
};

// Where the sheet's summary rows and columns lie.
struct SetOutlineProps {
  std::uint32_t sheet = 0;
  model_sheet::OutlineProps props;
  friend bool operator==(const SetOutlineProps&, const SetOutlineProps&) = default;
  static constexpr auto json =
      codec::json::members("SetOutlineProps", codec::json::required("sheet", &SetOutlineProps::sheet),
                           codec::json::required("props", &SetOutlineProps::props));
};

// Outlines the range from its formulas; one cell stands for the used area.
struct AutoOutline {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const AutoOutline&, const AutoOutline&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using A = AutoOutline;
    return members("AutoOutline", required("sheet", &A::sheet), required("r0", &A::r0), required("c0", &A::c0),
                   required("r1", &A::r1), required("c1", &A::c1));
  }();
};

// The whole new list of manual breaks of one axis; lines it cannot use are
// dropped when stored.
struct SetPageBreaks {
  std::uint32_t sheet = 0;
  model_sheet::outline::Axis axis = model_sheet::outline::Axis::Rows;
  std::vector<std::uint32_t> breaks;
  friend bool operator==(const SetPageBreaks&, const SetPageBreaks&) = default;
  static constexpr auto json = codec::json::members(
      "SetPageBreaks", codec::json::required("sheet", &SetPageBreaks::sheet),
      codec::json::required("axis", &SetPageBreaks::axis), codec::json::required("breaks", &SetPageBreaks::breaks));
};

}  // namespace calc_core
