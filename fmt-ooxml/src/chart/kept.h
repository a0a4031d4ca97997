// A chart part the model cannot represent, kept as text: the part streamed
// event by event without its user shapes and external data, with the
// relationships the rest of it names and the parts they point to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core_model/chart/kind.h"
#include "fmt_ooxml/chart.h"

namespace fmt_ooxml::chart {

struct KeptText {
  std::string xml;
  std::vector<core_model::chart::KeptRelationship> parts;
  // In the order they arose.
  std::vector<std::string> notes;
  // The root itself names a relationship that cannot be kept: there is no
  // text to keep.
  bool root_lost = false;
};

// The kept text of a well-formed chart part. An element that names a
// relationship through an attribute of the relationships namespace is kept
// only when that relationship can be: an external one always, an internal
// one when `links` give its part and that part has no relationships of its
// own; otherwise the element is left out with a note. The part's bytes stay
// unchanged when nothing is left out.
KeptText keep_text(std::string_view bytes, const ChartLinks& links);

}  // namespace fmt_ooxml::chart
