// Parsing and testing criteria, and the wildcard pattern match.
#include "engine_formula/functions/criteria.h"

#include <cmath>

#include "engine_formula/value/text.h"
#include "engine_formula/value/utf8.h"

namespace engine_formula::functions::criteria {

namespace {

// Token values no Unicode scalar value takes.
constexpr char32_t kRun = 0xFFFFFFFF;
constexpr char32_t kOne = 0xFFFFFFFE;

// The first character of the character's upper-case mapping.
char32_t fold(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  std::string one;
  value::utf8::append(one, c);
  const std::string upper = value::to_upper_full(one);
  if (upper.empty()) return c;
  std::size_t i = 0;
  return value::utf8::next(upper, i);
}

std::vector<char32_t> compile(std::string_view pattern, bool& has_wildcards) {
  std::vector<char32_t> tokens;
  has_wildcards = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char32_t c = value::utf8::next(pattern, i);
    if (c == '*' || c == '?') {
      tokens.push_back(c == '*' ? kRun : kOne);
      has_wildcards = true;
    } else if (c == '~') {
      if (i >= pattern.size()) {
        tokens.push_back('~');  // a final tilde is literal and not folded
      } else {
        tokens.push_back(fold(value::utf8::next(pattern, i)));
      }
    } else {
      tokens.push_back(fold(c));
    }
  }
  return tokens;
}

bool is_ascii(std::string_view s) noexcept {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Greedy with backtracking to the last run token; anchored at both ends.
// `t` gives the folded text's characters by position.
template <class Text>
bool match_folded(const std::vector<char32_t>& p, const Text& t) {
  std::size_t pi = 0, ti = 0;
  std::size_t star = SIZE_MAX, mark = 0;
  while (ti < t.size()) {
    if (pi < p.size() && p[pi] == kRun) {
      star = pi++;
      mark = ti;
    } else if (pi < p.size() && (p[pi] == kOne || p[pi] == t[ti])) {
      ++pi;
      ++ti;
    } else if (star != SIZE_MAX) {
      pi = star + 1;
      ti = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == kRun) ++pi;
  return pi == p.size();
}

// An ASCII text folds byte by byte, without a copy.
struct AsciiFolded {
  std::string_view s;
  std::size_t size() const noexcept { return s.size(); }
  char32_t operator[](std::size_t i) const noexcept { return fold(static_cast<unsigned char>(s[i])); }
};

bool match_tokens(const std::vector<char32_t>& p, std::string_view text) {
  if (is_ascii(text)) return match_folded(p, AsciiFolded{text});
  thread_local std::vector<char32_t> t;  // reused: one pattern tests many cells
  t.clear();
  for (std::size_t i = 0; i < text.size();) t.push_back(fold(value::utf8::next(text, i)));
  return match_folded(p, t);
}

bool holds(std::weak_ordering order, CriteriaOp op) {
  switch (op) {
    case CriteriaOp::Eq: return order == 0;
    case CriteriaOp::Ne: return order != 0;
    case CriteriaOp::Lt: return order < 0;
    case CriteriaOp::Le: return order <= 0;
    case CriteriaOp::Gt: return order > 0;
    case CriteriaOp::Ge: return order >= 0;
  }
  return false;
}

bool is_ordering(CriteriaOp op) { return op != CriteriaOp::Eq && op != CriteriaOp::Ne; }

}  // namespace

std::string fold_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) value::utf8::append(out, fold(value::utf8::next(text, i)));
  return out;
}

bool wildcard_match(std::string_view pattern, std::string_view text) {
  bool has_wildcards = false;
  return match_tokens(compile(pattern, has_wildcards), text);
}

std::weak_ordering cmp_num(double a, double b) noexcept {
  // Rounding to 15 digits moves a number by less than 1e-14 of itself, so
  // numbers further apart keep their order: most comparisons skip it.
  const double scale = std::fmax(std::fabs(a), std::fabs(b));
  if (a == b) return std::weak_ordering::equivalent;
  if (std::fabs(a - b) > 1e-13 * scale) return a < b ? std::weak_ordering::less : std::weak_ordering::greater;
  return value::compare_numbers(value::round_15(a), value::round_15(b));
}

