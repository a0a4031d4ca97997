// XML parts stored in UTF-16, which the program's XML reader does not take.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fmt_ooxml::package::detail {

// The UTF-8 form of an XML document in UTF-16 (little- or big-endian, told
// by its byte-order mark or, without one, by its first "<"), its declared
// encoding made "UTF-8"; none for any other bytes. An unpaired surrogate
// becomes U+FFFD; an odd last byte is dropped.
std::optional<std::string> utf16_xml_as_utf8(std::string_view bytes);

}  // namespace fmt_ooxml::package::detail
