// The check of a conditional-format rule: ranges, formula texts, and the
// limits of its kind.
#include "model_sheet/condfmt/cf_rule.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>

#include "model_sheet/condfmt/rules.h"

namespace model_sheet {

namespace {

// Runs three checks in turn and stops at the first that fails, so a caller gets one error even
// when a rule breaks several limits. The last check picks its test by the kind's type and yields a
// short message, which becomes an InvalidRule error; an empty message means success.
std::unexpected<Error> invalid(std::string message) {
  return std::unexpected(Error::with_detail(Error::Kind::InvalidRule, std::move(message)));
}

// The message of the kind's broken limit, empty when it keeps them all.
std::string_view limit_failure(const CfKind& kind) {
  // The returned views point at string literals, so they outlive the call.
  return std::visit(
      []<class K>(const K& k) -> std::string_view {
        if constexpr (std::is_same_v<K, cf_kind::CellIs>) {
          if (k.formulas.size() != compare_op::operand_count(k.op))
            return "wrong number of formulas";
        } else if constexpr (std::is_same_v<K, cf_kind::Top10>) {
          // The cap of 100 holds for percentages only: rank 150 passes as a count but fails as a
          // percent.
          if (k.rank == 0 || (k.percent && k.rank > 100)) return "invalid rank";
        } else if constexpr (std::is_same_v<K, cf_kind::AboveAverage>) {
          if (k.std_dev && (*k.std_dev < 1 || *k.std_dev > 3)) return "1 to 3 standard deviations";
        } else if constexpr (std::is_same_v<K, cf_kind::DataBar>) {
          // Equal lengths pass, and capping the longer one at 100 caps the shorter too.
          if (k.min_length > k.max_length || k.max_length > 100) return "data bar lengths";
        } else if constexpr (std::is_same_v<K, cf_kind::ColorScale>) {
          if (k.points.size() != 2 && k.points.size() != 3)
            return "a colour scale has 2 or 3 points";
        } else if constexpr (std::is_same_v<K, cf_kind::IconSet>) {
          // An empty greater list is accepted; otherwise it needs one entry per threshold.
          if (k.thresholds.size() != icon_set::icon_count(k.set) ||
              (!k.greater.empty() && k.greater.size() != k.thresholds.size()))
            return "one threshold per icon";
        }
        // Kinds without a branch above have no limits here and pass.
        return {};
      },
      static_cast<const CfKind::variant&>(kind));
}

}  // namespace

std::expected<void, Error> CfRule::check() {
  if (auto s = rules::check_ranges(ranges); !s) return s;
  if (auto s = rules::check_formulas(kind); !s) return s;
  if (const std::string_view m = limit_failure(kind); !m.empty()) return invalid(std::string(m));
  return {};
}

}  // namespace model_sheet
