// fmt_ooxml::relationships: one relationship part (the links of one source
// part, or of the package): reading, lookup by id and type, adding with
// fresh ids, and the exact serialized form.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_ooxml/error.h"

namespace fmt_ooxml::relationships {

enum class TargetMode : std::uint8_t { Internal, External };

struct Relationship {
  std::string id;
  std::string rel_type;
  std::string target;  // as decoded, never resolved or checked here
  bool external = false;
  friend bool operator==(const Relationship&, const Relationship&) = default;
};

class Relationships {
 public:
  Relationships() = default;

  // Reads a relationship part; `part` names it in errors. Every element
  // named Relationship (by local name) counts. Xml for what the tokenizer
  // rejects; Malformed "unknown TargetMode {debug form}". An element without
  // Id, Type or Target leads nowhere: it is passed by and counted in
  // skipped().
  [[nodiscard]] static std::expected<Relationships, error::Error> parse(std::string_view bytes, std::string_view part);

  // The first relationship with this id, or of this type (internal or
  // external), compared exactly.
  const Relationship* get(std::string_view id) const;
  const Relationship* first_by_type(std::string_view rel_type) const;

  // Appends a relationship with the id "rId{n}", n one more than the largest
  // "rId" number present (1 when there is none), and gives it back; the
  // reference holds until the next addition.
  const Relationship& add_with_mode(std::string_view rel_type, std::string target, TargetMode mode);

  // Appends a relationship as given, its id kept (a part written back
  // unchanged names its relationships by their ids); gives it back.
  const Relationship& add(Relationship rel);

  // The serialized part: Id, Type, Target and, for external ones only,
  // TargetMode="External".
  [[nodiscard]] std::string to_xml() const;

  // How many Relationship elements parse passed by for lacking Id, Type or
  // Target.
  std::size_t skipped() const noexcept { return skipped_; }

  const std::vector<Relationship>& list() const { return list_; }
  auto begin() const { return list_.begin(); }
  auto end() const { return list_.end(); }
  std::size_t size() const { return list_.size(); }
  bool empty() const { return list_.empty(); }

  friend bool operator==(const Relationships& a, const Relationships& b) { return a.list_ == b.list_; }

 private:
  void count_id(std::string_view id);

  std::vector<Relationship> list_;
  // The largest "rId" number among the ids (0 when none counts), kept as
  // relationships are added so that each addition is not a scan.
  std::uint64_t max_number_ = 0;
  std::size_t skipped_ = 0;
};

// The number an id counts with for fresh ids: "rId" then an optional "+"
// and decimal digits fitting 64 bits.
std::optional<std::uint64_t> id_number(std::string_view id) noexcept;

}  // namespace fmt_ooxml::relationships

namespace fmt_ooxml {
using relationships::Relationship;
using relationships::Relationships;
}  // namespace fmt_ooxml
