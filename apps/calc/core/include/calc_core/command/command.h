// CalcCommand: one edit of the document, one of 147 kinds in a fixed order.
// The kind's index keys every per-kind table; the wire names and the type
// names are kept in tables here. A command is its kind and one owned payload
// behind a small box: this header only names the payload types, so a file
// that passes commands along sees none of them, and each family's payloads
// are read, written, compared, copied and destroyed in that family's own
// file (src/command/kinds/). Commands are read from JSON (by name or by
// index, as an object or an array); kinds whose areas are not built yet
// refuse to read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "codec/json/error.h"

namespace codec::json {
class Reader;
class Value;
class Writer;
}  // namespace codec::json

namespace calc_core {

// The 147 kinds in their fixed order, one row each: the wire name and the
// type name (the payload struct, and the name messages use). The enum, the
// name tables, the payload declarations and the per-kind operations are all
// made from this one list, so their orders cannot drift apart. The list is
// written in three runs only because the six structure kinds are aliases of
// two templates and are declared apart.
#define CALC_COMMAND_KINDS_CELLS(X) \
  X(setInput, SetInput)\
  X(clearRange, ClearRange)\
  X(applyStyle, ApplyStyle)\
  X(setBorders, SetBorders)\
  X(setColWidth, SetColWidth)\
  X(setRowHeight, SetRowHeight)\
  X(setColHidden, SetColHidden)\
  X(setRowHidden, SetRowHidden)
#define CALC_COMMAND_KINDS_STRUCTURE(X) \
  X(insertRows, InsertRows)\
  X(deleteRows, DeleteRows)\
  X(insertCols, InsertCols)\
  X(deleteCols, DeleteCols)\
  X(insertCells, InsertCells)\
  X(deleteCells, DeleteCells)
#define CALC_COMMAND_KINDS_REST(X) \
  X(addSheet, AddSheet)\
  X(renameSheet, RenameSheet)\
  X(deleteSheet, DeleteSheet)\
  X(duplicateSheet, DuplicateSheet)\
  X(moveSheet, MoveSheet)\
  X(setSheetTabColor, SetSheetTabColor)\
  X(setFreeze, SetFreeze)\
  X(setSheetView, SetSheetView)\
  X(setSheetHidden, SetSheetHidden)\
  X(mergeCells, MergeCells)\
  X(unmergeCells, UnmergeCells)\
  X(pasteRange, PasteRange)\
  X(fillRange, FillRange)\
  X(sortRange, SortRange)\
  X(sortSheetByColumn, SortSheetByColumn)\
  X(setAutoFilter, SetAutoFilter)\
  X(setFilterColumn, SetFilterColumn)\
  X(clearFilters, ClearFilters)\
  X(reapplyFilter, ReapplyFilter)\
  X(addCfRule, AddCfRule)\
  X(updateCfRule, UpdateCfRule)\
  X(removeCfRule, RemoveCfRule)\
  X(reorderCfRule, ReorderCfRule)\
  X(clearCf, ClearCf)\
  X(setValidation, SetValidation)\
  X(removeValidation, RemoveValidation)\
  X(addChart, AddChart)\
  X(insertPivotChart, InsertPivotChart)\
  X(updateChart, UpdateChart)\
  X(setChartAnchor, SetChartAnchor)\
  X(setChartSeries, SetChartSeries)\
  X(removeChart, RemoveChart)\
  X(setChartSheet, SetChartSheet)\
  X(setSparklineGroups, SetSparklineGroups)\
  X(defineName, DefineName)\
  X(updateName, UpdateName)\
  X(deleteName, DeleteName)\
  X(createNamesFromSelection, CreateNamesFromSelection)\
  X(setCalcOptions, SetCalcOptions)\
  X(calculateNow, CalculateNow)\
  X(calculateSheet, CalculateSheet)\
  X(applyNames, ApplyNames)\
  X(convertToNumber, ConvertToNumber)\
  X(pasteNameList, PasteNameList)\
  X(setNote, SetNote)\
  X(deleteNote, DeleteNote)\
  X(showHideNote, ShowHideNote)\
  X(convertNotesToComments, ConvertNotesToComments)\
  X(addComment, AddComment)\
  X(replyComment, ReplyComment)\
  X(editComment, EditComment)\
  X(deleteReply, DeleteReply)\
  X(deleteThread, DeleteThread)\
  X(resolveThread, ResolveThread)\
  X(setUser, SetUser)\
  X(setHyperlink, SetHyperlink)\
  X(removeHyperlink, RemoveHyperlink)\
  X(createPivot, CreatePivot)\
  X(updatePivot, UpdatePivot)\
  X(refreshPivot, RefreshPivot)\
  X(deletePivot, DeletePivot)\
  X(movePivot, MovePivot)\
  X(expandCollapse, ExpandCollapse)\
  X(setPageFilter, SetPageFilter)\
  X(changePivotSource, ChangePivotSource)\
  X(showPivotDetails, ShowPivotDetails)\
  X(groupPivotField, GroupPivotField)\
  X(ungroupPivotField, UngroupPivotField)\
  X(setCalculatedField, SetCalculatedField)\
  X(setCalculatedItem, SetCalculatedItem)\
  X(showReportFilterPages, ShowReportFilterPages)\
  X(createTable, CreateTable)\
  X(renameTable, RenameTable)\
  X(setTableStyle, SetTableStyle)\
  X(setTableOptions, SetTableOptions)\
  X(setTotalsFunction, SetTotalsFunction)\
  X(resizeTable, ResizeTable)\
  X(convertToRange, ConvertToRange)\
  X(insertTableRows, InsertTableRows)\
  X(deleteTableRows, DeleteTableRows)\
  X(insertTableCols, InsertTableCols)\
  X(deleteTableCols, DeleteTableCols)\
  X(setTableFilter, SetTableFilter)\
  X(insertSlicers, InsertSlicers)\
  X(setSlicerSelection, SetSlicerSelection)\
  X(updateSlicer, UpdateSlicer)\
  X(deleteSlicer, DeleteSlicer)\
  X(setSlicerConnections, SetSlicerConnections)\
  X(setTableStyles, SetTableStyles)\
  X(removeDuplicates, RemoveDuplicates)\
  X(textToColumns, TextToColumns)\
  X(groupOutline, GroupOutline)\
  X(setOutlineCollapsed, SetOutlineCollapsed)\
  X(showOutlineLevel, ShowOutlineLevel)\
  X(clearOutline, ClearOutline)\
  X(setOutlineProps, SetOutlineProps)\
  X(autoOutline, AutoOutline)\
  X(consolidate, Consolidate)\
  X(flashFill, FlashFill)\
  X(subtotal, Subtotal)\
  X(removeSubtotals, RemoveSubtotals)\
  X(setPageBreaks, SetPageBreaks)\
  X(addPicture, AddPicture)\
  X(setPictureAnchor, SetPictureAnchor)\
  X(removePicture, RemovePicture)\
  X(setPictureFormat, SetPictureFormat)\
  X(reorderPicture, ReorderPicture)\
  X(protectSheet, ProtectSheet)\
  X(unprotectSheet, UnprotectSheet)\
  X(protectWorkbook, ProtectWorkbook)\
  X(unprotectWorkbook, UnprotectWorkbook)\
  X(restoreSheetProtection, RestoreSheetProtection)\
  X(restoreWorkbookProtection, RestoreWorkbookProtection)\
  X(restorePictures, RestorePictures)\
  X(restoreTables, RestoreTables)\
  X(renameTableColumn, RenameTableColumn)\
  X(restoreSlicers, RestoreSlicers)\
  X(restorePivots, RestorePivots)\
  X(restoreAnnotations, RestoreAnnotations)\
  X(restorePersons, RestorePersons)\
  X(restoreNames, RestoreNames)\
  X(restoreFilterState, RestoreFilterState)\
  X(restoreCells, RestoreCells)\
  X(restoreStyles, RestoreStyles)\
  X(restoreCols, RestoreCols)\
  X(restoreRows, RestoreRows)\
  X(restoreSheet, RestoreSheet)\
  X(restoreMerges, RestoreMerges)\
  X(restoreCfRules, RestoreCfRules)\
  X(restoreValidations, RestoreValidations)\
  X(restoreCharts, RestoreCharts)\
  X(compound, Compound)\
  X(shiftTableCells, ShiftTableCells)
#define CALC_COMMAND_KINDS(X) \
  CALC_COMMAND_KINDS_CELLS(X) CALC_COMMAND_KINDS_STRUCTURE(X) CALC_COMMAND_KINDS_REST(X)

// The kind's index.
enum class CommandKind : std::uint8_t {
#define CALC_COMMAND_ENUM(wire, type) type,
  CALC_COMMAND_KINDS(CALC_COMMAND_ENUM)
#undef CALC_COMMAND_ENUM
};

inline constexpr std::size_t kCommandKindCount = 147;

// Wire names by index.
inline constexpr std::array<std::string_view, kCommandKindCount> kCommandNames = {
#define CALC_COMMAND_WIRE(wire, type) #wire,
    CALC_COMMAND_KINDS(CALC_COMMAND_WIRE)
#undef CALC_COMMAND_WIRE
};

// Type names by index: the wire name with its first letter in upper case
// ("SetInput"), as messages name the kinds.
inline constexpr std::array<std::string_view, kCommandKindCount> kCommandTypeNames = {
#define CALC_COMMAND_TYPE(wire, type) #type,
    CALC_COMMAND_KINDS(CALC_COMMAND_TYPE)
#undef CALC_COMMAND_TYPE
};

namespace detail {
constexpr bool type_names_match() {
  for (std::size_t i = 0; i < kCommandKindCount; ++i) {
    const std::string_view w = kCommandNames[i], t = kCommandTypeNames[i];
    if (w.size() != t.size() || w.substr(1) != t.substr(1) || t[0] != w[0] - 'a' + 'A') return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::type_names_match(), "each type name is its wire name with an upper-case first letter");
// Kinds 0–145 are the protocol's fixed order, which peers may send by index
// (compound is 145); kinds only the document itself makes (undo steps no
// request may send) follow it, so no published index ever moves.
static_assert(static_cast<std::size_t>(CommandKind::Compound) == 145);

// The payload types, by name only: each is defined in its family's header
// (calc_core/command/*.h, pending/*.h; compound.h for calculateNow and
// compound).
#define CALC_COMMAND_DECLARE(wire, type) struct type;
CALC_COMMAND_KINDS_CELLS(CALC_COMMAND_DECLARE)
CALC_COMMAND_KINDS_REST(CALC_COMMAND_DECLARE)
#undef CALC_COMMAND_DECLARE
enum class InsertShift : std::uint8_t;
enum class DeleteShift : std::uint8_t;
template <int Kind>
struct LineEdit;
template <class Shift, int Kind>
struct CellsEdit;
using InsertRows = LineEdit<0>;
using DeleteRows = LineEdit<1>;
using InsertCols = LineEdit<2>;
using DeleteCols = LineEdit<3>;
using InsertCells = CellsEdit<InsertShift, 0>;
using DeleteCells = CellsEdit<DeleteShift, 1>;

// The kind of each payload type, known without its definition; other types
// have none.
template <class T>
struct command_kind_of {};
#define CALC_COMMAND_KIND_OF(wire, type)                   \
  template <>                                              \
  struct command_kind_of<type> {                           \
    static constexpr CommandKind value = CommandKind::type; \
  };
CALC_COMMAND_KINDS(CALC_COMMAND_KIND_OF)
#undef CALC_COMMAND_KIND_OF

template <class T>
concept command_payload = requires { command_kind_of<T>::value; };

template <command_payload T>
inline constexpr CommandKind command_kind_v = command_kind_of<T>::value;

[[nodiscard]] constexpr std::string_view command_name(CommandKind kind) noexcept {
  return kCommandNames[static_cast<std::size_t>(kind)];
}

struct CalcCommand;

namespace detail {

// The JSON form of a command: tagged by "type", the wire name or (read from
// a value taken in whole) the kind's index, beside the kind's members; or an
// array of the tag and the members by position. Read and written out of
// line, each kind by its family's file.
struct CommandJson {
  using value_type = CalcCommand;
  [[nodiscard]] std::string expecting() const;
  codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, CalcCommand& out) const;
  void write(codec::json::Writer& w, const CalcCommand& c) const;
};

// A command asked for a payload of a kind it does not hold.
[[noreturn]] void wrong_kind(CommandKind held, CommandKind asked);

}  // namespace detail

struct CalcCommand {
  // setInput with its members' defaults.
  CalcCommand();
  // The command of the payload's kind, holding the payload.
  template <class T>
    requires command_payload<std::remove_cvref_t<T>>
  CalcCommand(T&& payload)  // NOLINT(google-explicit-constructor): a payload is a command
      : kind_(command_kind_v<std::remove_cvref_t<T>>), payload_(new std::remove_cvref_t<T>(std::forward<T>(payload))) {}

