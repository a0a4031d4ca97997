// Member codecs for bytes carried as base64 text in JSON: strict (canonical
// padding, no stray bits) and lenient (stray bits dropped), for a plain byte
// vector or a shared immutable one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codec/json/reader.h"

namespace codec::json {

namespace detail {

[[nodiscard]] Status read_base64(const Value& v, bool strict, std::vector<std::uint8_t>& out);
void write_base64(Writer& w, const std::vector<std::uint8_t>& bytes);

template <bool Strict>
struct Base64Member {
  using Bytes = std::vector<std::uint8_t>;
  using Shared = std::shared_ptr<const Bytes>;

  static Status read(const Reader&, const Value& v, Bytes& out) { return read_base64(v, Strict, out); }
  static Status read(const Reader&, const Value& v, Shared& out) {
    auto bytes = std::make_shared<Bytes>();
    if (Status s = read_base64(v, Strict, *bytes); !s) return s;
    out = std::move(bytes);
    return {};
  }
  static void write(Writer& w, const Bytes& b) { write_base64(w, b); }
  static void write(Writer& w, const Shared& b) { write_base64(w, b ? *b : Bytes{}); }
  static std::string expecting() { return "a string"; }
};

}  // namespace detail

// A JSON string of standard base64; a text that does not decode fails with
// the decoder's message ("invalid base64 character at offset 2"). Use as
// required("data", &Media::data).with<codec::json::Base64Lenient>().
using Base64Strict = detail::Base64Member<true>;
using Base64Lenient = detail::Base64Member<false>;

}  // namespace codec::json
