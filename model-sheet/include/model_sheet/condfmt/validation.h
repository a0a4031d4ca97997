// DataValidation: one data-validation rule of a sheet (the ranges it covers,
// the criterion an input must meet, the prompt and the error alert), its
// kinds and list sources, its check, and the result of checking one input.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "codec/json/record.h"
#include "engine_formula/value/cell_rect_json.h"
#include "engine_formula/value/coord.h"
#include "model_sheet/condfmt/cf_value.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet {

// How the error alert treats a refused input: stop refuses it, the others
// alert and let it in.
enum class ErrorStyle : std::uint8_t { Stop = 0, Warning, Information };

constexpr auto json_description(codec::json::type_t<ErrorStyle>) {
  return codec::json::enumeration<ErrorStyle>("ErrorStyle", "stop", "warning", "information");
}

namespace list_source {
// Entries given by a formula's result (normally a range of cells).
struct Formula {
  std::string formula;
  friend bool operator==(const Formula&, const Formula&) = default;
  static constexpr auto json =
      codec::json::members("Formula", codec::json::required("formula", &Formula::formula));
};
// The entries themselves, stored as received (neither split nor trimmed).
struct Literal {
  std::vector<std::string> values;
  friend bool operator==(const Literal&, const Literal&) = default;
  static constexpr auto json =
      codec::json::members("Literal", codec::json::required("values", &Literal::values));
};
}  // namespace list_source

// Where a list rule's entries come from, tagged by "type".
struct ListSource : std::variant<list_source::Formula, list_source::Literal> {
  using variant::variant;
  using Formula = list_source::Formula;
  using Literal = list_source::Literal;
  static constexpr auto json =
      codec::json::tagged<ListSource>("ListSource", "type", codec::json::alt<Formula>("formula"),
                                      codec::json::alt<Literal>("literal"));
};

namespace validation_kind {

inline constexpr std::array<std::string_view, 5> kComparisonNames = {"Whole", "Decimal", "Date",
                                                                     "Time", "TextLength"};

// The five comparison kinds share their members: the operator and the bound
// formulas (`f2` only for between and notBetween, which the check enforces).
template <std::size_t I>
struct Comparison {
  CompareOp op = CompareOp::Between;
  std::string f1;
  std::optional<std::string> f2;
  friend bool operator==(const Comparison&, const Comparison&) = default;
  static constexpr auto json =
      codec::json::members(kComparisonNames[I], codec::json::required("op", &Comparison::op),
                           codec::json::required("f1", &Comparison::f1),
                           codec::json::optional_trailing("f2", &Comparison::f2).skip_if_empty());
};

struct Any {
  friend bool operator==(const Any&, const Any&) = default;
};
struct List {
  ListSource source;
  friend bool operator==(const List&, const List&) = default;
  static constexpr auto json =
      codec::json::members("List", codec::json::required("source", &List::source));
};
using Whole = Comparison<0>;
using Decimal = Comparison<1>;
using Date = Comparison<2>;
using Time = Comparison<3>;
using TextLength = Comparison<4>;
struct Custom {
  std::string formula;
  friend bool operator==(const Custom&, const Custom&) = default;
  static constexpr auto json =
      codec::json::members("Custom", codec::json::required("formula", &Custom::formula));
};

template <class K>
inline constexpr bool is_comparison = false;
template <std::size_t I>
inline constexpr bool is_comparison<Comparison<I>> = true;

}  // namespace validation_kind

