// Drawing objects the program cannot edit (shapes, text boxes, groups,
// connectors, graphic frames that hold no chart), kept as the file had them:
// each object's element as text that stands on its own, and its plain text.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "fmt_ooxml/xml.h"

namespace fmt_xlsx::drawing {

// One object's element as read, with the namespace declarations of the
// drawing's root and of its anchor added to its start tag (those it does
// not make itself), so that it can be written into another drawing.
// `names_relationship`: an attribute of it names a relationship of the
// drawing part, which the text alone cannot carry.
struct KeptObject {
  std::string xml;
  bool names_relationship = false;
};

// The keepable objects of a drawing part (elements named sp, cxnSp, grpSp,
// graphicFrame or AlternateContent below an anchor), by (the anchor's index
// among the root's child elements, the object's index among the anchor's
// child elements). Empty when the part is not well-formed.
std::map<std::pair<std::size_t, std::size_t>, KeptObject> kept_objects(std::string_view drawing);

// The text an object shows: the texts of its paragraphs, one to a line, in
// document order (a group gives those of all its shapes); at most
// kMaxKeptText bytes, cut at a character boundary.
inline constexpr std::size_t kMaxKeptText = 4096;
std::string plain_text(const fmt_ooxml::xml::El& object);

}  // namespace fmt_xlsx::drawing
