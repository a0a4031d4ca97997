// Input texts told apart from content_to_input: a cell's text value's for a
// caller that holds the text alone (not the content it sits in), and whether
// two contents give the same one, told without printing a constant's.
#pragma once

#include <string>

#include "engine_formula/engine/cell_content.h"

namespace model_sheet::snapshot {

// The input text that, entered into a cell, gives the text back: the text
// itself, or with an apostrophe in front where typing it bare would read
// as something else. The same as content_to_input of a constant holding
// the text.
std::string text_to_input(const std::string& text);

// Whether two contents give the same input text: constants by value
// (numbers bit for bit, so -0 and 0 differ as their texts do), anything
// else by its text.
bool same_input(const engine_formula::CellContent& was, const engine_formula::CellContent& now);

}  // namespace model_sheet::snapshot
