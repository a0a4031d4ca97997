// "[Content_Types].xml": streamed reading, lookups, regeneration and the
// exact serialized form.
#include "fmt_ooxml/content_types.h"

#include "codec/xml.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::content_types {

namespace cx = codec::xml;

namespace {

constexpr std::string_view kNamespace = "http://schemas.openxmlformats.org/package/2006/content-types";

std::unexpected<error::Error> malformed(std::string_view detail) {
  return std::unexpected(error::Error(error::Malformed{std::string(kPartName), std::string(detail)}));
}

}  // namespace

std::expected<ContentTypes, error::Error> ContentTypes::parse(std::string_view bytes) {
  ContentTypes out;
  cx::Tokenizer tokens(bytes);
  std::string s1, s2;
  while (true) {
    auto e = tokens.next();
    if (!e) return std::unexpected(error::Xml{std::string(kPartName), e.error().message});
    if (e->kind == cx::EventKind::Eof) return out;
    if (e->kind != cx::EventKind::Start && e->kind != cx::EventKind::Empty) continue;
    const std::string_view local = cx::local_name(e->name);
    if (local == "Default") {
      auto ext = xml::attr_local(*e, "Extension", s1);
      auto type = xml::attr_local(*e, "ContentType", s2);
      if (!ext || !type) return malformed("Default without Extension/ContentType");
      // As to_xml can write them back.
      out.defaults.push_back({xml::xml_safe(*ext), xml::xml_safe(*type)});
    } else if (local == "Override") {
      auto name = xml::attr_local(*e, "PartName", s1);
      auto type = xml::attr_local(*e, "ContentType", s2);
      if (!name || !type) {
        out.skipped.emplace_back("Override without PartName/ContentType");
        continue;
      }
      auto part = PartName::make(xml::xml_safe(*name));
      if (!part) {
        out.skipped.push_back(part.error().text());
        continue;
      }
      out.overrides.push_back({std::move(*part), xml::xml_safe(*type)});
    }
  }
}

std::optional<std::string_view> ContentTypes::default_for(std::string_view extension) const {
  for (const DefaultEntry& d : defaults) {
    if (part_name::equals_ascii_ci(d.extension, extension)) return std::string_view(d.content_type);
  }
  return std::nullopt;
}

std::optional<std::string_view> ContentTypes::get(const PartName& part) const {
  for (const OverrideEntry& o : overrides) {
    if (o.part_name == part) return std::string_view(o.content_type);
  }
  if (auto ext = part.extension()) return default_for(*ext);
  return std::nullopt;
}

ContentTypes ContentTypes::regenerate(std::vector<DefaultEntry> defaults, std::span<const TypedPart> parts) {
  ContentTypes out;
  out.defaults = std::move(defaults);
  if (!out.default_for("rels")) out.defaults.push_back({"rels", std::string(kRelationshipsType)});
  if (!out.default_for("xml")) out.defaults.push_back({"xml", "application/xml"});
  for (const TypedPart& p : parts) {
    const auto ext = p.name->extension();
    if (ext) {
      const auto d = out.default_for(*ext);
      if (d && *d == p.content_type) continue;
    }
    out.overrides.push_back({*p.name, std::string(p.content_type)});
  }
  return out;
}

std::string ContentTypes::to_xml() const {
  std::string out;
  out.reserve(128 * (defaults.size() + overrides.size()) + 256);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Types xmlns=\"";
  out += kNamespace;
  out += "\">";
  for (const DefaultEntry& d : defaults) {
    out += "<Default Extension=\"";
    xml::append_package_attr_value(out, d.extension);
    out += "\" ContentType=\"";
    xml::append_package_attr_value(out, d.content_type);
    out += "\"/>";
  }
  for (const OverrideEntry& o : overrides) {
    out += "<Override PartName=\"";
    xml::append_package_attr_value(out, o.part_name.str());
    out += "\" ContentType=\"";
    xml::append_package_attr_value(out, o.content_type);
    out += "\"/>";
  }
  out += "</Types>";
  return out;
}

}  // namespace fmt_ooxml::content_types
