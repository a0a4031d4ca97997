// Protection passwords: the salted, iterated SHA hashes (through OpenSSL's
// EVP interface) and the legacy 16-bit verifier.
#include "model_sheet/protection/protection.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>
#include <vector>

#include "codec/base64.h"
#include "engine_formula/value/text.h"

namespace model_sheet {
namespace protection {
namespace {

// Code points of UTF-8 text; ill-formed bytes give U+FFFD.
template <class Fn>
void for_each_code_point(std::string_view text, Fn&& fn) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  // U8_NEXT works with 32-bit signed offsets, so the length is capped to fit one.
  const auto n = static_cast<std::int32_t>(text.size() > INT32_MAX ? INT32_MAX : text.size());
  std::int32_t i = 0;
  while (i < n) {
    UChar32 c = 0;
    // Moves i forward by at least one byte, even on ill-formed input, so the loop ends; a negative
    // c marks the ill-formed case.
    U8_NEXT(s, i, n, c);
    fn(c < 0 ? UChar32{0xFFFD} : c);
  }
}

std::string utf16le(std::string_view text) {
  std::string out;
  // Two bytes per input byte is the most that can be needed, so the buffer does not reallocate and
  // leave copies of the password behind.
  out.reserve(text.size() * 2);
  auto unit = [&](std::uint16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  };
  for_each_code_point(text, [&](UChar32 c) {
    // Code points above U+FFFF become a surrogate pair: U+1F600 gives D83D DE00, stored as bytes
    // 3D D8 00 DE.
    if (c > 0xFFFF) {
      unit(static_cast<std::uint16_t>(U16_LEAD(c)));
      unit(static_cast<std::uint16_t>(U16_TRAIL(c)));
    } else {
      unit(static_cast<std::uint16_t>(c));
    }
  });
  return out;
}

// The digest fetched once per hash: re-initialising a context with the
// digest it already holds skips the per-round lookup of a named digest,
// which otherwise costs as much as the hashing itself.
const char* name_of(Digest d) {
  switch (d) {
    case Digest::Sha256: return "SHA256";
    case Digest::Sha384: return "SHA384";
    case Digest::Sha512: return "SHA512";
  }
  return "SHA512";
}

struct MdFree {
  void operator()(EVP_MD* m) const noexcept { EVP_MD_free(m); }
};

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const noexcept { EVP_MD_CTX_free(c); }
};

// Accepts the names with or without the hyphen and in any ASCII case; other names give nothing,
// which makes verify fail.
std::optional<Digest> digest_named(std::string_view name) {
  const std::string upper = engine_formula::value::ascii_upper(name);
  if (upper == "SHA-512" || upper == "SHA512") return Digest::Sha512;
  if (upper == "SHA-384" || upper == "SHA384") return Digest::Sha384;
  if (upper == "SHA-256" || upper == "SHA256") return Digest::Sha256;
  return std::nullopt;
}

// A view only: the vector must outlive it.
std::string_view as_chars(const std::vector<std::uint8_t>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size()};
}

}  // namespace

