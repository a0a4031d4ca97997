// The check of a data validation and the written form of an input check's
// result.
#include "model_sheet/condfmt/validation.h"

#include <utility>

#include "model_sheet/condfmt/rules.h"

namespace model_sheet {

namespace {

std::unexpected<Error> invalid(std::string message) {
  return std::unexpected(Error::with_detail(Error::Kind::InvalidRule, std::move(message)));
}

// A second formula must be present exactly when the operator takes two operands: an operator with
// one operand and f2 set is wrong, and so is one with two operands and no f2. Kinds that compare
// nothing have no count to break.
bool wrong_formula_count(const ValidationKind& kind) {
  return std::visit(
      []<class K>(const K& k) {
        if constexpr (validation_kind::is_comparison<K>)
          return k.f2.has_value() != (compare_op::operand_count(k.op) == 2);
        else
          return false;
      },
      static_cast<const ValidationKind::variant&>(kind));
}

// The members of a result in reply order, written through the generic
// record writer.
constexpr auto kResultMembers = [] {
  using namespace codec::json;
  using R = ValidationResult;
  // Members are written in the order listed here. Those after ok are left out when empty, as for
  // input to a cell that no rule covers.
  return members("ValidationResult", required("ok", &R::ok),
                 optional_trailing("rule", &R::rule).skip_if_empty(),
                 optional_trailing("errorStyle", &R::error_style).skip_if_empty(),
                 optional_trailing("title", &R::title).skip_if_empty(),
                 optional_trailing("message", &R::message).skip_if_empty());
}();

}  // namespace

// Stops at the first failure. The ranges may already have been put in order by then, so a failed
// check can still leave the rule changed.
std::expected<void, Error> DataValidation::check() {
  if (auto s = rules::check_ranges(ranges); !s) return s;
  if (auto s = rules::check_formulas(kind); !s) return s;
  if (wrong_formula_count(kind)) return invalid("wrong number of formulas");
  return {};
}

std::vector<std::string> DataValidation::formulas() const {
  std::vector<std::string> out;
  ValidationKind copy = kind;
  // The visitor hands out strings that can be changed, while this method is const, so it walks a
  // copy.
  copy.visit_formulas([&](std::string& text) {
    out.push_back(text);
    return true;
  });
  return out;
}

void ValidationResult::write(codec::json::Writer& w, const ValidationResult& v) {
  kResultMembers.write(w, v);
}

namespace validation::detail {
// Results go out and do not come back in: reading one fails whatever the input.
codec::json::Status refuse_read(const codec::json::Reader&, const codec::json::Value&,
                                ValidationResult&) {
  return std::unexpected(codec::json::errors::custom("a validation result is never read"));
}
}  // namespace validation::detail

}  // namespace model_sheet