  // The command of a kind with its payload's defaults: by the kind's index
  // at compile time, as a variant's in-place constructor takes it, or at
  // run time.
  template <std::size_t I>
    requires(I < kCommandKindCount)
  explicit CalcCommand(std::in_place_index_t<I>) : CalcCommand(defaults(static_cast<CommandKind>(I))) {}
  [[nodiscard]] static CalcCommand defaults(CommandKind kind);

  // Deep copies; a move leaves the source without a payload (only to be
  // assigned or destroyed).
  CalcCommand(const CalcCommand& other);
  CalcCommand(CalcCommand&& other) noexcept : kind_(other.kind_), payload_(std::exchange(other.payload_, nullptr)) {}
  CalcCommand& operator=(const CalcCommand& other);
  CalcCommand& operator=(CalcCommand&& other) noexcept;
  ~CalcCommand();
  friend bool operator==(const CalcCommand& a, const CalcCommand& b);

  [[nodiscard]] CommandKind kind() const noexcept { return kind_; }
  [[nodiscard]] std::size_t index() const noexcept { return static_cast<std::size_t>(kind_); }
  [[nodiscard]] std::string_view name() const noexcept { return command_name(kind_); }
  // Whether the kind's payload has members (kinds whose areas are not built
  // yet, and calculateNow, have none).
  [[nodiscard]] bool has_members() const noexcept;

