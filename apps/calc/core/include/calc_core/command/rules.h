// The conditional-format and data-validation commands: adding, replacing,
// removing and reordering one rule, clearing rules from a rectangle or a
// sheet, setting and removing validations, and the two inverse-only kinds
// that put a sheet's whole rule or validation list back.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "calc_core/command/rect.h"
#include "codec/json/record.h"
#include "model_sheet/condfmt/cf_rule.h"
#include "model_sheet/condfmt/validation.h"

namespace calc_core {

// The rule goes in at its 1-based "priority" (0 and 1: first; past the end:
// last); "id" 0 asks for a fresh id.
struct AddCfRule {
  std::uint32_t sheet = 0;
  model_sheet::CfRule rule;
  friend bool operator==(const AddCfRule&, const AddCfRule&) = default;
  static constexpr auto json = codec::json::members("AddCfRule", codec::json::required("sheet", &AddCfRule::sheet),
                                                    codec::json::required("rule", &AddCfRule::rule));
};

// The whole new content of the rule with the same id; "priority" 0 keeps
// its place.
struct UpdateCfRule {
  std::uint32_t sheet = 0;
  model_sheet::CfRule rule;
  friend bool operator==(const UpdateCfRule&, const UpdateCfRule&) = default;
  static constexpr auto json =
      codec::json::members("UpdateCfRule", codec::json::required("sheet", &UpdateCfRule::sheet),
                           codec::json::required("rule", &UpdateCfRule::rule));
};

struct RemoveCfRule {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  friend bool operator==(const RemoveCfRule&, const RemoveCfRule&) = default;
  static constexpr auto json =
      codec::json::members("RemoveCfRule", codec::json::required("sheet", &RemoveCfRule::sheet),
                           codec::json::required("id", &RemoveCfRule::id));
};

// Moves the rule to the 1-based place (0 counts as 1; past the end: last).
struct ReorderCfRule {
  std::uint32_t sheet = 0;
  std::uint32_t id = 0;
  std::uint32_t priority = 0;
  friend bool operator==(const ReorderCfRule&, const ReorderCfRule&) = default;
  static constexpr auto json = codec::json::members(
      "ReorderCfRule", codec::json::required("sheet", &ReorderCfRule::sheet),
      codec::json::required("id", &ReorderCfRule::id), codec::json::required("priority", &ReorderCfRule::priority));
};

// Without a range (absent or null) every rule of the sheet goes; the array
// form must still hold the range (null for none).
struct ClearCf {
  std::uint32_t sheet = 0;
  std::optional<Rect> range;
  friend bool operator==(const ClearCf&, const ClearCf&) = default;
  static constexpr auto json =
      codec::json::members("ClearCf", codec::json::required("sheet", &ClearCf::sheet),
                           codec::json::optional("range", &ClearCf::range).skip_if_empty());
};

// The validation's ranges are cut out of the sheet's others, then it is
// appended.
struct SetValidation {
  std::uint32_t sheet = 0;
  model_sheet::DataValidation validation;
  friend bool operator==(const SetValidation&, const SetValidation&) = default;
  static constexpr auto json =
      codec::json::members("SetValidation", codec::json::required("sheet", &SetValidation::sheet),
                           codec::json::required("validation", &SetValidation::validation));
};

struct RemoveValidation {
  std::uint32_t sheet = 0;
  Rect range;
  friend bool operator==(const RemoveValidation&, const RemoveValidation&) = default;
  static constexpr auto json =
      codec::json::members("RemoveValidation", codec::json::required("sheet", &RemoveValidation::sheet),
                           codec::json::required("range", &RemoveValidation::range));
};

// Inverse-only: a sheet's whole conditional-format list, stored as given
// (ids kept, ordered by priority).
struct RestoreCfRules {
  std::uint32_t sheet = 0;
  std::vector<model_sheet::CfRule> rules;
  friend bool operator==(const RestoreCfRules&, const RestoreCfRules&) = default;
  static constexpr auto json =
      codec::json::members("RestoreCfRules", codec::json::required("sheet", &RestoreCfRules::sheet),
                           codec::json::required("rules", &RestoreCfRules::rules));
};

// Inverse-only: a sheet's whole validation list, stored as given.
struct RestoreValidations {
  std::uint32_t sheet = 0;
  std::vector<model_sheet::DataValidation> validations;
  friend bool operator==(const RestoreValidations&, const RestoreValidations&) = default;
  static constexpr auto json =
      codec::json::members("RestoreValidations", codec::json::required("sheet", &RestoreValidations::sheet),
                           codec::json::required("validations", &RestoreValidations::validations));
};

}  // namespace calc_core
