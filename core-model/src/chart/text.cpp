// Chart text formats, text sources and titles: the non-finite repair and the
// diagnostic texts.
#include "core_model/chart/text.h"

#include "debug.h"

namespace core_model::chart {

// Reads, breaks, repairs and prints chart texts, where a source is either a literal or a formula
// reference with an optional cached text. A reference without a cache has no known text and yields
// nullopt, which differs from an empty text. The returned view points into this object, so it must
// not outlive the source or a change to it.
std::optional<std::string_view> TextSource::known_text() const noexcept {
  if (const auto* lit = std::get_if<Literal>(&value)) return lit->text;
  const Ref& r = std::get<Ref>(value);
  if (r.cache) return *r.cache;
  return std::nullopt;
}

// Leaves a literal alone. For a reference, a given current text replaces the cache, while nullopt
// keeps the earlier one, so the last known text survives the loss of the formula.
void TextSource::break_reference(std::optional<std::string> current) {
  Ref* r = std::get_if<Ref>(&value);
  if (!r) return;
  if (current) r->cache = std::move(current);
  r->formula = "#REF!";
}

// The size goes to its overload as a whole, so that overload can also clear it.
void repair_non_finite(TextFormat& f) noexcept {
  repair_non_finite(f.size);
  repair_non_finite(f.color);
}

void repair_non_finite(ChartTitle& t) noexcept {
  if (t.text_format) repair_non_finite(*t.text_format);
  if (t.layout) repair_non_finite(*t.layout);
}

std::string debug_text(const TextFormat& f) {
  return debug::Fields("TextFormat")
      .add("font", f.font)
      .add("size", f.size)
      .add("bold", f.bold)
      .add("italic", f.italic)
      .add("color", f.color)
      .add("rotation", f.rotation)
      .text();
}

std::string debug_text(const TextSource& s) {
  if (const auto* lit = std::get_if<TextSource::Literal>(&s.value))
    return debug::Fields("TextSource::Literal").add("text", lit->text).text();
  const auto& r = std::get<TextSource::Ref>(s.value);
  return debug::Fields("TextSource::Ref").add("formula", r.formula).add("cache", r.cache).text();
}

std::string debug_text(const ChartTitle& t) {
  return debug::Fields("ChartTitle")
      .add("text", t.text)
      .add("overlay", t.overlay)
      .add("text_format", t.text_format)
      .add("layout", t.layout)
      .text();
}

}  // namespace core_model::chart
