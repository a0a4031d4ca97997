// Base64: the encoder, and the strict and lenient decoders' results and
// failures.
#include "codec/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace codec::base64 {
namespace {

// Turns decoded bytes into a string so they can be compared with the table's C strings. Such a
// comparison ends at the first zero byte, so an expected text cannot contain one.
std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Base64, Encode) {
  EXPECT_EQ(encode(std::string_view("abc")), "YWJj");
  EXPECT_EQ(encode(std::string_view("ab")), "YWI=");
  EXPECT_EQ(encode(std::string_view("a")), "YQ==");
  EXPECT_EQ(encode(std::string_view("")), "");
  // The explicit length keeps the trailing zero byte, where a view built from the bare literal
  // would stop after three bytes. FF FE FD splits into the six-bit values 63, 63, 59, 61, giving
  // "//79", and the lone 00 gives "AA==".
  EXPECT_EQ(encode(std::string_view("\xff\xfe\xfd\x00", 4)), "//79AA==");
}

// Strict and lenient results differ only where the last symbol carries spare bits. In "YR==", R is
// 17 (010001): its top two bits complete the byte of "a" and the low 0001 is left over, which
// strict decoding rejects and lenient decoding drops.
TEST(Base64, DecodeTable) {
  // text, strict result, lenient result ("!" + message for a failure).
  struct Case {
    std::string text;
    const char* strict;
    const char* lenient;
  } cases[] = {
      {"", "", ""},
      {"YWJj", "abc", "abc"},
      {"YQ==", "a", "a"},
      {"YWI=", "ab", "ab"},
      {"QQ==", "A", "A"},
      {"YR==", "!invalid last base64 symbol at offset 1 (non-zero bits beyond the data)", "a"},
      {"QR==", "!invalid last base64 symbol at offset 1 (non-zero bits beyond the data)", "A"},
      {"YWJ=", "!invalid last base64 symbol at offset 2 (non-zero bits beyond the data)", "ab"},
      {"YQ", "!base64 length 2 is not a multiple of 4", "!base64 length 2 is not a multiple of 4"},
      {"QQ=", "!base64 length 3 is not a multiple of 4", "!base64 length 3 is not a multiple of 4"},
      {"Y===", "!invalid base64 padding", "!invalid base64 padding"},
      {"====", "!invalid base64 padding", "!invalid base64 padding"},
      {"YQ==YQ==", "!invalid base64 padding", "!invalid base64 padding"},
      {"YQ=A", "!invalid base64 character at offset 2", "!invalid base64 character at offset 2"},
      {"QQ$=", "!invalid base64 character at offset 2", "!invalid base64 character at offset 2"},
      {"=QQQ", "!invalid base64 character at offset 0", "!invalid base64 character at offset 0"},
      {"YWJj\nYWJ", "!invalid base64 character at offset 4", "!invalid base64 character at offset 4"},
      {"YW-j", "!invalid base64 character at offset 2", "!invalid base64 character at offset 2"},
      {"YW_j", "!invalid base64 character at offset 2", "!invalid base64 character at offset 2"},
      // The first faulty group decides, padding before characters.
      {"Y$==YQ==", "!invalid base64 padding", "!invalid base64 padding"},
      {"Y$$=", "!invalid base64 character at offset 1", "!invalid base64 character at offset 1"},
  };
  for (const Case& c : cases) {
    // An empty expectation starts with the terminator, not '!', so it counts as success. A failed
    // ASSERT leaves just this lambda, and the remaining cases still run.
    auto check = [&](const auto& r, const char* want, const char* which) {
      if (want[0] == '!') {
        ASSERT_FALSE(r) << which << " " << c.text;
        EXPECT_EQ(r.error().message(), want + 1) << which << " " << c.text;
      } else {
        ASSERT_TRUE(r) << which << " " << c.text << ": " << r.error().message();
        EXPECT_EQ(as_text(*r), want) << which << " " << c.text;
      }
    };
    check(decode(c.text), c.strict, "strict");
    check(decode_lenient(c.text), c.lenient, "lenient");
  }
}

TEST(Base64, RoundTripsEveryByteAndLength) {
  std::vector<std::uint8_t> bytes;
  for (int n = 0; n < 300; ++n) {
    auto text = encode(bytes);
    auto back = decode(text);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, bytes);
    // Growing the input after the check makes pass n test length n, from 0 to 299, so every
    // remainder modulo 3 occurs. As 37 is odd, 256 consecutive steps modulo 256 give every byte
    // value once.
    bytes.push_back(static_cast<std::uint8_t>(n * 37 + 11));
  }
}

}  // namespace
}  // namespace codec::base64
