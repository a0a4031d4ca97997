// The records of the defined-name tools: the definition the name dialogs send
// (NameDef, also the list a names restore carries), the label edges of
// Create Names from Selection (NameEdges) and one row of the Name Manager
// (NameRow), with the preview of a name's value and the name made from a
// label's text. Nothing here keeps state or touches a workbook.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "calc_core/document/name_info.h"
#include "codec/json/record.h"
#include "engine_formula/value/value.h"
#include "model_sheet/names/names.h"

namespace calc_core::names {

namespace detail {
// The built-in role of a definition: one of the role's names or null; the
// one-member map form the workbook's own records accept is refused here.
struct BuiltinText {
  using Role = std::optional<model_sheet::BuiltinName>;
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, Role& out) {
    if (!v.is_null() && !v.is_string())
      return std::unexpected(codec::json::errors::invalid_type(v, "a string"));
    return codec::json::Codec<Role>::read(r, v, out);
  }
  static void write(codec::json::Writer& w, const Role& role) { codec::json::write_value(w, role); }
  static std::string expecting() { return "a string"; }
};
}  // namespace detail

// A defined name as a dialog types it. No sheet: workbook scope.
struct NameDef {
  std::string name;
  std::optional<std::uint32_t> sheet;
  std::string refers_to;  // with or without a leading "="
  std::optional<std::string> comment;
  bool hidden = false;
  std::optional<model_sheet::BuiltinName> builtin;

  // The model's form: name and definition trimmed of Unicode white space,
  // then one leading "=" dropped from the definition (a space after it and a
  // second "=" stay); an empty comment is no comment. Checks nothing: the
  // workbook tests validity and uniqueness when it takes the name.
  [[nodiscard]] model_sheet::DefinedName to_model() const;
  // Member for member, unchanged.
  [[nodiscard]] static NameDef from_model(const model_sheet::DefinedName& name);

  friend bool operator==(const NameDef&, const NameDef&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using N = NameDef;
    return members("NameDef", required("name", &N::name), optional("sheet", &N::sheet).skip_if_empty(),
                   required("refersTo", &N::refers_to), optional("comment", &N::comment).skip_if_empty(),
                   defaulted("hidden", &N::hidden).skip_if_default(),
                   optional("builtin", &N::builtin).skip_if_empty().with<detail::BuiltinText>());
  }();
};

// Which edges of a selection hold the labels; every member is optional.
struct NameEdges {
  bool top = false;
  bool left = false;
  bool bottom = false;
  bool right = false;

  friend bool operator==(const NameEdges&, const NameEdges&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using E = NameEdges;
    return members("NameEdges", defaulted("top", &E::top), defaulted("left", &E::left),
                   defaulted("bottom", &E::bottom), defaulted("right", &E::right))
        .object_only();
  }();
};

// One row of the Name Manager: the name's description, then the preview of
// its current value.
struct NameRow {
  NameInfo info;
  std::string value;

  friend bool operator==(const NameRow&, const NameRow&) = default;
  static constexpr auto json = codec::json::members("NameRow", codec::json::flatten(&NameRow::info),
                                                    codec::json::required("value", &NameRow::value));
};

// At most this many elements of an array are previewed; "…" stands for the rest.
inline constexpr std::size_t kPreviewElements = 12;

// The short text of a value the Name Manager shows: empty for Empty, a text
// between double quotes (inner quotes kept as they are), numbers, booleans
// and errors as General shows them, an array as "{1,2;3,4}" with empty
// elements contributing nothing and "…}" in place of the thirteenth element.
[[nodiscard]] std::string preview_value(const engine_formula::Value& value);

// A valid defined name made from the text of a label cell ("Sales 2024" →
// "Sales_2024", "2024" → "_2024", "A1" → "A1_"), at most 255 bytes cut on a
// character boundary; none when no name can be made (nothing but white
// space).
[[nodiscard]] std::optional<std::string> name_from_text(std::string_view text);

}  // namespace calc_core::names
