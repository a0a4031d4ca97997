// Consolidation: summarising several source ranges into one block at a
// destination cell, matched by position or by row and column labels. The
// planner (Workbook::consolidate_plan) only reads the workbook; the document
// writes the inputs it returns.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "codec/json/record.h"
#include "engine_formula/value/coord.h"
#include "engine_formula/value/value.h"

namespace model_sheet::consolidate {

// The summary function; link formulas call the worksheet function of the
// same row of link_function_name.
enum class ConsolidateFunction : std::uint8_t {
  Sum,
  Count,
  Average,
  Max,
  Min,
  Product,
  CountNums,
  StdDev,
  StdDevP,
  Var,
  VarP,
};

constexpr auto json_description(codec::json::type_t<ConsolidateFunction>) {
  return codec::json::enumeration<ConsolidateFunction>("ConsolidateFunction", "sum", "count", "average", "max",
                                                       "min", "product", "countNums", "stdDev", "stdDevP", "var",
                                                       "varP");
}

// "SUM", "COUNTA", "AVERAGE", "MAX", "MIN", "PRODUCT", "COUNT", "STDEV",
// "STDEVP", "VAR", "VARP".
std::string_view link_function_name(ConsolidateFunction f) noexcept;

// The summary of the values met in one result cell: none for an empty list,
// else a Number or an Error. Numbers are the Number and Bool values; texts
// and errors count only for Count.
std::optional<engine_formula::Value> apply(ConsolidateFunction f, std::span<const engine_formula::Value> values);

// The input text that makes a cell hold `value`: "" for Empty and arrays,
// the General text of a number, "'" and the text, TRUE or FALSE, the error's
// code.
std::string input_of(const engine_formula::Value& value);

// The slot of `label` among `labels` (compared after full lower-casing, each
// character on its own), appending it in the form received when it is new.
// A linear scan: LabelSlots gives the same slots through an index.
std::size_t slot(std::vector<std::string>& labels, std::string_view label);

// The labels of one axis with an index of their folded forms: an open
// table of (hash, slot) pairs, so that a lookup among hundreds of thousands
// of labels touches two compact arrays rather than a chain of nodes.
class LabelSlots {
 public:
  // A label folded and hashed once, for a prefetch and the slot after it.
  // A short folded label is held only as the three words a table place
  // holds it in (its bytes, zero-padded, then its size), compared whole and
  // hashed as words; a long one as its text, which its hash is of.
  struct Folded {
    std::string text;  // the folded text of a long label (empty for a short one)
    std::uint32_t hash = 0;
    bool is_short = false;
    std::array<std::uint64_t, 3> words{};
  };
  static void fold(std::string_view label, Folded& out);

  std::size_t slot(std::string_view label);
  // The slot of `label`, given fold(label).
  std::size_t slot(std::string_view label, const Folded& folded);
  // Starts fetching the place a later slot(label) reads first: a run of
  // labels looked up in turn then waits for memory once, not per label.
  void prefetch(std::string_view label) const;
  void prefetch(const Folded& folded) const;
  const std::vector<std::string>& labels() const noexcept { return labels_; }

 private:
  // A short folded label is kept in its place too, so that finding it
  // reads one place (half a cache line, never two) and nothing else.
  static constexpr std::size_t kInline = 23;
  struct alignas(32) Probe {
    std::uint32_t hash = 0;
    std::uint32_t slot = 0;  // the slot + 1; 0 marks a free place
    // The bytes of a short label, zero-padded, then its size (kInline + 1
    // for a long one): Folded::words.
    std::array<std::uint64_t, 3> words{};
  };
  static_assert(sizeof(Probe) == 32);
  // A text of at most kInline ASCII bytes as a Probe's words, lower-cased;
  // false (words unset) when a byte is not ASCII.
  static bool short_words(std::string_view text, std::array<std::uint64_t, 3>& words) noexcept;
  void grow();

  std::vector<std::string> labels_;
  std::vector<std::string> folded_labels_;
  std::vector<Probe> table_;  // a power of two long, at most half full
  Folded folded_;
  mutable Folded ahead_;  // prefetch's folding room
};

// What to consolidate: the source rectangles in the order listed (each on
// its own sheet, corners ordered), the label options, links and function.
struct ConsolidateSpec {
  std::vector<engine_formula::RangeRef> sources;
  bool top_row = false;
  bool left_col = false;
  bool links = false;
  ConsolidateFunction function = ConsolidateFunction::Sum;
};

// One planned write on the destination sheet; an empty input clears.
struct Entry {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string input;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Bounds of one plan: the data cells read from all sources together and the
// cells of the result block, each at most this many.
inline constexpr std::uint64_t kMaxCells = 4'194'304;
// The most cells one link formula may refer to (a function's argument limit).
inline constexpr std::size_t kMaxLinkRefs = 255;

}  // namespace model_sheet::consolidate
