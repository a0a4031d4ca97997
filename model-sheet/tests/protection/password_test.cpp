// Protection passwords: hash vectors for each digest, verification of stored
// forms (names, white space, padding, spin counts), the legacy verifier and
// the bound on the rounds a stored hash may ask for.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "model_sheet/protection/protection.h"

namespace model_sheet {
namespace {

// Bytes 0..15, and a password with a character beyond U+FFFF.
const std::string kSalt = [] {
  std::string s;
  for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>(i));
  return s;
}();
constexpr std::string_view kSaltB64 = "AAECAwQFBgcICQoLDA0ODw==";
constexpr std::string_view kPassword = "Secret\xF0\x9F\x98\x80";

HashedPassword stored(std::string name, std::string hash, std::uint32_t spin) {
  return HashedPassword{std::move(name), std::move(hash), std::string(kSaltB64), spin};
}

TEST(Password, DigestVectors) {
  struct Case {
    const char* name;
    std::uint32_t spin;
    const char* hash;
  } cases[] = {
      {"SHA-512", 100000,
       "jgGZsQU7CgQAWZh6qX1kIIx6mbhCZOnRy1901R07aQn9EwmsJ15mMhP9O0boWxk9rnO89zHGBlufz2hU6lmHKA=="},
      {"SHA-512", 0,
       "j5W69cqTjgto6TxgnnBUse0+rGUKUwX/306opX4k92oCCr/CxFfaK99nImZaTvk3mKspUWd6jTMAabunT9jvFw=="},
      {"SHA-384", 1000, "zSrBQfckK+YgAvS4kaiSD28uLVECwGndQgfaBAnxP91Fg6wQd24l0XlE3KvSf8xX"},
      {"sha256", 3, "fszCPHL16K5u71ViY2LBSbm3DQuI8OFJXdzyjMSTz5k="},
  };
  // Making a hash gives the same digest and a record in the file's form (the
  // 100,000 rounds run once: the test suite runs under the sanitizers).
  const HashedPassword made = HashedPassword::sha512(kPassword, kSalt, 100000);
  EXPECT_EQ(made, stored("SHA-512", cases[0].hash, 100000));
  for (const Case& c : cases) {
    if (c.spin == 100000) continue;
    const HashedPassword h = stored(c.name, c.hash, c.spin);
    EXPECT_TRUE(h.verify(kPassword)) << c.name << " " << c.spin;
    EXPECT_FALSE(h.verify("Secret")) << c.name;
    EXPECT_FALSE(h.verify("")) << c.name;
  }
}

TEST(Password, StoredFormsThatVerifyOrNot) {
  const std::string hash =
      "fszCPHL16K5u71ViY2LBSbm3DQuI8OFJXdzyjMSTz5k=";  // SHA-256, 3 rounds
  struct Case {
    const char* desc;
    HashedPassword h;
    bool verifies;
  } cases[] = {
      {"upper case", stored("SHA-256", hash, 3), true},
      {"no hyphen, mixed case", stored("Sha256", hash, 3), true},
      {"leading space in the name", stored(" SHA-256", hash, 3), false},
      {"another digest's name", stored("SHA-1", hash, 3), false},
      {"empty name", stored("", hash, 3), false},
      {"digest of another length", stored("SHA-512", hash, 3), false},
      {"other spin count", stored("SHA-256", hash, 4), false},
      {"hash in white space", stored("SHA-256", " \n" + hash + "\t ", 3), true},
      {"hash without padding", stored("SHA-256", hash.substr(0, hash.size() - 1), 3), false},
      {"salt without padding",
       HashedPassword{"SHA-256", hash, "AAECAwQFBgcICQoLDA0ODw", 3}, false},
      {"salt in white space",
       HashedPassword{"SHA-256", hash, "\u3000AAECAwQFBgcICQoLDA0ODw==\n", 3}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.h.verify(kPassword), c.verifies) << c.desc;
}

TEST(Password, RefusesSpinCountsPastTheBound) {
  // Past the bound the stored hash is refused at once, whatever its rounds.
  const HashedPassword h =
      stored("SHA-512", std::string(88, 'A'), protection::kMaxSpinCount + 1);
  EXPECT_FALSE(h.verify(kPassword));
  const HashedPassword huge = stored("SHA-512", std::string(88, 'A'), UINT32_MAX);
  EXPECT_FALSE(huge.verify(kPassword));
}

TEST(Password, NewPasswords) {
  const Password none = Password::make("", kSalt);
  EXPECT_TRUE(none.is_empty());
  EXPECT_TRUE(none.verify("anything"));

  const Password p = Password::make("pw", kSalt);
  ASSERT_TRUE(p.hashed.has_value());
  EXPECT_FALSE(p.legacy.has_value());
  EXPECT_EQ(p.hashed->spin_count, 100000u);
  EXPECT_EQ(p.hashed->algorithm_name, "SHA-512");
  EXPECT_TRUE(p.verify("pw"));
}

// The file format's legacy hash, as it is usually written: characters from
// last to first, each folded into 15 bits.
std::uint16_t classic_legacy(std::string_view s) {
  std::uint32_t h = 0;
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    h = ((h >> 14) & 1) | ((h << 1) & 0x7FFF);
    h ^= static_cast<unsigned char>(*it);
  }
  h = ((h >> 14) & 1) | ((h << 1) & 0x7FFF);
  return static_cast<std::uint16_t>(h ^ s.size() ^ 0xCE4B);
}

TEST(Password, LegacyVerifier) {
  EXPECT_EQ(protection::legacy_verifier(""), 0xCE4B);
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    std::string s(rng() % 16, ' ');
    for (char& c : s) c = static_cast<char>(0x20 + rng() % 95);
    EXPECT_EQ(protection::legacy_verifier(s), classic_legacy(s)) << s;
  }
  // Beyond U+FFFF the low 16 bits of the code point count, once.
  EXPECT_EQ(protection::legacy_verifier("\xF0\x9F\x98\x80"),
            protection::legacy_verifier("\xEF\x98\x80"));  // U+1F600 and U+F600

  // Only the hash decides when there is one.
  Password both{std::nullopt, HashedPassword::sha512("pw", kSalt, 1)};
  both.legacy = protection::legacy_verifier("other");
  EXPECT_FALSE(both.verify("other"));
  EXPECT_TRUE(both.verify("pw"));
  const Password legacy_only{0xCE4B, std::nullopt};
  EXPECT_TRUE(legacy_only.verify(""));
  EXPECT_FALSE(legacy_only.verify("x"));
}

}  // namespace
}  // namespace model_sheet
