// CfRule: one conditional-format rule of a sheet (the rectangles it covers,
// its place in the list, whether it stops later rules, its kind and the
// differential format it gives), with its JSON form and its check.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "codec/json/record.h"
#include "engine_formula/value/cell_rect_json.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/condfmt/cf_kind.h"
#include "model_sheet/condfmt/dxf_style.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet {

struct CfRule {
  std::uint32_t id = 0;  // 0: not numbered yet
  std::vector<engine_formula::CellRect> ranges;
  std::uint32_t priority = 0;  // from 1, renumbered by the list operations
  bool stop_if_true = false;
  CfKind kind;
  std::optional<DxfStyle> dxf;

  // Member by member, `id` included.
  friend bool operator==(const CfRule&, const CfRule&) = default;

  // Refuses an empty range list ("invalid rule"), a rectangle past the grid
  // ("invalid range", after putting each rectangle's corners in order in
  // place), a formula text that does not parse (texts are stored trimmed and
  // without one leading "=") and a kind past its limits ("invalid rule").
  // Corners already put in order stay so when a later step fails.
  [[nodiscard]] std::expected<void, Error> check();

  // The reader checks form only; check() refuses the rest. From buffered
  // values (commands) the array form is also read, as for every record.
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("CfRule", defaulted("id", &CfRule::id), required("ranges", &CfRule::ranges),
                   defaulted("priority", &CfRule::priority),
                   defaulted("stopIfTrue", &CfRule::stop_if_true), required("kind", &CfRule::kind),
                   optional_trailing("dxf", &CfRule::dxf).skip_if_empty());
  }();
};

}  // namespace model_sheet
