// The one quoted form of a text in the model's messages.
#pragma once

#include <string>
#include <string_view>

namespace engine_formula::value {

// `text` between double quotes, '"' and '\' after a backslash, \0 \t \n \r,
// \u{hex} for other control and invisible format characters (which a message
// would otherwise hide); bytes that are not UTF-8 are copied as they are.
std::string quoted(std::string_view text);

}  // namespace engine_formula::value
