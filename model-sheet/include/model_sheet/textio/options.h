// The option records of text import and CSV export: how lines split into
// fields, which character quotes them, each column's format, the number
// separators, the encodings a text file may be in, and the export settings.
// Each record is read from its JSON form only; the program never writes the
// import options back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "codec/json/error.h"
#include "codec/json/reader.h"
#include "codec/json/record.h"
#include "codec/json/tagged.h"

namespace model_sheet::textio {

// One character given as a JSON string of exactly one Unicode scalar.
struct CharCodec {
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, char32_t& out);
  static void write(codec::json::Writer& w, char32_t c);
  static std::string expecting() { return "a character"; }
};
// The same, null meaning no character.
struct OptionalCharCodec {
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v,
                                  std::optional<char32_t>& out);
  static void write(codec::json::Writer& w, const std::optional<char32_t>& c);
  static std::string expecting() { return "a character"; }
};

enum class TextEncoding : std::uint8_t { Utf8, Windows1252, Utf16Le, Utf16Be };
constexpr auto json_description(codec::json::type_t<TextEncoding>) {
  return codec::json::enumeration<TextEncoding>("TextEncoding", "utf8", "windows1252", "utf16Le", "utf16Be");
}

enum class DateOrder : std::uint8_t { Mdy, Dmy, Ymd };
constexpr auto json_description(codec::json::type_t<DateOrder>) {
  return codec::json::enumeration<DateOrder>("DateOrder", "mdy", "dmy", "ymd");
}

// Fields end at any separator switched on; with none on nothing separates.
struct Delimited {
  bool tab = false, semicolon = false, comma = false, space = false;
  std::optional<char32_t> other = std::nullopt;
  bool consecutive = false;
  friend bool operator==(const Delimited&, const Delimited&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Delimited", defaulted("tab", &Delimited::tab), defaulted("semicolon", &Delimited::semicolon),
                   defaulted("comma", &Delimited::comma), defaulted("space", &Delimited::space),
                   optional_trailing("other", &Delimited::other).with<OptionalCharCodec>(),
                   defaulted("consecutive", &Delimited::consecutive));
  }();
};
// Fields cut at character positions (0 and repeats are ignored).
struct FixedWidth {
  std::vector<std::uint32_t> breaks;
  friend bool operator==(const FixedWidth&, const FixedWidth&) = default;
  static constexpr auto json = codec::json::members("FixedWidth", codec::json::required("breaks", &FixedWidth::breaks));
};
struct SplitKind : std::variant<Delimited, FixedWidth> {
  using variant::variant;
  static constexpr auto json = codec::json::tagged<SplitKind>(
      "SplitKind", "kind", codec::json::alt<Delimited>("delimited"), codec::json::alt<FixedWidth>("fixedWidth"));
};

namespace column_format {
struct General {
  friend bool operator==(const General&, const General&) = default;
};
struct Text {
  friend bool operator==(const Text&, const Text&) = default;
};
struct Date {
  DateOrder order = DateOrder::Mdy;
  friend bool operator==(const Date&, const Date&) = default;
  static constexpr auto json = codec::json::members("Date", codec::json::required("order", &Date::order));
};
struct Skip {
  friend bool operator==(const Skip&, const Skip&) = default;
};
}  // namespace column_format

struct ColumnFormat : std::variant<column_format::General, column_format::Text, column_format::Date, column_format::Skip> {
  using variant::variant;
  static constexpr auto json = codec::json::tagged<ColumnFormat>(
      "ColumnFormat", "kind", codec::json::alt<column_format::General>("general"),
      codec::json::alt<column_format::Text>("text"), codec::json::alt<column_format::Date>("date"),
      codec::json::alt<column_format::Skip>("skip"));
};

struct TextImportOptions {
  SplitKind split;
  std::optional<char32_t> qualifier = U'"';  // none: no character quotes
  std::vector<ColumnFormat> formats;        // past its end every column is General
  char32_t decimal = U'.';
  char32_t thousands = U',';
  friend bool operator==(const TextImportOptions&, const TextImportOptions&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using O = TextImportOptions;
    return members("TextImportOptions", required("split", &O::split),
                   defaulted("qualifier", &O::qualifier, std::optional<char32_t>(U'"')).with<OptionalCharCodec>(),
                   defaulted("formats", &O::formats), defaulted("decimal", &O::decimal, U'.').with<CharCodec>(),
                   defaulted("thousands", &O::thousands, U',').with<CharCodec>());
  }();
};

struct CsvOptions {
  char32_t separator = U',';
  bool bom = false;
  bool quote_all = false;
  static constexpr auto json = [] {
    using namespace codec::json;
    return members("CsvOptions", required("separator", &CsvOptions::separator).with<CharCodec>(),
                   defaulted("bom", &CsvOptions::bom), defaulted("quoteAll", &CsvOptions::quote_all));
  }();
};

}  // namespace model_sheet::textio
