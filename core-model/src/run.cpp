// Overlay and emptiness of run properties, member by member.
#include "core_model/run.h"

#include <array>
#include <tuple>

namespace core_model {
namespace {

// Every member in declaration order, so that apply and is_empty cannot miss one.
template <class R>
auto members(R& p) {
  // The tuple holds references, so apply writes straight into the object; for a const object they
  // are const references.
  return std::tie(p.font, p.size, p.bold, p.italic, p.underline, p.strike, p.color, p.highlight,
                  p.vertical_align, p.small_caps, p.all_caps, p.double_strike, p.char_spacing,
                  p.scale, p.kerning, p.position, p.outline, p.shadow, p.emboss, p.imprint,
                  p.hidden, p.rtl);
}

// A new member of RunProperties must be added to the tie by hand, and this number raised with it.
static_assert(std::tuple_size_v<decltype(members(std::declval<RunProperties&>()))> == 22);

// The enumerator's numeric value is the index, here and in the table below.
constexpr std::array<std::string_view, 7> kUnderline = {"none",   "single", "double", "dotted",
                                                        "dashed", "wavy",   "words"};
constexpr std::array<std::string_view, 3> kVertical = {"baseline", "superscript", "subscript"};

}  // namespace

// Walks both tuples in step. A member set in other wins, and an unset one leaves the current
// value: size 11 with bold true, overlaid by bold false, gives size 11 with bold false.
void RunProperties::apply(const RunProperties& other) {
  std::apply(
      [&](auto&... mine) {
        // Both arms are void expressions, as the conditional operator needs matching types here.
        std::apply([&](const auto&... theirs) { ((theirs ? void(mine = theirs) : void()), ...); },
                   members(other));
      },
      members(*this));
}

RunProperties RunProperties::merged_with(const RunProperties& other) const {
  RunProperties out = *this;
  out.apply(other);
  return out;
}

// A member set to false still counts as set.
bool RunProperties::is_empty() const {
  return std::apply([](const auto&... m) { return (!m.has_value() && ...); }, members(*this));
}

namespace run {

std::string_view json_name(Underline u) noexcept {
  return kUnderline[static_cast<std::size_t>(u)];
}
std::string_view json_name(VerticalAlign v) noexcept {
  return kVertical[static_cast<std::size_t>(v)];
}

}  // namespace run
}  // namespace core_model
