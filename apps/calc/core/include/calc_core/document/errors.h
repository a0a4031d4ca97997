// CalcError: the failure of every fallible document operation: a workbook
// model error passed on unchanged, or one of the document's own kinds, each
// with its fixed English text (errors.cpp holds the texts).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "engine_formula/value/coord.h"
#include "model_sheet/workbook/error.h"

namespace calc_core {

// The most cells one rectangle of a command or query may hold.
inline constexpr std::uint64_t kMaxRangeCells = 4'194'304;

class CalcError {
 public:
  // New kinds are appended.
  enum class Kind : std::uint8_t {
    Model, UnknownSheet, InvalidRange, TooLarge, ReadXlsx, WriteXlsx, NoNames, GoalSeek, NotAvailable, OutOfMemory,
    SheetName
  };

  // A workbook model error converts unchanged.
  CalcError(model_sheet::Error e) : kind_(Kind::Model), payload_(std::move(e)) {}  // NOLINT

  static CalcError unknown_sheet(engine_formula::SheetId s) { return CalcError(Kind::UnknownSheet, s.id); }
  static CalcError invalid_range() { return CalcError(Kind::InvalidRange, std::monostate{}); }
  static CalcError too_large() { return CalcError(Kind::TooLarge, std::monostate{}); }
  // The same kind for a check with a smaller limit, which its text names.
  static CalcError too_large(std::uint32_t limit) { return CalcError(Kind::TooLarge, limit); }
  static CalcError read_xlsx(std::string text) { return CalcError(Kind::ReadXlsx, std::move(text)); }
  static CalcError write_xlsx(std::string text) { return CalcError(Kind::WriteXlsx, std::move(text)); }
  static CalcError no_names() { return CalcError(Kind::NoNames, std::monostate{}); }
  static CalcError goal_seek(std::string text) { return CalcError(Kind::GoalSeek, std::move(text)); }
  // A command whose area is not built yet; `kind` is its wire name.
  static CalcError not_available(std::string kind) { return CalcError(Kind::NotAvailable, std::move(kind)); }
  // An allocation failed while a command ran; the command is undone.
  static CalcError out_of_memory() { return CalcError(Kind::OutOfMemory, std::monostate{}); }
  // A sheet name given with a character no file can hold.
  static CalcError sheet_name() { return CalcError(Kind::SheetName, std::monostate{}); }

  Kind kind() const noexcept { return kind_; }
  // The wrapped model error of Model, else null.
  const model_sheet::Error* model() const noexcept { return std::get_if<model_sheet::Error>(&payload_); }
  // The sheet id of UnknownSheet, the limit of a TooLarge that names its
  // own, the text of ReadXlsx, WriteXlsx and GoalSeek.
  const std::variant<std::monostate, model_sheet::Error, std::uint32_t, std::string>& payload() const noexcept {
    return payload_;
  }

  // The display text: the model's own text for Model, "unknown sheet 5",
  // "invalid range", "range has more than 4194304 cells", "cannot read xlsx:
  // ...", "cannot write xlsx: ...", "no names to create from the selection",
  // "goal seek: ...", "command `addChart` is not available yet", "out of memory",
  // "a sheet name cannot hold control characters".
  std::string to_string() const;

  friend bool operator==(const CalcError&, const CalcError&) = default;

 private:
  template <class T>
  CalcError(Kind kind, T&& alternative) : kind_(kind), payload_(std::forward<T>(alternative)) {}

  Kind kind_;
  std::variant<std::monostate, model_sheet::Error, std::uint32_t, std::string> payload_;
};

}  // namespace calc_core
