// Relationship parts: streamed reading, fresh ids, the exact serialized form.
#include "fmt_ooxml/relationships.h"

#include <charconv>

#include <fmt/format.h>

#include "codec/xml.h"
#include "fmt_ooxml/xml.h"

namespace fmt_ooxml::relationships {

namespace cx = codec::xml;

namespace {

constexpr std::string_view kNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";

}  // namespace

std::optional<std::uint64_t> id_number(std::string_view id) noexcept {
  if (id.substr(0, 3) != "rId") return std::nullopt;
  std::string_view digits = id.substr(3);
  if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

void Relationships::count_id(std::string_view id) {
  if (auto n = id_number(id); n && *n > max_number_) max_number_ = *n;
}

std::expected<Relationships, error::Error> Relationships::parse(std::string_view bytes, std::string_view part) {
  Relationships out;
  cx::Tokenizer tokens(bytes);
  std::string s1, s2, s3, s4;
  auto malformed = [&](std::string detail) {
    return std::unexpected(error::Error(error::Malformed{std::string(part), std::move(detail)}));
  };
  while (true) {
    auto e = tokens.next();
    if (!e) return std::unexpected(error::Xml{std::string(part), e.error().message});
    if (e->kind == cx::EventKind::Eof) return out;
    if (e->kind != cx::EventKind::Start && e->kind != cx::EventKind::Empty) continue;
    if (cx::local_name(e->name) != "Relationship") continue;
    auto id = xml::attr_local(*e, "Id", s1);
    auto type = xml::attr_local(*e, "Type", s2);
    auto target = xml::attr_local(*e, "Target", s3);
    if (!id || !type || !target) {
      ++out.skipped_;
      continue;
    }
    bool external = false;
    if (auto mode = xml::attr_local(*e, "TargetMode", s4)) {
      if (*mode == "External") {
        external = true;
      } else if (*mode != "Internal") {
        return malformed("unknown TargetMode " + error::debug_quoted(*mode));
      }
    }
    // Each as to_xml can write it back; get() looks ids up the same way.
    std::string safe_id = xml::xml_safe(*id);
    out.count_id(safe_id);
    out.list_.push_back({std::move(safe_id), xml::xml_safe(*type), xml::xml_safe(*target), external});
  }
}

const Relationship* Relationships::get(std::string_view id) const {
  // A reference holding characters XML cannot hold names the id parse kept.
  const std::string safe = xml::xml_safe(id);
  for (const Relationship& r : list_) {
    if (r.id == safe) return &r;
  }
  return nullptr;
}

const Relationship* Relationships::first_by_type(std::string_view rel_type) const {
  for (const Relationship& r : list_) {
    if (r.rel_type == rel_type) return &r;
  }
  return nullptr;
}

const Relationship& Relationships::add_with_mode(std::string_view rel_type, std::string target, TargetMode mode) {
  // One past the largest 64-bit number is still written in decimal.
  std::string id = max_number_ == UINT64_MAX ? std::string("rId18446744073709551616")
                                             : fmt::format("rId{}", max_number_ + 1);
  list_.push_back({std::move(id), std::string(rel_type), std::move(target), mode == TargetMode::External});
  count_id(list_.back().id);
  return list_.back();
}

const Relationship& Relationships::add(Relationship rel) {
  list_.push_back(std::move(rel));
  count_id(list_.back().id);
  return list_.back();
}

std::string Relationships::to_xml() const {
  std::string out;
  out.reserve(160 * list_.size() + 256);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Relationships xmlns=\"";
  out += kNamespace;
  out += "\">";
  for (const Relationship& r : list_) {
    out += "<Relationship Id=\"";
    xml::append_package_attr_value(out, r.id);
    out += "\" Type=\"";
    xml::append_package_attr_value(out, r.rel_type);
    out += "\" Target=\"";
    xml::append_package_attr_value(out, r.target);
    if (r.external) out += "\" TargetMode=\"External";
    out += "\"/>";
  }
  out += "</Relationships>";
  return out;
}

}  // namespace fmt_ooxml::relationships
