// The eleven summary functions of consolidation, the input text of a value
// and the slots of labels.
#include "model_sheet/consolidate/consolidate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine_formula/value/error_kind.h"
#include "engine_formula/value/text.h"

namespace model_sheet::consolidate {

using engine_formula::ErrorKind;
using engine_formula::Value;

std::string_view link_function_name(ConsolidateFunction f) noexcept {
  switch (f) {
    case ConsolidateFunction::Sum: return "SUM";
    case ConsolidateFunction::Count: return "COUNTA";
    case ConsolidateFunction::Average: return "AVERAGE";
    case ConsolidateFunction::Max: return "MAX";
    case ConsolidateFunction::Min: return "MIN";
    case ConsolidateFunction::Product: return "PRODUCT";
    case ConsolidateFunction::CountNums: return "COUNT";
    case ConsolidateFunction::StdDev: return "STDEV";
    case ConsolidateFunction::StdDevP: return "STDEVP";
    case ConsolidateFunction::Var: return "VAR";
    case ConsolidateFunction::VarP: return "VARP";
  }
  return "SUM";
}

std::optional<Value> apply(ConsolidateFunction f, std::span<const Value> values) {
  if (values.empty()) return std::nullopt;
  std::vector<double> nums;
  nums.reserve(values.size());
  std::size_t non_empty = 0;
  for (const Value& v : values) {
    if (!v.is_empty()) ++non_empty;
    if (const double* x = v.if_number()) nums.push_back(*x);
    else if (const bool* b = v.if_bool()) nums.push_back(*b ? 1.0 : 0.0);
  }
  const double n = static_cast<double>(nums.size());
  const Value div0 = Value::from_error(ErrorKind::Div0);
  using F = ConsolidateFunction;
  if (f == F::Count) return Value::number(static_cast<double>(non_empty));
  if (f == F::CountNums) return Value::number(n);
  if (nums.empty()) {
    if (f == F::Sum || f == F::Max || f == F::Min || f == F::Product) return Value::number(0);
    return div0;
  }
  double sum = 0;
  for (double x : nums) sum += x;
  switch (f) {
    case F::Sum: return Value::number(sum);
    case F::Average: return Value::number(sum / n);
    case F::Max: {
      double m = -std::numeric_limits<double>::infinity();
      for (double x : nums) m = std::max(m, x);
      return Value::number(m);
    }
    case F::Min: {
      double m = std::numeric_limits<double>::infinity();
      for (double x : nums) m = std::min(m, x);
      return Value::number(m);
    }
    case F::Product: {
      double p = 1;
      for (double x : nums) p *= x;
      return Value::number(p);
    }
    case F::StdDev:
    case F::StdDevP:
    case F::Var:
    case F::VarP: {
      const bool sample = f == F::StdDev || f == F::Var;
      if (sample && nums.size() == 1) return div0;
      const double m = sum / n;
      double s = 0;
      for (double x : nums) s += (x - m) * (x - m);
      const double var = s / (sample ? n - 1 : n);
      return Value::number(f == F::StdDev || f == F::StdDevP ? std::sqrt(var) : var);
    }
    case F::Count:
    case F::CountNums: break;
  }
  std::unreachable();
}

std::string input_of(const Value& value) {
  if (const double* x = value.if_number()) return engine_formula::value::format_general(*x);
  if (const std::string* t = value.if_text()) return "'" + *t;
  if (const bool* b = value.if_bool()) return *b ? "TRUE" : "FALSE";
  if (const ErrorKind* e = value.if_error()) return std::string(engine_formula::error_text(*e));
  return {};
}

std::size_t slot(std::vector<std::string>& labels, std::string_view label) {
  const std::string folded = engine_formula::value::fold_name(label);
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (engine_formula::value::fold_name(labels[i]) == folded) return i;
  labels.emplace_back(label);
  return labels.size() - 1;
}

void LabelSlots::fold_into(std::string& out, std::string_view label) {
  // ASCII labels are folded into a kept buffer, so a label seen before costs
  // one lookup and no allocation.
  bool ascii = true;
  for (char ch : label) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    out.assign(label);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  } else {
    out = engine_formula::value::fold_name(label);
  }
}

std::uint32_t LabelSlots::hash_of(std::string_view folded) noexcept {
  const std::uint64_t full = std::hash<std::string_view>{}(folded);
  return static_cast<std::uint32_t>(full ^ (full >> 32));
}

void LabelSlots::prefetch(std::string_view label) const {
  if (table_.empty()) return;
  fold_into(ahead_, label);
  __builtin_prefetch(&table_[hash_of(ahead_) & (table_.size() - 1)]);
}

std::size_t LabelSlots::slot(std::string_view label) {
  fold_into(folded_, label);
  if (table_.empty()) table_.assign(1024, Probe{});
  const std::uint32_t hash = hash_of(folded_);
  const std::size_t mask = table_.size() - 1;
  std::size_t at = hash & mask;
  const bool short_label = folded_.size() <= kInline;
  for (; table_[at].slot != 0; at = (at + 1) & mask) {
    const Probe& p = table_[at];
    if (p.hash != hash) continue;
    const bool same = short_label ? p.size == folded_.size() && std::string_view(p.text, p.size) == folded_
                                  : p.size > kInline && folded_labels_[p.slot - 1] == folded_;
    if (same) return p.slot - 1;
  }
  Probe& made = table_[at];
  made.hash = hash;
  made.slot = static_cast<std::uint32_t>(labels_.size() + 1);
  made.size = static_cast<std::uint8_t>(short_label ? folded_.size() : kInline + 1);
  if (short_label) std::copy(folded_.begin(), folded_.end(), made.text);
  labels_.emplace_back(label);
  folded_labels_.push_back(folded_);
  if (labels_.size() * 2 > table_.size()) grow();
  return labels_.size() - 1;
}

void LabelSlots::grow() {
  std::vector<Probe> bigger(table_.size() * 2);
  const std::size_t mask = bigger.size() - 1;
  for (const Probe& p : table_) {
    if (p.slot == 0) continue;
    std::size_t at = p.hash & mask;
    while (bigger[at].slot != 0) at = (at + 1) & mask;
    bigger[at] = p;
  }
  table_ = std::move(bigger);
}

}  // namespace model_sheet::consolidate
