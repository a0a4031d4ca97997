// Sheet names as saved: the program keeps any name a sheet was given, but
// other programs refuse a file whose sheet names hold ":" and the other
// reserved characters or run past 31 characters, and XML cannot hold
// control characters. Such a sheet goes into the
// file under a valid, unique name, and every formula and defined name of
// the saved file refers to it by that name.
#include <cstdint>
#include <set>

#include "engine_formula/engine/names.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "fmt_xlsx/write.h"

namespace fmt_xlsx::write {

namespace {

constexpr std::size_t kMaxUnits = 31;

bool is_reserved(char c) {
  return c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']';
}

// A control character: XML cannot hold U+0001 to U+001F in an attribute as
// written (a writer drops them, or a reader turns tab and line breaks into
// spaces), so a name with one would come back as another name.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20; }

// The length of a U+FFFE or U+FFFF at `at` (neither is an XML character),
// else 0.
std::size_t non_character_at(std::string_view s, std::size_t at) {
  return s.substr(at, 2) == "\xEF\xBF" && at + 2 < s.size() &&
                 (s[at + 2] == '\xBE' || s[at + 2] == '\xBF')
             ? 3
             : 0;
}

// The byte length of the UTF-8 sequence led by `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The UTF-16 length, as the file format counts a sheet name.
std::size_t utf16_units(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequence_length(static_cast<unsigned char>(s[i]));
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

// The longest head of `s` of at most `max` UTF-16 units, cut between
// characters.
std::string_view head_of(std::string_view s, std::size_t max) {
  std::size_t units = 0, i = 0;
  while (i < s.size()) {
    const std::size_t n = sequence_length(static_cast<unsigned char>(s[i]));
    const std::size_t u = n == 4 ? 2 : 1;
    if (units + u > max || i + n > s.size()) break;
    units += u;
    i += n;
  }
  return s.substr(0, i);
}

}  // namespace

bool is_valid_file_sheet_name(std::string_view name) {
  if (name.empty() || name.front() == '\'' || name.back() == '\'') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (is_reserved(name[i]) || is_control(name[i]) || non_character_at(name, i)) return false;
  }
  return utf16_units(name) <= kMaxUnits;
}

std::vector<std::string> file_sheet_names(std::span<const std::pair<SheetId, std::string>> sheets) {
  std::set<std::string> taken;
  for (const auto& [id, name] : sheets) {
    if (is_valid_file_sheet_name(name)) taken.insert(engine_formula::value::fold_name(name));
  }
  std::vector<std::string> out;
  out.reserve(sheets.size());
  for (const auto& [id, name] : sheets) {
    if (is_valid_file_sheet_name(name)) {
      out.push_back(name);
      continue;
    }
    std::string base;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (const std::size_t n = non_character_at(name, i)) {
        base += '_';
        i += n - 1;
      } else {
        base += is_reserved(name[i]) || is_control(name[i]) ? '_' : name[i];
      }
    }
    if (base.empty()) base = "Sheet";
    if (base.front() == '\'') base.front() = '_';
    base = std::string(head_of(base, kMaxUnits));
    if (base.back() == '\'') base.back() = '_';
    std::string candidate = base;
    for (std::uint32_t n = 2; taken.contains(engine_formula::value::fold_name(candidate)); ++n) {
      const std::string suffix = " (" + std::to_string(n) + ")";
      candidate = std::string(head_of(base, kMaxUnits - suffix.size())) + suffix;
    }
    taken.insert(engine_formula::value::fold_name(candidate));
    out.push_back(std::move(candidate));
  }
  return out;
}

std::vector<SheetRename> sheet_renames(std::span<const std::pair<SheetId, std::string>> sheets,
                                       std::span<const std::string> file_names) {
  std::vector<SheetRename> out;
  for (std::size_t i = 0; i < sheets.size() && i < file_names.size(); ++i) {
    if (sheets[i].second != file_names[i]) out.push_back(SheetRename{sheets[i].second, file_names[i]});
  }
  return out;
}

std::vector<warn::Note> sheet_name_notes(std::span<const std::pair<SheetId, std::string>> sheets) {
  std::vector<warn::Note> out;
  for (const SheetRename& r : sheet_renames(sheets, file_sheet_names(sheets)))
    out.push_back(warn::Note("xlsx.sheet.nameInvalid").with("sheet", r.name).with("saved", r.file_name));
  return out;
}

std::optional<engine_formula::Expr> with_file_sheet_names(const engine_formula::Expr& tree,
                                                          std::span<const SheetRename> renames) {
  std::optional<engine_formula::Expr> out;
  for (const SheetRename& r : renames) {
    if (auto renamed = engine_formula::engine::rename_refs(out ? *out : tree, r.name, r.file_name))
      out = std::move(*renamed);
  }
  return out;
}

std::string text_with_file_sheet_names(std::string_view text, std::span<const SheetRename> renames) {
  if (renames.empty()) return std::string(text);
  auto tree = engine_formula::parser::parse(text);
  if (!tree) return std::string(text);
  auto renamed = with_file_sheet_names(*tree, renames);
  return renamed ? renamed->to_string() : std::string(text);
}

}  // namespace fmt_xlsx::write
