// Text files and the document: the decoded text the import wizard starts
// from (with the separator and decimal mark found in it), and the result of
// opening a text as a new document.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "calc_core/document/document.h"
#include "codec/json/record.h"
#include "model_sheet/textio/textio.h"

namespace calc_core {

// Written only.
struct DecodedText {
  std::string text;
  model_sheet::textio::TextEncoding encoding = model_sheet::textio::TextEncoding::Utf8;
  char32_t separator = U',';
  char32_t decimal = U'.';
  static constexpr auto json = [] {
    using namespace codec::json;
    using model_sheet::textio::CharCodec;
    return members("DecodedText", required("text", &DecodedText::text), required("encoding", &DecodedText::encoding),
                   required("separator", &DecodedText::separator).with<CharCodec>(),
                   required("decimal", &DecodedText::decimal).with<CharCodec>());
  }();
};

namespace datatools {
// The bytes decoded (detected when no encoding is given) with the separator
// and the decimal mark detected in the text. Never fails.
[[nodiscard]] DecodedText decode_text(std::string_view bytes, std::optional<model_sheet::textio::TextEncoding> encoding);
}  // namespace datatools

// The result of opening a text: the new document and what its import left
// out or cut.
struct OpenedText {
  CalcDocument document;
  model_sheet::textio::ImportReport report;
};

}  // namespace calc_core
