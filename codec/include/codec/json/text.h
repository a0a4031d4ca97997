// Member codec for texts that may hold bytes from outside (kept file parts):
// read as a plain string, written as valid UTF-8 whatever the bytes are, so
// a written text always reads back.
#pragma once

#include <optional>
#include <string>

#include "codec/json/reader.h"

namespace codec::json {

// A text or optional text member written with every byte of an ill-formed
// UTF-8 sequence as U+FFFD (an absent optional as null); read as a string.
// Use as required("xml", &Raw::xml).with<codec::json::RepairedText>().
struct RepairedText {
  static Status read(const Reader& r, const Value& v, std::string& out) { return Codec<std::string>::read(r, v, out); }
  static Status read(const Reader& r, const Value& v, std::optional<std::string>& out) {
    return Codec<std::optional<std::string>>::read(r, v, out);
  }
  static void write(Writer& w, const std::string& s) { w.string_repaired(s); }
  static void write(Writer& w, const std::optional<std::string>& s) {
    if (s)
      w.string_repaired(*s);
    else
      w.null();
  }
  static std::string expecting() { return "a string"; }
};

}  // namespace codec::json