// The criterion of a validation, tagged by "type". Formula texts are kept
// as received; from buffered values (commands) the array form and the kind's
// index in place of its name are also read, as for every tagged kind.
struct ValidationKind
    : std::variant<validation_kind::Any, validation_kind::List, validation_kind::Whole,
                   validation_kind::Decimal, validation_kind::Date, validation_kind::Time,
                   validation_kind::TextLength, validation_kind::Custom> {
  using variant::variant;
  using Any = validation_kind::Any;
  using List = validation_kind::List;
  using Whole = validation_kind::Whole;
  using Decimal = validation_kind::Decimal;
  using Date = validation_kind::Date;
  using Time = validation_kind::Time;
  using TextLength = validation_kind::TextLength;
  using Custom = validation_kind::Custom;

  // Calls `fn(std::string&)` on each formula text in order (a formula
  // source's formula; f1, then f2 when present; a custom formula), stopping
  // early when `fn` returns false; true when it never did. The references
  // live only for the call.
  template <class Fn>
  bool visit_formulas(Fn&& fn) {
    return std::visit(
        [&]<class K>(K& k) -> bool {
          if constexpr (std::is_same_v<K, List>) {
            if (auto* f = std::get_if<ListSource::Formula>(&k.source)) return fn(f->formula);
            return true;
          } else if constexpr (validation_kind::is_comparison<K>) {
            if (!fn(k.f1)) return false;
            return !k.f2 || fn(*k.f2);
          } else if constexpr (std::is_same_v<K, Custom>) {
            return fn(k.formula);
          } else {
            return true;
          }
        },
        static_cast<variant&>(*this));
  }

  static constexpr auto json = [] {
    using namespace codec::json;
    return tagged<ValidationKind>("ValidationKind", "type", alt<Any>("any"), alt<List>("list"),
                                  alt<Whole>("whole"), alt<Decimal>("decimal"), alt<Date>("date"),
                                  alt<Time>("time"), alt<TextLength>("textLength"),
                                  alt<Custom>("custom"));
  }();
};

struct DataValidation {
  std::vector<engine_formula::CellRect> ranges;
  ValidationKind kind;
  bool allow_blank = true;
  bool show_dropdown = true;
  bool show_input = true;
  bool show_error = true;
  // An empty text is a text: it differs from none and is written.
  std::optional<std::string> input_title;
  std::optional<std::string> input_message;
  std::optional<std::string> error_title;
  std::optional<std::string> error_message;
  ErrorStyle error_style = ErrorStyle::Stop;

  friend bool operator==(const DataValidation&, const DataValidation&) = default;

  // Refuses an empty range list ("invalid rule"), a rectangle past the grid
  // ("invalid range", after putting each rectangle's corners in order in
  // place), a formula text that does not parse (texts are stored trimmed and
  // without one leading "="), and a comparison whose `f2` does not fit its
  // operator ("invalid rule: wrong number of formulas").
  [[nodiscard]] std::expected<void, Error> check();

  // Copies of the kind's formula texts, in visit order.
  std::vector<std::string> formulas() const;

  static constexpr auto json = [] {
    using namespace codec::json;
    using V = DataValidation;
    return members("DataValidation", required("ranges", &V::ranges), required("kind", &V::kind),
                   required("allowBlank", &V::allow_blank),
                   required("showDropdown", &V::show_dropdown),
                   required("showInput", &V::show_input), required("showError", &V::show_error),
                   optional_trailing("inputTitle", &V::input_title).skip_if_empty(),
                   optional_trailing("inputMessage", &V::input_message).skip_if_empty(),
                   optional_trailing("errorTitle", &V::error_title).skip_if_empty(),
                   optional_trailing("errorMessage", &V::error_message).skip_if_empty(),
                   defaulted("errorStyle", &V::error_style));
  }();
};

// The answer to checking one proposed input: whether it may be entered, the
// position of the covering rule in the sheet's list, and for a refusal the
// alert's style, title and message. Replies write it; nothing reads it.
struct ValidationResult {
  bool ok = true;
  std::optional<std::uint32_t> rule;
  std::optional<ErrorStyle> error_style;
  std::optional<std::string> title;
  std::optional<std::string> message;

  friend bool operator==(const ValidationResult&, const ValidationResult&) = default;

  static void write(codec::json::Writer& w, const ValidationResult& v);
};

namespace validation::detail {
[[nodiscard]] codec::json::Status refuse_read(const codec::json::Reader&, const codec::json::Value&,
                                              ValidationResult&);
}  // namespace validation::detail

constexpr auto json_description(codec::json::type_t<ValidationResult>) {
  return codec::json::custom<ValidationResult>(
      "struct ValidationResult", &validation::detail::refuse_read, &ValidationResult::write);
}

}  // namespace model_sheet
