// The protection records: a sheet's protection flags, the workbook's
// structure and windows locks, and the password that lifts either (a legacy
// 16-bit verifier and/or a salted, iterated hash), with their JSON forms.
// Making and checking passwords is password.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codec/json/record.h"

namespace model_sheet {

// A password hash in the file format's form.
struct HashedPassword {
  std::string algorithm_name;  // "SHA-512" for hashes made here
  std::string hash_value;      // standard base64
  std::string salt_value;      // standard base64
  std::uint32_t spin_count = 0;

  // The hash of `password` with SHA-512 over `salt` and `spin_count` extra
  // rounds, run as given: callers pass counts of their own, never a file's.
  static HashedPassword sha512(std::string_view password, std::string_view salt,
                               std::uint32_t spin_count);
  // True when `password` matches. Undecodable base64, an unknown digest
  // name, a digest of another length or a spin count above kMaxSpinCount
  // answer false.
  bool verify(std::string_view password) const;

  friend bool operator==(const HashedPassword&, const HashedPassword&) = default;

  static constexpr auto json = codec::json::members(
      "HashedPassword", codec::json::required("algorithmName", &HashedPassword::algorithm_name),
      codec::json::required("hashValue", &HashedPassword::hash_value),
      codec::json::required("saltValue", &HashedPassword::salt_value),
      codec::json::required("spinCount", &HashedPassword::spin_count));
};

// Neither part: no password.
struct Password {
  std::optional<std::uint16_t> legacy;  // as loaded from a file; never made here
  std::optional<HashedPassword> hashed;

  // Empty text: no password; else a SHA-512 hash with 100,000 rounds.
  static Password make(std::string_view password, std::string_view salt);
  // The hash decides when there is one, else the legacy verifier; an empty
  // password accepts every text.
  bool verify(std::string_view password) const;
  bool is_empty() const noexcept { return !legacy && !hashed; }

  friend bool operator==(const Password&, const Password&) = default;

  static constexpr auto json = codec::json::members(
      "Password", codec::json::optional_trailing("legacy", &Password::legacy).skip_if_empty(),
      codec::json::optional_trailing("hashed", &Password::hashed).skip_if_empty());
};

// True means the action is refused while the protection is on; `sheet` turns
// the protection on. The defaults are those of the JSON form.
struct SheetProtection {
  bool sheet = true;
  bool objects = true;
  bool scenarios = true;
  bool format_cells = true;
  bool format_columns = true;
  bool format_rows = true;
  bool insert_columns = true;
  bool insert_rows = true;
  bool insert_hyperlinks = true;
  bool delete_columns = true;
  bool delete_rows = true;
  bool select_locked_cells = false;
  bool select_unlocked_cells = false;
  bool sort = true;
  bool auto_filter = true;
  bool pivot_tables = true;
  Password password;

  friend bool operator==(const SheetProtection&, const SheetProtection&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    using P = SheetProtection;
    return members(
        "SheetProtection", defaulted("sheet", &P::sheet, true),
        defaulted("objects", &P::objects, true), defaulted("scenarios", &P::scenarios, true),
        defaulted("formatCells", &P::format_cells, true),
        defaulted("formatColumns", &P::format_columns, true),
        defaulted("formatRows", &P::format_rows, true),
        defaulted("insertColumns", &P::insert_columns, true),
        defaulted("insertRows", &P::insert_rows, true),
        defaulted("insertHyperlinks", &P::insert_hyperlinks, true),
        defaulted("deleteColumns", &P::delete_columns, true),
        defaulted("deleteRows", &P::delete_rows, true),
        defaulted("selectLockedCells", &P::select_locked_cells, false),
        defaulted("selectUnlockedCells", &P::select_unlocked_cells, false),
        defaulted("sort", &P::sort, true), defaulted("autoFilter", &P::auto_filter, true),
        defaulted("pivotTables", &P::pivot_tables, true),
        defaulted("password", &P::password).skip_if([](const Password& p) { return p.is_empty(); }));
  }();
};

struct WorkbookProtection {
  bool lock_structure = false;
  bool lock_windows = false;
  Password password;

  friend bool operator==(const WorkbookProtection&, const WorkbookProtection&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    using P = WorkbookProtection;
    return members("WorkbookProtection", defaulted("lockStructure", &P::lock_structure),
                   defaulted("lockWindows", &P::lock_windows),
                   defaulted("password", &P::password)
                       .skip_if([](const Password& p) { return p.is_empty(); }));
  }();
};

namespace protection {

// The most rounds a stored hash may ask for. A file naming more is refused
// rather than run, so that a hostile file cannot hold the program for hours
// (4,294,967,295 SHA-512 rounds); hashes made here use 100,000.
inline constexpr std::uint32_t kMaxSpinCount = 10'000'000;
// The rounds of a new password.
inline constexpr std::uint32_t kNewSpinCount = 100'000;

// The bytes of a salt a new password is hashed with.
inline constexpr std::size_t kSaltBytes = 16;
// kSaltBytes fresh bytes from the system's random source, different for
// every password made; empty only when the source fails.
std::string fresh_salt();

// The file format's legacy 16-bit verifier over the text's code points.
std::uint16_t legacy_verifier(std::string_view password);

enum class Digest : std::uint8_t { Sha256, Sha384, Sha512 };

// H0 = D(salt + UTF-16LE password), then H = D(H + i as u32 LE) for i below
// spin_count. Invalid UTF-8 enters as U+FFFD.
std::string iterate(Digest digest, std::string_view password, std::string_view salt,
                    std::uint32_t spin_count);

}  // namespace protection
}  // namespace model_sheet
