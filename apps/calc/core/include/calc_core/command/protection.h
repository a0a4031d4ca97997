// The protection commands (kinds 121 to 126): protect and unprotect a sheet
// or the workbook, and the two restores that undo and redo them with whole
// records. A password travels in clear only inside these payloads; the
// document keeps a salted hash of it and never the text. Readers check JSON
// types, and the restores refuse hashes whose spin count is past the bound
// a stored hash may ask for; sheets are checked when the command is applied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "codec/json/record.h"
#include "model_sheet/protection/protection.h"

namespace calc_core {

namespace detail {
// The refusal of a record whose hash asks for more rounds than
// model_sheet::protection::kMaxSpinCount.
codec::json::Status check_spin_count(const model_sheet::Password& password);
}  // namespace detail

// `options` gives the action flags; its `sheet` and `password` are not
// used. An absent or empty password protects without one; `salt` is
// base64 of the salt bytes, and without usable bytes fresh ones are drawn.
struct ProtectSheet {
  std::uint32_t sheet = 0;
  model_sheet::SheetProtection options;
  std::optional<std::string> password;
  std::optional<std::string> salt;
  friend bool operator==(const ProtectSheet&, const ProtectSheet&) = default;
  static constexpr auto json = codec::json::members(
      "ProtectSheet", codec::json::required("sheet", &ProtectSheet::sheet),
      codec::json::required("options", &ProtectSheet::options),
      codec::json::optional_trailing("password", &ProtectSheet::password).skip_if_empty(),
      codec::json::optional_trailing("salt", &ProtectSheet::salt).skip_if_empty());
};

struct UnprotectSheet {
  std::uint32_t sheet = 0;
  std::optional<std::string> password;
  friend bool operator==(const UnprotectSheet&, const UnprotectSheet&) = default;
  static constexpr auto json = codec::json::members(
      "UnprotectSheet", codec::json::required("sheet", &UnprotectSheet::sheet),
      codec::json::optional_trailing("password", &UnprotectSheet::password).skip_if_empty());
};

struct ProtectWorkbook {
  bool structure = false;
  bool windows = false;
  std::optional<std::string> password;
  std::optional<std::string> salt;
  friend bool operator==(const ProtectWorkbook&, const ProtectWorkbook&) = default;
  static constexpr auto json = codec::json::members(
      "ProtectWorkbook", codec::json::required("structure", &ProtectWorkbook::structure),
      codec::json::defaulted("windows", &ProtectWorkbook::windows).skip_if_default(),
      codec::json::optional_trailing("password", &ProtectWorkbook::password).skip_if_empty(),
      codec::json::optional_trailing("salt", &ProtectWorkbook::salt).skip_if_empty());
};

struct UnprotectWorkbook {
  std::optional<std::string> password;
  friend bool operator==(const UnprotectWorkbook&, const UnprotectWorkbook&) = default;
  static constexpr auto json = codec::json::members(
      "UnprotectWorkbook", codec::json::optional_trailing("password", &UnprotectWorkbook::password).skip_if_empty());
};

// The record to put in place exactly as given; none removes the sheet's.
struct RestoreSheetProtection {
  std::uint32_t sheet = 0;
  std::optional<model_sheet::SheetProtection> protection;
  friend bool operator==(const RestoreSheetProtection&, const RestoreSheetProtection&) = default;
  static codec::json::Status validate(const RestoreSheetProtection& r) {
    return r.protection ? detail::check_spin_count(r.protection->password) : codec::json::Status{};
  }
  static constexpr auto json = codec::json::members(
      "RestoreSheetProtection", codec::json::required("sheet", &RestoreSheetProtection::sheet),
      codec::json::optional("protection", &RestoreSheetProtection::protection));
};

struct RestoreWorkbookProtection {
  std::optional<model_sheet::WorkbookProtection> protection;
  friend bool operator==(const RestoreWorkbookProtection&, const RestoreWorkbookProtection&) = default;
  static codec::json::Status validate(const RestoreWorkbookProtection& r) {
    return r.protection ? detail::check_spin_count(r.protection->password) : codec::json::Status{};
  }
  static constexpr auto json = codec::json::members(
      "RestoreWorkbookProtection", codec::json::optional("protection", &RestoreWorkbookProtection::protection));
};

}  // namespace calc_core
