// CalcCommand: one edit of the document, one of 146 kinds in a fixed order.
// The kind's index keys every per-kind table; the wire names and the type
// names are kept in tables here, and the variant's alternatives stand in the
// same order. Commands are read from JSON (by name or by index, as an object
// or an array); kinds whose areas are not built yet refuse to read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "calc_core/command/cells.h"
#include "calc_core/command/lines.h"
#include "calc_core/command/paste.h"
#include "calc_core/command/pending/annotations.h"
#include "calc_core/command/pending/calculation.h"
#include "calc_core/command/pending/cf_rules.h"
#include "calc_core/command/pending/charts.h"
#include "calc_core/command/pending/data_tools.h"
#include "calc_core/command/pending/names.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/pending/outline.h"
#include "calc_core/command/pending/pictures.h"
#include "calc_core/command/pending/pivots.h"
#include "calc_core/command/pending/protection.h"
#include "calc_core/command/pending/slicers.h"
#include "calc_core/command/pending/sparklines.h"
#include "calc_core/command/pending/table_styles.h"
#include "calc_core/command/pending/tables.h"
#include "calc_core/command/pending/validation.h"
#include "calc_core/command/restore.h"
#include "calc_core/command/sheets.h"
#include "calc_core/command/sort_filter.h"
#include "calc_core/command/structure.h"
#include "codec/json/error.h"
#include "codec/json/value.h"

namespace calc_core {

// The 146 kinds in their fixed order, one row each: the wire name and the
// type name (the payload struct, and the name messages use). The enum, the
// name tables and the variant below are all made from this one list, so
// their orders cannot drift apart.
#define CALC_COMMAND_KINDS(X) \
  X(setInput, SetInput)\
  X(clearRange, ClearRange)\
  X(applyStyle, ApplyStyle)\
  X(setBorders, SetBorders)\
  X(setColWidth, SetColWidth)\
  X(setRowHeight, SetRowHeight)\
  X(setColHidden, SetColHidden)\
  X(setRowHidden, SetRowHidden)\
  X(insertRows, InsertRows)\
  X(deleteRows, DeleteRows)\
  X(insertCols, InsertCols)\
  X(deleteCols, DeleteCols)\
  X(insertCells, InsertCells)\
  X(deleteCells, DeleteCells)\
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
  X(compound, Compound)

// The kind's index.
enum class CommandKind : std::uint8_t {
#define CALC_COMMAND_ENUM(wire, type) type,
  CALC_COMMAND_KINDS(CALC_COMMAND_ENUM)
#undef CALC_COMMAND_ENUM
};

inline constexpr std::size_t kCommandKindCount = 146;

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
static_assert(static_cast<std::size_t>(CommandKind::Compound) + 1 == kCommandKindCount);

// Recalculates every formula now; the only kind without members.
struct CalculateNow {
  friend bool operator==(const CalculateNow&, const CalculateNow&) = default;
};

struct CalcCommand;

// Steps applied in order as one edit.
struct Compound {
  std::vector<CalcCommand> commands;
  friend bool operator==(const Compound&, const Compound&);
  static constexpr auto json =
      codec::json::members("Compound", codec::json::required("commands", &Compound::commands));
};

namespace detail {
// std::variant of the types before the closing `void` of a list written with
// a comma after each entry.
template <class Done, class... Rest>
struct variant_before_void;
template <class... D>
struct variant_before_void<std::variant<D...>, void> {
  using type = std::variant<D...>;
};
template <class... D, class Head, class... Rest>
struct variant_before_void<std::variant<D...>, Head, Rest...>
    : variant_before_void<std::variant<D..., Head>, Rest...> {};
}  // namespace detail

// Every kind's payload, in kind order.
#define CALC_COMMAND_ALTERNATIVE(wire, type) type,
using CommandVariant =
    detail::variant_before_void<std::variant<>, CALC_COMMAND_KINDS(CALC_COMMAND_ALTERNATIVE) void>::type;
#undef CALC_COMMAND_ALTERNATIVE

struct CalcCommand : CommandVariant {
  using variant::variant;

  // The special members and the comparison are defined once, out of line:
  // inlined, each one is a switch over every kind with each payload's own
  // member inlined in turn, and a file that builds or drops a few dozen
  // commands took gigabytes to compile.
  CalcCommand() noexcept;
  CalcCommand(const CalcCommand& other);
  CalcCommand(CalcCommand&& other) noexcept;
  CalcCommand& operator=(const CalcCommand& other);
  CalcCommand& operator=(CalcCommand&& other) noexcept;
  ~CalcCommand();
  friend bool operator==(const CalcCommand& a, const CalcCommand& b);

  CommandKind kind() const noexcept { return static_cast<CommandKind>(index()); }
  std::string_view name() const noexcept { return kCommandNames[index()]; }

  // Tagged by "type": the wire name, or (read from a value taken in whole)
  // the kind's index.
  static constexpr auto json = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return codec::json::tagged<CalcCommand>(
          "CalcCommand", "type",
          codec::json::alt<std::variant_alternative_t<I, CommandVariant>>(kCommandNames[I])...);
    }(std::make_index_sequence<kCommandKindCount>{});
  }();
};

static_assert(std::variant_size_v<CommandVariant> == kCommandKindCount);

inline bool operator==(const Compound& a, const Compound& b) { return a.commands == b.commands; }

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
