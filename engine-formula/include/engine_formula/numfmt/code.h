// Number-format codes: splitting a code into sections, the tokens of a
// section (brackets included), the text section and the choice of the section
// that formats a number. Parsing never fails: what the grammar does not know
// becomes literal text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine_formula::numfmt {

// The private-use character that marks a fill inside rendered text, followed
// by the fill character.
inline constexpr std::string_view kFillMarker = "\xEE\x80\x80";  // U+E000

// One token of a section. Characters (placeholder, fill) are kept as their
// UTF-8 text so that any byte sequence survives.
struct Tok {
  struct Literal {
    std::string text;
    bool operator==(const Literal&) const = default;
  };
  struct Digit {
    char ch = '0';  // '0', '#' or '?'
    bool operator==(const Digit&) const = default;
  };
  struct Point {
    bool operator==(const Point&) const = default;
  };
  struct Comma {
    bool operator==(const Comma&) const = default;
  };
  struct Percent {
    bool operator==(const Percent&) const = default;
  };
  struct Exponent {
    bool plus = false;
    bool operator==(const Exponent&) const = default;
  };
  struct Slash {
    bool operator==(const Slash&) const = default;
  };
  struct Text {
    bool operator==(const Text&) const = default;
  };
  struct General {
    bool operator==(const General&) const = default;
  };
  struct DatePart {
    char letter = 'd';  // d, h, m, s or y
    std::uint32_t count = 1;
    bool operator==(const DatePart&) const = default;
  };
  struct Elapsed {
    char letter = 'h';  // h, m or s
    std::uint32_t count = 1;
    bool operator==(const Elapsed&) const = default;
  };
  struct AmPm {
    std::string marker;  // "AM/PM" or "A/P" exactly as written
    bool operator==(const AmPm&) const = default;
  };
  struct Fill {
    std::string ch;  // one character, UTF-8
    bool operator==(const Fill&) const = default;
  };

  using Kind = std::variant<Literal, Digit, Point, Comma, Percent, Exponent, Slash, Text, General,
                            DatePart, Elapsed, AmPm, Fill>;
  Kind kind;

  template <class T>
  bool is() const noexcept {
    return std::holds_alternative<T>(kind);
  }
  template <class T>
  const T* get() const noexcept {
    return std::get_if<T>(&kind);
  }
  // Same variant with equal payloads (texts bytewise).
  bool eq(const Tok& other) const { return kind == other.kind; }
  bool operator==(const Tok& other) const { return eq(other); }
};

// A date token: DatePart, Elapsed or AmPm.
bool is_date_token(const Tok& t) noexcept;

enum class CondOp : std::uint8_t { Lt, Le, Gt, Ge, Eq, Ne };

struct Condition {
  CondOp op = CondOp::Lt;
  double bound = 0;
  bool operator==(const Condition&) const = default;
};

// Language of month and day names.
enum class Lang : std::uint8_t { English, German, AustrianGerman };

// One part of a code between separators.
struct Section {
  std::vector<Tok> tokens;
  std::optional<std::uint32_t> color;  // 0xRRGGBB
  std::optional<Condition> condition;
  Lang lang = Lang::English;

  bool has_date_token() const noexcept;
  template <class T>
  bool has() const noexcept {
    for (const Tok& t : tokens)
      if (t.is<T>()) return true;
    return false;
  }
};

// The section that formats a number and whether it shows the value without its
// minus sign.
struct Choice {
  const Section* section = nullptr;
  bool sign_flag = false;
};

// A parsed code: 1 to 3 numeric sections and an optional text section.
struct Format {
  std::vector<Section> sections;
  std::optional<Section> text;

  // The section for x among `sections` (never empty), by the conditions or
  // else by sign: positive, negative, zero.
  static Choice choose(std::span<const Section> sections, double x) noexcept;
};

// Splits and tokenizes a code and assigns the text section. Never fails.
[[nodiscard]] Format parse(std::string_view code);

// Tokenizes the text of one section.
[[nodiscard]] Section parse_section(std::string_view text);

// The code trimmed of white space is "General" in any ASCII case.
[[nodiscard]] bool is_general(std::string_view code) noexcept;

// Not General, and some numeric section holds a date token.
[[nodiscard]] bool is_date_code(std::string_view code);

// The code has a text section, or a numeric section with "@" and no date token.
[[nodiscard]] bool has_text_section(std::string_view code);

// The raw text of a token: its characters as written in a code, the fill
// marker for a fill.
[[nodiscard]] std::string raw(const Tok& t);
// Appends the raw text of `t` to `out`.
void append_raw(std::string& out, const Tok& t);

}  // namespace engine_formula::numfmt
