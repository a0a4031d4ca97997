// The eleven summary functions of consolidation, the input text of a value
// and the slots of labels.
#include "model_sheet/consolidate/consolidate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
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

namespace {

// A 64-bit finaliser: every bit of `x` reaches the low bits the table's
// places are chosen by.
constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

template <class T>
T load_le(const char* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  return v;
}

// The `k` (at most 8) bytes at `p` as one word, the first byte lowest, the
// rest zero: whole loads that overlap rather than a byte at a time.
std::uint64_t load_up_to8(const char* p, std::size_t k) noexcept {
  if (k >= 8) return load_le<std::uint64_t>(p);
  if (k >= 4) {
    const std::uint64_t lo = load_le<std::uint32_t>(p);
    const std::uint64_t hi = load_le<std::uint32_t>(p + k - 4);
    return lo | (hi << (8 * (k - 4)));
  }
  if (k == 0) return 0;
  const auto b = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
  return b(0) | b(k / 2) | b(k - 1);
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The word with its bytes 'A'..'Z' lower-cased; every byte below 0x80.
constexpr std::uint64_t lower_ascii(std::uint64_t w) noexcept {
  const std::uint64_t from_a = w + kOnes * (0x80 - 'A');      // high bit: byte >= 'A'
  const std::uint64_t past_z = w + kOnes * (0x80 - 'Z' - 1);  // high bit: byte > 'Z'
  return w | ((from_a & ~past_z & kHighs) >> 2);
}

}  // namespace

// A short label's words: its bytes from the lowest, zero-padded, and its
// size in the last byte (kInline + 1 marks a long label, whose bytes are
// not kept in the words).
bool LabelSlots::short_words(std::string_view text, std::array<std::uint64_t, 3>& words) noexcept {
  const std::size_t n = text.size();
  const char* p = text.data();
  const std::uint64_t w0 = load_up_to8(p, std::min<std::size_t>(n, 8));
  const std::uint64_t w1 = n > 8 ? load_up_to8(p + 8, std::min<std::size_t>(n - 8, 8)) : 0;
  const std::uint64_t w2 = n > 16 ? load_up_to8(p + 16, n - 16) : 0;
  if (((w0 | w1 | w2) & kHighs) != 0) return false;
  words = {lower_ascii(w0), lower_ascii(w1), lower_ascii(w2) | (std::uint64_t{n} << 56)};
  return true;
}

void LabelSlots::fold(std::string_view label, Folded& out) {
  // A short ASCII label (the usual one) is folded straight into its words,
  // a word at a time: no text is built, and its hash is of the words.
  const auto finish_short = [&] {
    out.is_short = true;
    out.text.clear();
    const std::uint64_t full = mix64(out.words[0] ^ mix64(out.words[1] ^ mix64(out.words[2])));
    out.hash = static_cast<std::uint32_t>(full ^ (full >> 32));
  };
  if (label.size() <= kInline && short_words(label, out.words)) {
    finish_short();
    return;
  }
  // Other labels are folded as text; one that folds short is held as words
  // all the same, so equal folded forms always meet in one place.
  bool ascii = true;
  for (char ch : label) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
  if (ascii) {
    out.text.assign(label);
    for (char& ch : out.text)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  } else {
    out.text = engine_formula::value::fold_name(label);
  }
  if (out.text.size() <= kInline) {
    std::array<char, sizeof(out.words)> bytes{};
    std::memcpy(bytes.data(), out.text.data(), out.text.size());
    bytes.back() = static_cast<char>(out.text.size());
    std::memcpy(out.words.data(), bytes.data(), bytes.size());
    if constexpr (std::endian::native == std::endian::big)
      for (std::uint64_t& w : out.words) w = std::byteswap(w);
    finish_short();
    return;
  }
  out.is_short = false;
  const std::uint64_t full = std::hash<std::string_view>{}(out.text);
  out.hash = static_cast<std::uint32_t>(full ^ (full >> 32));
  out.words = {0, 0, std::uint64_t{kInline + 1} << 56};
}

void LabelSlots::prefetch(std::string_view label) const {
  if (table_.empty()) return;
  fold(label, ahead_);
  prefetch(ahead_);
}

void LabelSlots::prefetch(const Folded& folded) const {
  if (table_.empty()) return;
  __builtin_prefetch(&table_[folded.hash & (table_.size() - 1)]);
}

std::size_t LabelSlots::slot(std::string_view label) {
  fold(label, folded_);
  return slot(label, folded_);
}

std::size_t LabelSlots::slot(std::string_view label, const Folded& folded) {
  if (table_.empty()) table_.assign(1024, Probe{});
  const std::uint32_t hash = folded.hash;
  const std::size_t mask = table_.size() - 1;
  std::size_t at = hash & mask;
  const bool short_label = folded.is_short;
  for (; table_[at].slot != 0; at = (at + 1) & mask) {
    const Probe& p = table_[at];
    // The three words compared whole, in line (the array's comparison
    // calls memcmp, which costs more than the words do).
    if (p.hash != hash || ((p.words[0] ^ folded.words[0]) | (p.words[1] ^ folded.words[1]) |
                           (p.words[2] ^ folded.words[2])) != 0)
      continue;
    // Equal words: the same short label, or two long ones to compare.
    if (short_label || folded_labels_[p.slot - 1] == folded.text) return p.slot - 1;
  }
  Probe& made = table_[at];
  made.hash = hash;
  made.slot = static_cast<std::uint32_t>(labels_.size() + 1);
  made.words = folded.words;
  labels_.emplace_back(label);
  // Only long labels are compared as texts; a short one keeps its place.
  folded_labels_.push_back(short_label ? std::string() : folded.text);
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
