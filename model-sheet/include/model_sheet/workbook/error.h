// model_sheet::Error: the failure of every fallible operation of the workbook
// model, either an engine failure passed on unchanged or one of the model's
// own kinds, each with its fixed English text and wire code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine_formula/engine/engine_error.h"
#include "engine_formula/value/coord.h"

namespace model_sheet {

using engine_formula::CellRect;
using engine_formula::EngineError;
using engine_formula::SheetId;

class Error {
 public:
  // New kinds are appended; their texts and codes live in one table
  // (errors.cpp), in this order.
  enum class Kind : std::uint8_t {
    FromEngine,
    UnknownSheet,
    InvalidRange,
    RangeTooLarge,
    UnknownStyle,
    InvalidDimension,
    LastVisibleSheet,
    InvalidMerge,
    MergeOverlap,
    InvalidView,
    InvalidSnapshot,
    CannotSortMerged,
    NoAutoFilter,
    InvalidRule,
    UnknownRule,
    InvalidChart,
    UnknownChart,
    InvalidAnnotation,
    PivotCellEdit,
    UnknownPivot,
    InvalidPivot,
    PivotOverlap,
    InvalidTable,
    UnknownTable,
    InvalidSlicer,
    ShiftMerged,
    ShiftTable,
    SheetProtected,
    WorkbookProtected,
    WrongPassword,
    SpillPart,
  };

  // What a kind carries: nothing, the wrapped engine error, an id (sheet,
  // style, rule, chart, pivot, table), a dimension, a detail text, or the
  // cells a pivot table would overwrite.
  using Payload = std::variant<std::monostate, EngineError, std::uint32_t, double, std::string,
                               CellRect>;

  // An engine failure converts unchanged.
  Error(EngineError e) : kind_(Kind::FromEngine), payload_(std::move(e)) {}  // NOLINT

  // A kind without payload (InvalidRange, MergeOverlap, SpillPart, ...).
  static Error of(Kind kind) { return Error(kind, std::monostate{}); }
  static Error unknown_sheet(SheetId s) { return Error(Kind::UnknownSheet, s.id); }
  static Error unknown_style(std::uint32_t id) { return Error(Kind::UnknownStyle, id); }
  static Error invalid_dimension(double v) { return Error(Kind::InvalidDimension, v); }
  // The kinds with an id: UnknownRule, UnknownChart, UnknownPivot, UnknownTable.
  static Error with_id(Kind kind, std::uint32_t id) { return Error(kind, id); }
  // The kinds with a detail text: InvalidView, InvalidSnapshot, InvalidRule,
  // InvalidChart, InvalidAnnotation, InvalidPivot, InvalidTable, InvalidSlicer.
  static Error with_detail(Kind kind, std::string detail) { return Error(kind, std::move(detail)); }
  // 0-based rows and columns; the text shows them 1-based.
  static Error pivot_overlap(CellRect cells) { return Error(Kind::PivotOverlap, cells); }
  // The engine's "cell coordinate out of range".
  static Error out_of_range() { return Error(EngineError{EngineError::OutOfRange{}}); }

  Kind kind() const noexcept { return kind_; }
  const Payload& payload() const noexcept { return payload_; }
  // The wrapped engine error of FromEngine, else null.
  const EngineError* engine_error() const noexcept { return std::get_if<EngineError>(&payload_); }

  // The display text, e.g. "unknown sheet SheetId(5)", "invalid width/height
  // -1", "a pivot table cannot overwrite the cells R1C3:R5C4".
  std::string to_string() const;
  // The wire code, e.g. "unknown_sheet"; for FromEngine the engine error's.
  std::string_view code() const noexcept;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  // Built in place from the alternative: moving a whole variant in trips a
  // false maybe-uninitialized warning of g++ 12.
  template <class T>
  Error(Kind kind, T&& alternative) : kind_(kind), payload_(std::forward<T>(alternative)) {}

  Kind kind_;
  Payload payload_;
};

namespace errors {

// A dimension as error texts show it: the shortest decimal that reads back
// to the same number, never with an exponent, without a trailing ".0"; NaN,
// inf and -inf for the non-finite values.
std::string dimension_text(double v);

}  // namespace errors

}  // namespace model_sheet