// Hashes the salt followed by the password in UTF-16LE, then spin_count times hashes the last
// result followed by the round number. The result is raw digest bytes, or an empty string when an
// OpenSSL step fails.
std::string iterate(Digest digest, std::string_view password, std::string_view salt,
                    std::uint32_t spin_count) {
  const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, name_of(digest), nullptr));
  const std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  std::array<unsigned char, EVP_MAX_MD_SIZE> h{};
  unsigned int len = 0;
  if (!md || !ctx) return {};
  // The password's bytes are wiped once hashed.
  std::string units = utf16le(password);
  bool ok = EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx.get(), salt.data(), salt.size()) == 1 &&
            EVP_DigestUpdate(ctx.get(), units.data(), units.size()) == 1 &&
            EVP_DigestFinal_ex(ctx.get(), h.data(), &len) == 1;
  // Outside the chain above, so the bytes are wiped even if a digest step failed.
  OPENSSL_cleanse(units.data(), units.size());
  for (std::uint32_t i = 0; ok && i < spin_count; ++i) {
    // The round number goes in as four bytes, lowest first, whatever the host's byte order: round
    // 258 gives 02 01 00 00.
    const unsigned char counter[4] = {
        static_cast<unsigned char>(i & 0xFF), static_cast<unsigned char>((i >> 8) & 0xFF),
        static_cast<unsigned char>((i >> 16) & 0xFF), static_cast<unsigned char>(i >> 24)};
    // The null type reuses the digest set by the first initialisation.
    ok = EVP_DigestInit_ex2(ctx.get(), nullptr, nullptr) == 1 &&
         EVP_DigestUpdate(ctx.get(), h.data(), len) == 1 &&
         EVP_DigestUpdate(ctx.get(), counter, sizeof counter) == 1 &&
         EVP_DigestFinal_ex(ctx.get(), h.data(), &len) == 1;
  }
  if (!ok) return {};
  return std::string(reinterpret_cast<const char*>(h.data()), len);
}

std::string fresh_salt() {
  std::string salt(kSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) return {};
  return salt;
}

std::uint16_t legacy_verifier(std::string_view password) {
  std::uint32_t h = 0;
  std::uint32_t n = 0;
  for_each_code_point(password, [&](UChar32 c) {
    ++n;
    // The shift grows with the position and is held at 31, since shifting a 32-bit value by 32 or
    // more is undefined.
    const std::uint32_t shift = n < 31 ? n : 31;
    const std::uint32_t v = (static_cast<std::uint32_t>(c) & 0xFFFF) << shift;
    // Folds the bits above the low 15 back in. For "A", 0x41 shifted by 1 gives 0x82; the final
    // step mixes in 1 ^ 0xCE4B, giving 0xCEC8.
    h ^= (v & 0x7FFF) | (v >> 15);
  });
  h ^= n ^ 0xCE4B;
  return static_cast<std::uint16_t>(h & 0xFFFF);
}

}  // namespace protection

HashedPassword HashedPassword::sha512(std::string_view password, std::string_view salt,
                                      std::uint32_t spin_count) {
  const std::string h = protection::iterate(protection::Digest::Sha512, password, salt, spin_count);
  // The salt is hashed raw and stored in base64, so verify decodes it before hashing again.
  return HashedPassword{"SHA-512", codec::base64::encode(h), codec::base64::encode(salt),
                        spin_count};
}

bool HashedPassword::verify(std::string_view password) const {
  using engine_formula::value::trim_unicode;
  // Tested before any hashing, so a huge stored count cannot tie up the check.
  if (spin_count > protection::kMaxSpinCount) return false;
  const auto salt = codec::base64::decode(trim_unicode(salt_value));
  const auto stored = codec::base64::decode(trim_unicode(hash_value));
  if (!salt || !stored) return false;
  const std::optional<protection::Digest> digest = protection::digest_named(algorithm_name);
  if (!digest) return false;
  const std::string h = protection::iterate(*digest, password, protection::as_chars(*salt), spin_count);
  // An empty result means hashing failed and must not match an empty stored value. Equal sizes
  // also keep the comparison below within both buffers.
  if (h.empty() || h.size() != stored->size()) return false;
  // Takes the same time wherever the bytes differ, unlike memcmp.
  return CRYPTO_memcmp(h.data(), stored->data(), h.size()) == 0;
}

Password Password::make(std::string_view password, std::string_view salt) {
  // An empty password sets neither form, and verify then accepts any input.
  if (password.empty()) return Password{};
  return Password{std::nullopt,
                  HashedPassword::sha512(password, salt, protection::kNewSpinCount)};
}

bool Password::verify(std::string_view password) const {
  // The salted hash decides alone when present; the legacy value is looked at only without it.
  if (hashed) return hashed->verify(password);
  if (legacy) return protection::legacy_verifier(password) == *legacy;
  return true;
}

}  // namespace model_sheet
