// The reader notes, the cache budget and the value readers of chart parts.
#include "chart/reading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "engine_formula/value/text.h"

namespace fmt_ooxml::chart {

namespace {

// Sorted by byte value for the binary search.
constexpr std::array<std::string_view, 31> kIgnored = {
    "AlternateContent", "auto",          "axId",          "axPos",          "clrMapOvr",
    "crossAx",          "crossBetween",  "date1904",      "extLst",         "idx",
    "invertIfNegative", "lang",          "layout",        "lblAlgn",        "lblOffset",
    "leaderLines",      "majorTickMark", "minorTickMark", "noMultiLvlLbl",  "order",
    "printSettings",    "roundedCorners", "separator",    "shape",          "showBubbleSize",
    "showDLblsOverMax", "showLeaderLines", "spPr",        "style",          "txPr",
    "view3D",
};

}  // namespace

std::size_t CacheBudget::grant(std::size_t wanted, std::optional<std::uint64_t> max_index) {
  std::size_t n = wanted;
  if (n > remaining_) {
    n = max_index ? static_cast<std::size_t>(std::min<std::uint64_t>(*max_index + 1, wanted)) : 0;
    n = std::min(n, remaining_);
    truncated_ = true;
  }
  remaining_ -= n;
  return n;
}

bool is_ignored(std::string_view local_name) noexcept {
  return std::binary_search(kIgnored.begin(), kIgnored.end(), local_name);
}

void ReaderNotes::element(std::string_view local_name) {
  if (!is_ignored(local_name)) add(local_name);
}

void ReaderNotes::add(std::string_view text) {
  if (texts_.find(text) == texts_.end()) texts_.emplace(text);
}

std::vector<std::string> ReaderNotes::report() const {
  std::vector<std::string> out;
  if (!texts_.empty()) {
    std::string s = "chart elements dropped: ";
    bool first = true;
    for (const std::string& t : texts_) {
      if (!first) s += ", ";
      s += t;
      first = false;
    }
    out.push_back(std::move(s));
  }
  if (caches_truncated_) out.emplace_back("chart caches truncated");
  return out;
}

bool flag(const xml::El* e, bool absent) {
  if (!e) return absent;
  auto v = e->val();
  if (!v) return true;
  return xml::parse_bool(*v).value_or(true);
}

std::optional<double> parse_number(std::string_view text) {
  std::string_view t = engine_formula::value::trim_unicode(text);
  // from_chars takes no "+"; a sign after it is not a number.
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    if (t.empty() || t[0] == '+' || t[0] == '-') return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<double> number_val(const xml::El* e) {
  if (!e) return std::nullopt;
  auto v = e->val();
  if (!v) return std::nullopt;
  return parse_number(*v);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  auto n = parse_u64(text);
  if (!n || *n > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(*n);
}

std::optional<std::uint32_t> u32_val(const xml::El* e) {
  if (!e) return std::nullopt;
  auto v = e->val();
  if (!v) return std::nullopt;
  return parse_u32(*v);
}

std::optional<std::string_view> child_val(const xml::El& parent, std::string_view local) {
  const xml::El* c = parent.child(local);
  if (!c) return std::nullopt;
  return c->val();
}

namespace {

// The shortest text of `x` when it has at most four decimals: x * 10^k
// (k = 2, then 4) rounds to an integer v with v / 10^k == x, so "v with k
// decimals, trailing zeros cut" reads back as x. With |v| < 2^48 the
// doubles about x are closer than a tenth of 10^-k, so no other text of at
// most k decimals, nor one of fewer digits, reads back as x: the text is
// the one to_chars gives. Null when neither k fits.
char* few_decimals_to(char* first, double x) {
  static constexpr double kScales[] = {100.0, 10000.0};
  for (int step = 0; step < 2; ++step) {
    const double scale = kScales[step];
    // Rounded by adding a half and cutting toward zero: it can miss only
    // when x * 10^k lies about halfway between integers, where k does not
    // fit anyway; the test below decides.
    const double scaled = x * scale;
    if (!(std::fabs(scaled) < 281474976710656.0)) return nullptr;
    const std::int64_t v = static_cast<std::int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
    if (static_cast<double>(v) / scale != x) continue;
    std::uint64_t mag = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    int decimals = 2 + 2 * step;
    // x is not whole, so a decimal stays.
    while (mag % 10 == 0) {
      mag /= 10;
      --decimals;
    }
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, mag).ptr;
    const int n = static_cast<int>(end - digits);
    char* p = first;
    if (v < 0) *p++ = '-';
    if (n <= decimals) {
      *p++ = '0';
      *p++ = '.';
      for (int z = n; z < decimals; ++z) *p++ = '0';
      return std::copy(digits, end, p);
    }
    p = std::copy(digits, end - decimals, p);
    *p++ = '.';
    return std::copy(end - decimals, end, p);
  }
  return nullptr;
}

}  // namespace

char* number_text_to(char* first, double x) {
  char* const last = first + kNumberTextMax;
  if (!std::isfinite(x)) {
    *first = '0';
    return first + 1;
  }
  if (x == std::trunc(x) && std::fabs(x) < 1e15) {
    return std::to_chars(first, last, static_cast<std::int64_t>(x)).ptr;
  }
  if (char* end = few_decimals_to(first, x)) return end;
  // The fixed form of the smallest subnormal runs to about 330 characters.
  auto [end, ec] = std::to_chars(first, last, x, std::chars_format::fixed);
  if (ec != std::errc()) {
    *first = '0';
    return first + 1;
  }
  return end;
}

std::string number_text(double x) {
  char buf[kNumberTextMax];
  return std::string(buf, number_text_to(buf, x));
}

std::int64_t clamp_round(double x, double lo, double hi) {
  if (std::isnan(x)) return static_cast<std::int64_t>(std::round(lo));
  return static_cast<std::int64_t>(std::round(std::clamp(x, lo, hi)));
}

std::int64_t clamp_trunc(double x, double lo, double hi) {
  if (std::isnan(x)) return static_cast<std::int64_t>(std::trunc(lo));
  return static_cast<std::int64_t>(std::trunc(std::clamp(x, lo, hi)));
}

}  // namespace fmt_ooxml::chart
