// Comment GUIDs, persons' GUIDs and the search for @mentions.
#include "model_sheet/annotations/person.h"

#include <algorithm>
#include <map>
#include <utility>

#include <unicode/uchar.h>

#include "codec/utf8.h"

namespace model_sheet::annotations {

namespace {

constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

std::uint64_t fnv1a(std::string_view bytes, std::uint64_t basis) {
  std::uint64_t h = basis;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  return h;
}

void append_hex(std::string& out, std::uint64_t v, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = digits - 1; i >= 0; --i) out += kHex[(v >> (4 * i)) & 15];
}

std::u16string to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t cp = codec::utf8::next(s, i);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// Alphabetic, or a number of category Nd, Nl or No; a surrogate half is
// neither, so a name followed by a character outside the BMP still ends.
bool is_letter_or_digit(char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  if (unit < 0x80) return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9');
  const UChar32 c = unit;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

// The candidates' names as a trie of UTF-16 units; a node where names end
// keeps the first candidate (longest first, then given order) ending there.
class NameTrie {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  void add(const std::u16string& name, std::uint32_t candidate) {
    std::uint32_t node = 0;
    for (const char16_t u : name) {
      auto [it, fresh] = children_.try_emplace({node, u}, static_cast<std::uint32_t>(ends_.size()));
      if (fresh) ends_.push_back(kNone);
      node = it->second;
    }
    if (ends_[node] == kNone) ends_[node] = candidate;
  }

  // The candidates whose names are prefixes of `text` from `pos`, deepest
  // (longest) last, as (candidate, name length).
  void prefixes(const std::u16string& text, std::size_t pos,
                std::vector<std::pair<std::uint32_t, std::uint32_t>>& out) const {
    out.clear();
    std::uint32_t node = 0;
    for (std::size_t i = pos; i < text.size(); ++i) {
      auto it = children_.find({node, text[i]});
      if (it == children_.end()) break;
      node = it->second;
      if (ends_[node] != kNone) out.emplace_back(ends_[node], static_cast<std::uint32_t>(i + 1 - pos));
    }
  }

 private:
  std::map<std::pair<std::uint32_t, char16_t>, std::uint32_t> children_;
  std::vector<std::uint32_t> ends_{kNone};  // node 0 is the root
};

}  // namespace

std::string guid(std::string_view seed) {
  const std::uint64_t h1 = fnv1a(seed, 0xCBF29CE484222325ULL);
  const std::uint64_t h2 = fnv1a(seed, 0x6C62272E07BB0142ULL);
  std::string out;
  out.reserve(38);
  out += '{';
  append_hex(out, h1 >> 32, 8);
  out += '-';
  append_hex(out, (h1 >> 16) & 0xFFFF, 4);
  out += "-4";
  append_hex(out, h1 & 0xFFF, 3);
  out += "-8";
  append_hex(out, (h2 >> 48) & 0xFFF, 3);
  out += '-';
  append_hex(out, h2 & 0xFFFFFFFFFFFFULL, 12);
  out += '}';
  return out;
}

Person Person::make(std::string name, std::string initials) {
  Person p;
  p.name = std::move(name);
  p.initials = std::move(initials);
  return p;
}

std::string Person::guid() const {
  if (!id.empty()) return id;
  return annotations::guid("person:" + name);
}

std::vector<Mention> find_mentions(std::string_view text, std::span<const Person> persons,
                                   std::span<const Mention> previous) {
  std::vector<Mention> found;
  if (text.find('@') == std::string_view::npos) return found;
  struct Candidate {
    const Person* person;
    std::u16string name;
  };
  std::vector<Candidate> candidates;
  for (const Person& p : persons)
    if (!p.name.empty()) candidates.push_back({&p, to_utf16(p.name)});
  if (candidates.empty()) return found;
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.name.size() > b.name.size(); });
  NameTrie trie;
  for (std::uint32_t i = 0; i < candidates.size(); ++i) trie.add(candidates[i].name, i);

  const std::u16string units = to_utf16(text);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> matches;
  std::size_t pos = 0;
  while (pos < units.size()) {
    if (units[pos] != u'@') {
      ++pos;
      continue;
    }
    trie.prefixes(units, pos + 1, matches);
    const Candidate* hit = nullptr;
    std::uint32_t len = 0;
    // Longest first: the deepest prefix is the earliest candidate.
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
      const std::size_t after = pos + 1 + it->second;
      if (after < units.size() && is_letter_or_digit(units[after])) continue;
      hit = &candidates[it->first];
      len = it->second;
      break;
    }
    if (!hit) {
      ++pos;
      continue;
    }
    Mention m;
    m.person_id = hit->person->guid();
    m.start = static_cast<std::uint32_t>(pos);
    m.length = 1 + len;
    bool carried = false;
    for (const Mention& old : previous) {
      if (old.start == m.start && old.person_id == m.person_id) {
        m.id = old.id;
        carried = true;
        break;
      }
    }
    if (!carried) m.id = guid("mention:" + m.person_id + ":" + std::to_string(m.start) + ":" + std::string(text));
    pos += m.length;
    found.push_back(std::move(m));
  }
  return found;
}

}  // namespace model_sheet::annotations
