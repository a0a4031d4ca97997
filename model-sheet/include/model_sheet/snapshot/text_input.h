// The input text of a cell's text value, apart from content_to_input for a
// caller that holds the text alone (not the content it sits in).
#pragma once

#include <string>

namespace model_sheet::snapshot {

// The input text that, entered into a cell, gives the text back: the text
// itself, or with an apostrophe in front where typing it bare would read
// as something else. The same as content_to_input of a constant holding
// the text.
std::string text_to_input(const std::string& text);

}  // namespace model_sheet::snapshot
