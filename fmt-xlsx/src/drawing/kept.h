// Drawing objects the program cannot edit (shapes, text boxes, groups,
// connectors, graphic frames that hold no chart), kept as the file had them:
// each object's element as text that stands on its own, and its plain text.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <optional>
#include <utility>
#include <vector>

#include "fmt_ooxml/xml.h"

namespace fmt_xlsx::drawing {

// One object's element as read, with the namespace declarations of the
// drawing's root and of its anchor added to its start tag (those it does
// not make itself), so that it can be written into another drawing.
// `relationship_ids`: the relationships of the drawing part its attributes
// name (a hyperlink, a picture fill), each once, in document order; none
// when the element could not be read through.
struct KeptObject {
  std::string xml;
  std::optional<std::vector<std::string>> relationship_ids;
};

// The keepable objects of a drawing part (elements named sp, cxnSp, grpSp,
// graphicFrame or AlternateContent below an anchor), by (the anchor's index
// among the root's child elements, the object's index among the anchor's
// child elements). Empty when the part is not well-formed.
std::map<std::pair<std::size_t, std::size_t>, KeptObject> kept_objects(std::string_view drawing);

// An element cut out of a part, made to stand on its own: the namespace
// declarations of the part's root start tag `root_tag` (its raw bytes) that
// the element does not make itself are added to its start tag.
KeptObject kept_element(std::string_view root_tag, std::string_view element);

// The text an object shows: the texts of its paragraphs, one to a line, in
// document order (a group gives those of all its shapes); at most
// kMaxKeptText bytes, cut at a character boundary.
inline constexpr std::size_t kMaxKeptText = 4096;
std::string plain_text(const fmt_ooxml::xml::El& object);

// The element with every attribute in the relationships namespace whose
// value is a key of `ids` given that key's value instead; the rest of the
// text is unchanged. Used when a kept object's relationships are written
// under new ids.
std::string with_relationship_ids(std::string_view element, const std::map<std::string, std::string, std::less<>>& ids);

}  // namespace fmt_xlsx::drawing