Criteria::Criteria(CriteriaOp op, Target target) : op_(op), target_(std::move(target)) {
  if (const std::string* p = std::get_if<std::string>(&target_)) {
    pattern_ = compile(*p, has_wildcards_);
    if (op_ == CriteriaOp::Eq && !has_wildcards_) {
      std::string key;
      for (char32_t c : pattern_) value::utf8::append(key, c);
      exact_text_ = std::move(key);
    }
  }
  matches_empty_ = matches(Value());
}

std::expected<Criteria, ErrorKind> Criteria::parse(const Value& v) {
  if (const double* n = v.if_number()) return Criteria(CriteriaOp::Eq, *n);
  if (const bool* b = v.if_bool()) return Criteria(CriteriaOp::Eq, *b);
  // An error value asks for the cells holding that error.
  if (const ErrorKind* e = v.if_error()) return Criteria(CriteriaOp::Eq, *e);
  const std::string* text = v.if_text();
  if (!text) return Criteria(CriteriaOp::Eq, 0.0);  // Empty
  const std::string_view s = *text;
  CriteriaOp op = CriteriaOp::Eq;
  std::size_t prefix = 0;
  if (s.starts_with("<>")) {
    op = CriteriaOp::Ne, prefix = 2;
  } else if (s.starts_with(">=")) {
    op = CriteriaOp::Ge, prefix = 2;
  } else if (s.starts_with("<=")) {
    op = CriteriaOp::Le, prefix = 2;
  } else if (s.starts_with("<")) {
    op = CriteriaOp::Lt, prefix = 1;
  } else if (s.starts_with(">")) {
    op = CriteriaOp::Gt, prefix = 1;
  } else if (s.starts_with("=")) {
    prefix = 1;
  }
  const std::string_view operand = s.substr(prefix);
  if (operand.empty()) {
    // "=" alone asks for cells holding nothing and "<>" alone for every other
    // cell (an empty text included); the empty text asks for blanks, empty
    // texts included.
    if ((prefix == 1 && op == CriteriaOp::Eq) || op == CriteriaOp::Ne) return Criteria(op, EmptyOnly{});
    return Criteria(op, Blank{});
  }
  if (auto n = value::parse_number_text(operand)) return Criteria(op, *n);
  if (value::ascii_ieq(operand, "TRUE")) return Criteria(op, true);
  if (value::ascii_ieq(operand, "FALSE")) return Criteria(op, false);
  if (auto e = error_kind_of(operand)) return Criteria(op, *e);
  return Criteria(op, std::string(operand));
}

bool Criteria::raw(const Value& v) const {
  struct Test {
    const Criteria& c;
    const Value& v;
    bool operator()(double t) const {
      if (const double* n = v.if_number()) return holds(cmp_num(*n, t), c.op_ == CriteriaOp::Ne ? CriteriaOp::Eq : c.op_);
      // "=23" also takes the text 23; "<>23" counts it as different.
      if (const std::string* s = v.if_text(); s && c.op_ == CriteriaOp::Eq) {
        const auto n = value::parse_number_text(*s);
        return n && cmp_num(*n, t) == 0;
      }
      return false;
    }
    bool operator()(const std::string& p) const {
      const std::string* s = v.if_text();
      if (!s) return false;
      if (!is_ordering(c.op_)) return match_tokens(c.pattern_, *s);
      return holds(value::compare_upper(*s, p), c.op_);
    }
    bool operator()(bool t) const {
      const bool* b = v.if_bool();
      if (!b) return false;
      const auto order = int(*b) <=> int(t);
      return holds(order, c.op_ == CriteriaOp::Ne ? CriteriaOp::Eq : c.op_);
    }
    bool operator()(ErrorKind e) const {
      const ErrorKind* k = v.if_error();
      return k && *k == e && !is_ordering(c.op_);
    }
    bool operator()(Blank) const {
      // "<", "<=", ">" and ">=" with nothing after them match nothing.
      if (is_ordering(c.op_)) return false;
      const std::string* s = v.if_text();
      return v.is_empty() || (s && s->empty());
    }
    bool operator()(EmptyOnly) const { return v.is_empty(); }
  };
  return std::visit(Test{*this, v}, target_);
}

bool Criteria::matches(const Value& v) const {
  const bool r = raw(v);
  return op_ == CriteriaOp::Ne ? !r : r;
}

}  // namespace engine_formula::functions::criteria
