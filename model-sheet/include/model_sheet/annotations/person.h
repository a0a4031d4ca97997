// Authors of threaded comments and the @mentions of them inside a comment's
// text, the deterministic GUID text made from a seed, and the JSON forms of
// the two records.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codec/json/record.h"

namespace model_sheet::annotations {

struct Person {
  std::string id;  // empty: the GUID comes from the name
  std::string name;
  std::string initials;
  std::string user_id;
  std::string provider_id;
  friend bool operator==(const Person&, const Person&) = default;

  // A person with exactly this name and these initials, and no ids.
  static Person make(std::string name, std::string initials);
  // The id when set, whatever its form; else the GUID of "person:" + name.
  std::string guid() const;

  static constexpr auto json = [] {
    using namespace codec::json;
    using P = Person;
    return members("Person", defaulted("id", &P::id).skip_if_empty(), required("name", &P::name),
                   defaulted("initials", &P::initials).skip_if_empty(),
                   defaulted("userId", &P::user_id).skip_if_empty(),
                   defaulted("providerId", &P::provider_id).skip_if_empty());
  }();
};

// One @mention: `start` is the "@" and `length` covers it and the name, both
// in UTF-16 code units.
struct Mention {
  std::string person_id;
  std::string id;
  std::uint32_t start = 0;
  std::uint32_t length = 0;
  friend bool operator==(const Mention&, const Mention&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    using M = Mention;
    return members("Mention", required("personId", &M::person_id), required("id", &M::id),
                   required("start", &M::start), required("length", &M::length));
  }();
};

// The GUID text ("{XXXXXXXX-XXXX-4XXX-8XXX-XXXXXXXXXXXX}", upper case) of a
// seed: two FNV-1a 64-bit hashes of its bytes with different offset bases.
std::string guid(std::string_view seed);

// The mentions of `persons` in `text`, ordered by start: an "@" followed by
// a name (longest name first, case-sensitive) that is not followed by a
// letter or digit. A mention found again at the same start for the same
// person keeps the id it had among `previous`; a new one gets the GUID of
// "mention:{person}:{start}:{text}".
std::vector<Mention> find_mentions(std::string_view text, std::span<const Person> persons,
                                   std::span<const Mention> previous);

}  // namespace model_sheet::annotations
