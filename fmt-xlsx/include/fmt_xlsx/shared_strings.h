// The shared-string part: read into the list of plain texts cells index
// into, and the intern table the worksheet writers fill on save.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "fmt_xlsx/error.h"

namespace fmt_xlsx {

namespace read {

// The texts of the "si" elements in order: the "t" texts of each joined (runs
// included, phonetic hints left out), _xHHHH_ escapes decoded. Streamed; Xml
// for what the tokenizer rejects.
[[nodiscard]] std::expected<std::vector<std::string>, Error> parse_sst(std::string_view bytes, std::string_view part);

}  // namespace read

namespace write {

inline constexpr std::string_view kSharedStringsPart = "/xl/sharedStrings.xml";
inline constexpr std::string_view kSharedStringsType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr std::string_view kSharedStringsRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";

class SharedStrings {
 public:
  // The index of the text, added at the end the first time; every call
  // counts as one reference.
  std::uint32_t intern(std::string_view text);
  // The part: sst with count and uniqueCount, one si/t per text.
  [[nodiscard]] std::string to_xml() const;

  const std::vector<std::string>& strings() const { return strings_; }
  bool empty() const { return strings_.empty(); }
  std::uint64_t count() const { return count_; }

 private:
  // The index: open addressing over the texts' positions, so each text is
  // held once (in strings_) and a lookup touches one slot and, on a likely
  // match, its text. A slot holds the position + 1 (0: free) and the hash's
  // high half, compared before the text.
  struct Slot {
    std::uint32_t position_plus_one = 0;
    std::uint32_t tag = 0;
  };
  void grow();
  std::vector<std::string> strings_;
  std::vector<Slot> slots_;
  std::uint64_t count_ = 0;
};

}  // namespace write

}  // namespace fmt_xlsx
