// fmt_ooxml::package: the OPC container in memory: named parts with their
// content types and bytes, the package's relationships and those of each
// source part. Opened from the bytes of a ZIP archive, written to new ones.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fmt_ooxml/content_types.h"
#include "fmt_ooxml/error.h"
#include "fmt_ooxml/part_name.h"
#include "fmt_ooxml/relationships.h"

namespace fmt_ooxml::package {

struct Part {
  std::string content_type;
  std::string data;  // the bytes exactly as stored in the archive
  friend bool operator==(const Part&, const Part&) = default;
};

// Bounds on what an opened archive may hold. Going past one ends the open
// with a Zip error naming the bound.
struct OpenLimits {
  std::uint64_t max_entries = 100'000;
  std::uint64_t max_entry_size = std::uint64_t{2} << 30;  // declared and actual, per entry
  std::uint64_t max_total_size = default_total_size();    // all inflated bytes together

  // The smaller of 8 GiB and half the machine's physical memory.
  static std::uint64_t default_total_size();
};

inline constexpr std::string_view kOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view kOfficeDocumentStrict =
    "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";

namespace detail {
struct Archive;
}

// What open left out of a package, and why: the rest is read without it.
struct Skipped {
  std::string part;  // the part or entry name as stored
  std::string reason;
  friend bool operator==(const Skipped&, const Skipped&) = default;
};

class Package {
 public:
  Package() = default;

  // Reads a whole archive from memory. Zip when it is not an archive the
  // ZIP reader opens, or past a bound; Io for an entry that does not
  // inflate, fails its CRC-32 or is longer or shorter than declared;
  // NoContentTypes, DuplicatePart (names equal ignoring ASCII case) and
  // the errors of the content types. Entry names are UTF-8 where valid,
  // else CP437. What no reader could use is left out and listed in
  // skipped(): an entry whose name is no valid part name, a part without a
  // content type, an Override that names no part, a relationship part that
  // does not parse, a relationship without Id, Type or Target. An XML part
  // in UTF-16 is given in UTF-8 (its declaration saying so).
  [[nodiscard]] static std::expected<Package, error::Error> open(std::string_view bytes, const OpenLimits& limits = {});

  // The same, except that the parts whose content type is one of
  // `packed_types` are left packed: their bounds are checked now, their
  // bytes are inflated only by `unpack`, so a reader that takes one such
  // part at a time and drops it holds one inflated part at a time rather
  // than all of them. `bytes` must outlive the package while a part is
  // packed. A packed part shows empty data through `part`.
  [[nodiscard]] static std::expected<Package, error::Error> open(std::string_view bytes, const OpenLimits& limits,
                                                               const std::vector<std::string_view>& packed_types);

  // Whether `name` is a part that open left packed.
  bool is_packed(const PartName& name) const;
  // The bytes of a packed part, inflated now and owned by the caller (each
  // call inflates again); the errors of inflating an entry (Io: does not
  // inflate, CRC-32, longer or shorter than declared). A part that is not
  // packed gives a copy of its data; no such part is a Zip error.
  [[nodiscard]] std::expected<std::string, error::Error> unpack(const PartName& name) const;

  // The bytes of a new archive: "[Content_Types].xml", "_rels/.rels" when
  // present, each part followed by its relationship part, then the
  // relationship parts of sources that are not parts. Deflate level 6,
  // 1980-01-01 00:00:00, mode 0644, no Zip64: the same package always gives
  // the same bytes. Zip when the package would need Zip64 or holds a part
  // that open left packed.
  [[nodiscard]] std::expected<std::string, error::Error> write() const;

  const Part* part(const PartName& name) const;
  // Replaces the content type and bytes of an equal part in place (its
  // name and position stay) and gives the previous part back; else appends.
  std::optional<Part> insert_part(const PartName& name, std::string content_type, std::string data);

  const Relationships* relationships(const PartName& source) const;
  // Stores the relationships of `source` (the key as first given stays) and
  // gives the previous ones back.
  std::optional<Relationships> set_relationships(const PartName& source, Relationships rels);
  const std::optional<Relationships>& package_relationships() const { return package_rels_; }
  Relationships& package_relationships_mut();

  // The target of the first internal relationship of `source` of this exact
  // type, resolved against the source's folder; none when there is none or
  // it does not resolve.
  std::optional<PartName> related_part(const PartName& source, std::string_view rel_type) const;
  // The main document: the first internal officeDocument relationship of
  // the package (the transitional type before the strict one), resolved
  // against "/".
  std::optional<PartName> main_document_part() const;

  // What a write stores as "[Content_Types].xml".
  ContentTypes content_types() const;

  const std::vector<std::pair<PartName, Part>>& parts() const { return parts_; }
  const std::vector<content_types::DefaultEntry>& defaults() const { return defaults_; }
  void set_defaults(std::vector<content_types::DefaultEntry> d) { defaults_ = std::move(d); }
  const std::map<PartName, Relationships>& rels() const { return rels_; }
  // What open left out, in archive order.
  const std::vector<Skipped>& skipped() const { return skipped_; }

 private:
  std::vector<std::pair<PartName, Part>> parts_;
  std::unordered_map<PartName, std::size_t, part_name::PartNameHash> index_;
  std::vector<content_types::DefaultEntry> defaults_;
  std::optional<Relationships> package_rels_;
  std::map<PartName, Relationships> rels_;
  std::vector<Skipped> skipped_;
  // The open archive and where each packed part sits in it; null when no
  // part is packed.
  std::shared_ptr<detail::Archive> archive_;
};

}  // namespace fmt_ooxml::package

namespace fmt_ooxml {
using package::Package;
}  // namespace fmt_ooxml
