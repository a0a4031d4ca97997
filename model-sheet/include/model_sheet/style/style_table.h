// The workbook's style table: every distinct cell style once, numbered by
// StyleId in the order styles were first interned. Id 0 is the default style.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model_sheet/style/cell_style.h"
#include "model_sheet/style/style_key.h"

namespace model_sheet {

// The number of a style in its table; its JSON form is the bare number.
using StyleId = std::uint32_t;

class StyleTable {
 public:
  // A table holding only the default style, as id 0.
  StyleTable();

  struct FromList;
  // A table built by interning `styles` in order after the default style,
  // with the id each position received.
  static FromList from_list(std::span<const CellStyle> styles);

  // The id of the style with an equal key, appending a copy when there is
  // none. An existing entry keeps its own values of members outside the key.
  // Texts that are not well-formed UTF-8 (number-format code, font name)
  // are interned with each ill-formed byte replaced by U+FFFD.
  StyleId intern(const CellStyle& style);

  // The style with that id, or the default style for an id past the end.
  const CellStyle& get(StyleId id) const noexcept;

  // The number of styles (at least 1).
  std::size_t len() const noexcept { return list_.size(); }

  // Drops the styles interned after the first `count` (at least the
  // default style stays), as when the edit that added them is refused. A
  // failure to make the new index leaves the table as it was.
  void truncate(std::size_t count);

  // Every style in id order: position i holds the style of id i.
  std::span<const CellStyle> iter() const noexcept { return list_; }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    StyleId id = kEmpty;
  };
  // The index's key of one style. The key borrows its two texts from copies
  // held here, and the entry lives on the heap, so the key stays valid while
  // the tables grow and a probe reads only the compact key.
  struct Entry {
    explicit Entry(const CellStyle& s);
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    std::string family;
    std::string number_format;
    StyleKey key;
  };
  static constexpr StyleId kEmpty = UINT32_MAX;

  void grow();
  void insert_slot(std::uint64_t hash, StyleId id);

  std::vector<CellStyle> list_;
  std::vector<std::unique_ptr<const Entry>> entries_;  // by id
  // Open addressing over (hash, id) with the hash stored, so that growing
  // never rehashes a style and a probe compares keys only on equal hashes.
  std::vector<Slot> slots_;
};

struct StyleTable::FromList {
  StyleTable table;
  std::vector<StyleId> ids;
};

}  // namespace model_sheet