  template <command_payload T>
  [[nodiscard]] bool holds() const noexcept {
    return kind_ == command_kind_v<T> && payload_;
  }
  // The payload of kind T; asking for another kind is a programming fault
  // (std::bad_variant_access, as std::get gives).
  template <command_payload T>
  [[nodiscard]] const T& get() const {
    if (!holds<T>()) detail::wrong_kind(kind_, command_kind_v<T>);
    return *static_cast<const T*>(payload_);
  }
  template <command_payload T>
  [[nodiscard]] T& get() {
    if (!holds<T>()) detail::wrong_kind(kind_, command_kind_v<T>);
    return *static_cast<T*>(payload_);
  }
  template <command_payload T>
  [[nodiscard]] const T* get_if() const noexcept {
    return holds<T>() ? static_cast<const T*>(payload_) : nullptr;
  }
  template <command_payload T>
  [[nodiscard]] T* get_if() noexcept {
    return holds<T>() ? static_cast<T*>(payload_) : nullptr;
  }

  // The payload as an untyped pointer, for the per-kind operations.
  [[nodiscard]] const void* payload() const noexcept { return payload_; }
  // A command of `kind` taking ownership of `payload`, a payload of that
  // kind made by the kind's own operations.
  [[nodiscard]] static CalcCommand adopt(CommandKind kind, void* payload) noexcept {
    return CalcCommand(kind, payload);
  }

  static constexpr detail::CommandJson json{};

 private:
  CalcCommand(CommandKind kind, void* payload) noexcept : kind_(kind), payload_(payload) {}
  void reset() noexcept;

  CommandKind kind_ = CommandKind::SetInput;
  void* payload_ = nullptr;
};

// Reads one command from a parsed value (the "command" member of a request,
// taken in whole): failures carry the reader's message and no position.
[[nodiscard]] std::expected<CalcCommand, codec::json::JsonError> read_command(const codec::json::Value& value);

// Parses `text` as one command and reads it the same way; the command's
// top-level "cells" list (pasteRange, restoreCells, restoreStyles) is read
// element by element from the text, never as one tree. Every kind whose
// payload has a member "cells" must declare it streamed.
[[nodiscard]] std::expected<CalcCommand, codec::json::JsonError> read_command_text(std::string_view text);

// The command in the JSON form that its reader takes back (kinds not built
// yet as their tag alone). The document never sends commands; this is the
// diagnostic form of internal failure texts and of tests.
[[nodiscard]] std::string command_text(const CalcCommand& command);

}  // namespace calc_core
