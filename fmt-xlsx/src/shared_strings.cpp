// Shared strings: the streamed reader and the intern table with its writer.
#include "fmt_xlsx/shared_strings.h"

#include <functional>
#include <optional>
#include <utility>

#include "codec/xml.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/xml.h"

namespace fmt_xlsx {

namespace cx = codec::xml;

namespace read {

// Entries are kept in file order because cells refer to them by index, so each closed or
// self-closed "si" adds exactly one string. A tokenizer error discards the whole list and is
// returned with the part name attached.
std::expected<std::vector<std::string>, Error> parse_sst(std::string_view bytes, std::string_view part) {
  std::vector<std::string> list;
  std::optional<std::string> current;
  bool collecting = false;
  bool phonetic = false;
  cx::Tokenizer tokens(bytes);
  while (true) {
    auto e = tokens.next();
    if (!e) return std::unexpected(xml::xml_err(part)(e.error()));
    switch (e->kind) {
      case cx::EventKind::Start: {
        const std::string_view name = xml::name_of(*e);
        if (name == "si") {
          current.emplace();
        } else if (name == "rPh") {
          phonetic = true;
        } else if (name == "t") {
          // An entry may hold several "t" elements, and they all append to the same string: runs
          // "ab" and "cd" give "abcd". Text inside "rPh" is a reading aid, not cell text, so it is
          // left out.
          collecting = current.has_value() && !phonetic;
        }
        break;
      }
      case cx::EventKind::Empty:
        // An empty entry still takes its place; without it, later indexes would point one string
        // too far.
        if (xml::name_of(*e) == "si") list.emplace_back();
        break;
      case cx::EventKind::End: {
        const std::string_view name = xml::name_of(*e);
        if (name == "rPh") {
          phonetic = false;
        } else if (name == "t") {
          collecting = false;
        } else if (name == "si" && current) {
          // Decoding waits until the entry is complete, since an escape may arrive in several
          // pieces. Entries without "_x" are moved without a decoding pass.
          if (current->find("_x") == std::string::npos) {
            list.push_back(std::move(*current));
          } else {
            list.push_back(xml::decode_x_escapes(*current));
          }
          current.reset();
          // A "si" closed inside a "t": what follows has no entry to go to.
          collecting = false;
        }
        break;
      }
      case cx::EventKind::Text:
      case cx::EventKind::CData:
      case cx::EventKind::CharRef:
      case cx::EventKind::EntityRef:
        if (collecting && current) cx::append_content(*current, *e);
        break;
      case cx::EventKind::Eof: return list;
      case cx::EventKind::Comment:
      case cx::EventKind::Pi:
      case cx::EventKind::Declaration:
      case cx::EventKind::DocType: break;
    }
  }
}

}  // namespace read

namespace write {

// Returns the text's position in strings_, adding it only on first sight. Interning "a", "b", "a"
// returns 0, 1, 0 and leaves a count of 3 with 2 unique strings.
std::uint32_t SharedStrings::intern(std::string_view text) {
  ++count_;
  // At most half the slots in use: probe runs stay short.
  if ((strings_.size() + 1) * 2 > slots_.size()) grow();
  const std::uint64_t h = std::hash<std::string_view>{}(text);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  // Taken after any growth, which changes the size. The mask works because the size is a power of
  // two: 1024, then doubled.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    // Zero marks a free slot, hence positions are stored plus one.
    if (slot.position_plus_one == 0) {
      const auto position = static_cast<std::uint32_t>(strings_.size());
      strings_.emplace_back(text);
      slot = Slot{position + 1, tag};
      return position;
    }
    // The tag spares most string comparisons, but different texts can share one, so the text
    // decides.
    if (slot.tag == tag && strings_[slot.position_plus_one - 1] == text) return slot.position_plus_one - 1;
  }
}

// Rehashes every string without comparing, since strings_ holds no duplicates. With 1024 slots,
// the 513th string triggers it, as 513 * 2 exceeds 1024.
void SharedStrings::grow() {
  std::vector<Slot> slots(slots_.empty() ? 1024 : slots_.size() * 2);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t p = 0; p < strings_.size(); ++p) {
    const std::uint64_t h = std::hash<std::string_view>{}(strings_[p]);
    std::size_t i = h & mask;
    while (slots[i].position_plus_one != 0) i = (i + 1) & mask;
    slots[i] = Slot{static_cast<std::uint32_t>(p + 1), static_cast<std::uint32_t>(h >> 32)};
  }
  slots_ = std::move(slots);
}

std::string SharedStrings::to_xml() const {
  fmt_ooxml::xml::XmlOut out;
  const std::string count = std::to_string(count_);
  const std::string unique = std::to_string(strings_.size());
  out.start("sst", {{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"},
                    {"count", count},
                    {"uniqueCount", unique}});
  // Position order makes the numbers intern returned valid indexes into the written table.
  for (const std::string& s : strings_) {
    out.start("si");
    const std::string encoded = xml::encode_x_escapes(s);
    if (xml::needs_preserve(s)) {
      out.text_el("t", {{"xml:space", "preserve"}}, encoded);
    } else {
      out.text_el("t", {}, encoded);
    }
    out.end("si");
  }
  out.end("sst");
  return std::move(out).finish();
}

}  // namespace write

}  // namespace fmt_xlsx
