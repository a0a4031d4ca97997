// fmt_ooxml::content_types: the model of "[Content_Types].xml": Defaults by
// extension and Overrides by part name, read once when a package opens and
// built anew from the parts on every write.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_ooxml/error.h"
#include "fmt_ooxml/part_name.h"

namespace fmt_ooxml::content_types {

struct DefaultEntry {
  std::string extension;  // as written: no leading dot, case kept
  std::string content_type;
  friend bool operator==(const DefaultEntry&, const DefaultEntry&) = default;
};

struct OverrideEntry {
  PartName part_name;
  std::string content_type;
  friend bool operator==(const OverrideEntry&, const OverrideEntry&) = default;
};

// One part as regenerate sees it.
struct TypedPart {
  const PartName* name;
  std::string_view content_type;
};

inline constexpr std::string_view kPartName = "[Content_Types].xml";
inline constexpr std::string_view kRelationshipsType = "application/vnd.openxmlformats-package.relationships+xml";

struct ContentTypes {
  std::vector<DefaultEntry> defaults;
  std::vector<OverrideEntry> overrides;
  // The Overrides parse passed by, each as why ("Override without
  // PartName/ContentType", an invalid PartName's error text); none for a
  // model built otherwise.
  std::vector<std::string> skipped;

  // Reads the part: every element named Default or Override by local name,
  // wherever it stands. Xml for what the tokenizer rejects; Malformed
  // "Default without Extension/ContentType". An Override without PartName or
  // ContentType, or with an invalid PartName, names no part that could be
  // read: it is passed by and listed in `skipped`.
  [[nodiscard]] static std::expected<ContentTypes, error::Error> parse(std::string_view bytes);

  // The first Override for the part (case-insensitive), else the Default
  // of its extension; none without either.
  std::optional<std::string_view> get(const PartName& part) const;
  // The first Default whose extension equals `extension` ignoring ASCII case.
  std::optional<std::string_view> default_for(std::string_view extension) const;

  // The stored Defaults plus "rels" and "xml" where missing, and an
  // Override for every part its extension's Default does not already give.
  [[nodiscard]] static ContentTypes regenerate(std::vector<DefaultEntry> defaults, std::span<const TypedPart> parts);

  // The serialized part: declaration, Types, Defaults, Overrides.
  [[nodiscard]] std::string to_xml() const;

  friend bool operator==(const ContentTypes&, const ContentTypes&) = default;
};

}  // namespace fmt_ooxml::content_types

namespace fmt_ooxml {
using content_types::ContentTypes;
}  // namespace fmt_ooxml
