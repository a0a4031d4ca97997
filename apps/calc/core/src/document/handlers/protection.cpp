// Sheet and workbook protection: the commands that protect, unprotect and
// restore, and the gate every edit passes before anything is captured or
// changed.
#include "calc_core/command/protection.h"

#include <algorithm>
#include <limits>
#include <span>
#include <vector>

#include "calc_core/command/all.h"
#include "codec/base64.h"
#include "document/handlers.h"

namespace calc_core::handlers {
namespace {

using Kind = CommandKind;
using model_sheet::SheetData;
using model_sheet::SheetProtection;
using model_sheet::WorkbookProtection;
using engine_formula::LAST_COL;
using engine_formula::LAST_ROW;

CalcError sheet_protected() { return CalcError(model_sheet::Error::of(model_sheet::Error::Kind::SheetProtected)); }
CalcError workbook_protected() {
  return CalcError(model_sheet::Error::of(model_sheet::Error::Kind::WorkbookProtected));
}
CalcError wrong_password() { return CalcError(model_sheet::Error::of(model_sheet::Error::Kind::WrongPassword)); }

bool sheet_exists(const CalcDocument& doc, SheetId sheet) { return doc.workbook.engine.sheet_name(sheet).has_value(); }

// The salt bytes of a new password: the decoded "salt" when it is canonical
// base64 of at least one byte, else fresh random bytes. A salt derived from
// the password itself would be a fast hash of it stored in the file, so
// nothing is derived.
std::string salt_of(const std::optional<std::string>& text) {
  if (text) {
    if (auto bytes = codec::base64::decode(*text); bytes && !bytes->empty())
      return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  }
  return model_sheet::protection::fresh_salt();
}

// The stored form of a password text: none for empty text, else a salted
// hash (a salt is drawn only then).
// Without random bytes (the system source failed) nothing is protected.
std::expected<model_sheet::Password, CalcError> password_of(std::string_view kind,
                                                            const std::optional<std::string>& password,
                                                            const std::optional<std::string>& salt) {
  const std::string_view text = password ? std::string_view(*password) : std::string_view();
  if (text.empty()) return model_sheet::Password{};
  const std::string bytes = salt_of(salt);
  if (bytes.empty()) return std::unexpected(CalcError::not_available(std::string(kind)));
  return model_sheet::Password::make(text, bytes);
}

std::string_view text_of(const std::optional<std::string>& password) {
  return password ? std::string_view(*password) : std::string_view();
}

}  // namespace

Result restore_sheet_protection(CalcDocument& doc, const RestoreSheetProtection& cmd) {
  const SheetId sheet{cmd.sheet};
  if (!sheet_exists(doc, sheet)) return std::unexpected(CalcError::unknown_sheet(sheet));
  std::optional<SheetProtection> before = doc.workbook.sheet_protection(sheet);
  if (auto set = doc.workbook.set_sheet_protection(sheet, cmd.protection); !set)
    return std::unexpected(CalcError(std::move(set.error())));
  CalcPatch patch;
  patch.sheets = doc.sheet_infos();
  return Applied{CalcCommand{RestoreSheetProtection{cmd.sheet, std::move(before)}}, std::move(patch)};
}

Result restore_workbook_protection(CalcDocument& doc, const RestoreWorkbookProtection& cmd) {
  std::optional<WorkbookProtection> before = doc.workbook.protection;
  doc.workbook.set_workbook_protection(cmd.protection);
  const std::optional<WorkbookProtection>& now = doc.workbook.protection;
  CalcPatch patch;
  patch.workbook_protection = (now && (now->lock_structure || now->lock_windows))
                                  ? std::make_unique<WorkbookProtection>(*now)
                                  : std::make_unique<WorkbookProtection>();
  return Applied{CalcCommand{RestoreWorkbookProtection{std::move(before)}}, std::move(patch)};
}

// A sheet that is on with a password keeps it until it is unprotected with
// that password: protecting again would replace the password unchecked.
Result protect_sheet(CalcDocument& doc, const ProtectSheet& cmd) {
  const SheetId sheet{cmd.sheet};
  if (!sheet_exists(doc, sheet)) return std::unexpected(CalcError::unknown_sheet(sheet));
  const std::optional<SheetProtection> active = doc.workbook.active_protection(sheet);
  if (active && !active->password.is_empty()) return std::unexpected(sheet_protected());
  auto password = password_of("protectSheet", cmd.password, cmd.salt);
  if (!password) return std::unexpected(std::move(password.error()));
  SheetProtection record = cmd.options;
  record.sheet = true;
  record.password = std::move(*password);
  return restore_sheet_protection(doc, RestoreSheetProtection{cmd.sheet, std::move(record)});
}

Result unprotect_sheet(CalcDocument& doc, const UnprotectSheet& cmd) {
  const SheetId sheet{cmd.sheet};
  if (!sheet_exists(doc, sheet)) return std::unexpected(CalcError::unknown_sheet(sheet));
  const std::optional<SheetProtection> active = doc.workbook.active_protection(sheet);
  if (active && !active->password.verify(text_of(cmd.password))) return std::unexpected(wrong_password());
  return restore_sheet_protection(doc, RestoreSheetProtection{cmd.sheet, std::nullopt});
}

// As for sheets: a record with a password is lifted only by unprotecting.
Result protect_workbook(CalcDocument& doc, const ProtectWorkbook& cmd) {
  const std::optional<WorkbookProtection>& current = doc.workbook.protection;
  if (current && !current->password.is_empty()) return std::unexpected(workbook_protected());
  auto password = password_of("protectWorkbook", cmd.password, cmd.salt);
  if (!password) return std::unexpected(std::move(password.error()));
  return restore_workbook_protection(
      doc, RestoreWorkbookProtection{WorkbookProtection{cmd.structure, cmd.windows, std::move(*password)}});
}

Result unprotect_workbook(CalcDocument& doc, const UnprotectWorkbook& cmd) {
  const std::optional<WorkbookProtection>& current = doc.workbook.protection;
  if (current && !current->password.verify(text_of(cmd.password))) return std::unexpected(wrong_password());
  return restore_workbook_protection(doc, RestoreWorkbookProtection{std::nullopt});
}

// ---- the gate -------------------------------------------------------------------------

namespace {

using Gate = std::expected<void, CalcError>;

// The check each kind gets; the payload's members fill it in.
enum class Rule : std::uint8_t {
  Pass,
  Structure,             // the workbook's structure lock
  ShowDetails,           // structure, then pivotTables on the pivot's sheet
  Protected,             // any active protection of `sheet`
  Objects,               // objects flag of `sheet`
  SlicerObjects,         // objects flag of the slicer's sheet
  TableProtected,        // any protection of the table's sheet
  TableAutoFilter,       // autoFilter flag of the table's sheet
  AutoFilter,            // autoFilter flag of `sheet`
  FormatCells,
  FormatColumns,
  FormatRows,
  InsertRows,
  InsertColumns,
  DeleteRows,            // deleteRows flag, then the locked cells of the rows
  DeleteColumns,         // deleteColumns flag, then the locked cells of the columns
  SortFlag,              // sort flag
  SortRange,             // sort flag, then the locked cells of the range
  OneCell,               // locked cells of (row, col)
  Range,                 // locked cells of r0..r1 × c0..c1
  Fill,                  // locked cells of `dst`
  EachRange,             // locked cells of each rectangle of `cells`
  NameList,              // locked cells of the two columns of 256 rows from (row, col)
  SetHyperlink,          // insertHyperlinks, then the locked top-left cell
  Hyperlinks,            // insertHyperlinks flag
  Paste,
  CreatePivot,
  MovePivot,
  PivotFlag,             // pivotTables flag of the pivot's sheet
  PivotProtected,        // any protection of the pivot's sheet
  Refresh,
  SlicerSelection,
  Compound,
};

constexpr Rule rule_of(Kind k) {
  switch (k) {
    case Kind::AddSheet:
    case Kind::RenameSheet:
    case Kind::DeleteSheet:
    case Kind::DuplicateSheet:
    case Kind::MoveSheet:
    case Kind::SetSheetTabColor:
    case Kind::SetSheetHidden: return Rule::Structure;
    case Kind::ShowPivotDetails: return Rule::ShowDetails;
    // Its pages are new sheets: a locked structure refuses them.
    case Kind::ShowReportFilterPages: return Rule::Structure;
    case Kind::InsertCells:
    case Kind::DeleteCells:
    case Kind::MergeCells:
    case Kind::UnmergeCells:
    case Kind::SetAutoFilter:
    case Kind::AddCfRule:
    case Kind::UpdateCfRule:
    case Kind::RemoveCfRule:
    case Kind::ReorderCfRule:
    case Kind::ClearCf:
    case Kind::SetValidation:
    case Kind::RemoveValidation:
    case Kind::CreateNamesFromSelection:
    case Kind::CreateTable:
    case Kind::TextToColumns:
    case Kind::GroupOutline:
    case Kind::SetOutlineCollapsed:
    case Kind::ShowOutlineLevel:
    case Kind::ClearOutline:
    case Kind::SetOutlineProps:
    case Kind::AutoOutline:
    case Kind::Consolidate:
    case Kind::FlashFill:
    case Kind::Subtotal:
    case Kind::RemoveSubtotals:
    case Kind::SetPageBreaks: return Rule::Protected;
    case Kind::AddChart:
    case Kind::InsertPivotChart:
    case Kind::UpdateChart:
    case Kind::SetChartAnchor:
    case Kind::SetChartSeries:
    case Kind::RemoveChart:
    case Kind::SetNote:
    case Kind::DeleteNote:
    case Kind::ShowHideNote:
    case Kind::ConvertNotesToComments:
    case Kind::AddComment:
    case Kind::ReplyComment:
    case Kind::EditComment:
    case Kind::DeleteReply:
    case Kind::DeleteThread:
    case Kind::ResolveThread:
    case Kind::InsertSlicers:
    case Kind::AddPicture:
    case Kind::SetPictureAnchor:
    case Kind::RemovePicture:
    case Kind::SetPictureFormat:
    case Kind::ReorderPicture: return Rule::Objects;
    case Kind::UpdateSlicer:
    case Kind::DeleteSlicer: return Rule::SlicerObjects;
    case Kind::RenameTable:
    case Kind::SetTableStyle:
    case Kind::SetTableOptions:
    case Kind::SetTotalsFunction:
    case Kind::ResizeTable:
    case Kind::ConvertToRange:
    case Kind::InsertTableRows:
    case Kind::DeleteTableRows:
    case Kind::InsertTableCols:
    case Kind::DeleteTableCols: return Rule::TableProtected;
    case Kind::SetTableFilter: return Rule::TableAutoFilter;
    case Kind::SetFilterColumn:
    case Kind::ClearFilters:
    case Kind::ReapplyFilter: return Rule::AutoFilter;
    case Kind::ApplyStyle:
    case Kind::SetBorders: return Rule::FormatCells;
    case Kind::SetColWidth:
    case Kind::SetColHidden: return Rule::FormatColumns;
    case Kind::SetRowHeight:
    case Kind::SetRowHidden: return Rule::FormatRows;
    case Kind::InsertRows: return Rule::InsertRows;
    case Kind::InsertCols: return Rule::InsertColumns;
    case Kind::DeleteRows: return Rule::DeleteRows;
    case Kind::DeleteCols: return Rule::DeleteColumns;
    case Kind::SortSheetByColumn: return Rule::SortFlag;
    case Kind::SortRange: return Rule::SortRange;
    case Kind::SetInput: return Rule::OneCell;
    case Kind::ClearRange:
    case Kind::ApplyNames:
    case Kind::RemoveDuplicates: return Rule::Range;
    case Kind::FillRange: return Rule::Fill;
    case Kind::ConvertToNumber: return Rule::EachRange;
    case Kind::PasteNameList: return Rule::NameList;
    case Kind::SetHyperlink: return Rule::SetHyperlink;
    case Kind::RemoveHyperlink: return Rule::Hyperlinks;
    case Kind::PasteRange: return Rule::Paste;
    case Kind::CreatePivot: return Rule::CreatePivot;
    case Kind::MovePivot: return Rule::MovePivot;
    case Kind::UpdatePivot:
    case Kind::ExpandCollapse:
    case Kind::SetPageFilter: return Rule::PivotFlag;
    case Kind::DeletePivot:
    case Kind::ChangePivotSource: return Rule::PivotProtected;
    case Kind::RefreshPivot: return Rule::Refresh;
    case Kind::SetSlicerSelection: return Rule::SlicerSelection;
    case Kind::Compound: return Rule::Compound;
    default: return Rule::Pass;  // view, names, calculation, pivot layout, protection and every restore
  }
}

std::uint32_t add_sat(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t s = std::uint64_t{a} + b;
  return s > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                        : static_cast<std::uint32_t>(s);
}

// The last line of `count` lines from `at` (0 lines still names `at`).
std::uint32_t last_of(std::uint32_t at, std::uint64_t count) { return add_sat(at, std::max<std::uint64_t>(count, 1) - 1); }

template <class T>
std::uint32_t number_of(const T& v) {
  if constexpr (requires { v.id; }) return static_cast<std::uint32_t>(v.id);
  else return static_cast<std::uint32_t>(v);
}

// Payloads of areas not built yet have no members: their rules have nothing
// to read and pass; they take effect as the members arrive.
template <class P>
std::optional<SheetId> sheet_of(const P& p) {
  if constexpr (requires { p.sheet.has_value(); }) {
    // An optional sheet (a name's scope): none means the workbook.
    if (!p.sheet) return std::nullopt;
    return SheetId{number_of(*p.sheet)};
  } else if constexpr (requires { p.sheet; }) {
    return SheetId{number_of(p.sheet)};
  } else {
    return std::nullopt;
  }
}

struct Checker {
  const CalcDocument& doc;
  bool structure_locked;

  Gate structure() const {
    if (structure_locked) return std::unexpected(workbook_protected());
    return {};
  }

  template <class Test>
  Gate deny_if(std::optional<SheetId> sheet, Test test) const {
    if (!sheet || !sheet_exists(doc, *sheet)) return {};
    const std::optional<SheetProtection> active = doc.workbook.active_protection(*sheet);
    if (active && test(*active)) return std::unexpected(sheet_protected());
    return {};
  }
  Gate deny_protected(std::optional<SheetId> sheet) const {
    return deny_if(sheet, [](const SheetProtection&) { return true; });
  }
  Gate deny_flag(std::optional<SheetId> sheet, bool SheetProtection::*flag) const {
    return deny_if(sheet, [flag](const SheetProtection& p) { return p.*flag; });
  }

  Gate deny_locked(std::optional<SheetId> sheet, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1,
                   std::uint32_t c1) const {
    return handlers::deny_locked(doc, sheet.value_or(SheetId{std::numeric_limits<std::uint32_t>::max()}), r0, c0,
                                 r1, c1);
  }

  // The sheet holding the object of `list` whose id is `id`: none when no
  // such object exists (or its record has no id yet).
  template <class Id, class List>
  std::optional<SheetId> holder(const Id& id, List SheetData::*list) const {
    for (SheetId s : doc.workbook.engine.sheet_order()) {
      for (const auto& item : doc.workbook.sheet_data(s).*list) {
        if constexpr (requires { item.id == id; }) {
          if (item.id == id) return s;
        }
      }
    }
    return std::nullopt;
  }
  template <class P, class List>
  std::optional<SheetId> holder_of(const P& p, List SheetData::*list) const {
    if constexpr (requires { p.id; }) {
      if constexpr (requires { p.id.has_value(); *p.id; }) {
        if (!p.id) return std::nullopt;
        return holder(*p.id, list);
      } else {
        return holder(p.id, list);
      }
    } else {
      return std::nullopt;
    }
  }

  // A pivot target: a new sheet (structure) or a cell (its sheet protected).
  template <class T>
  Gate target(const T& t) const {
    if constexpr (requires { t.sheet; }) return deny_protected(SheetId{number_of(t.sheet)});
    else if constexpr (requires { t.has_value(); *t; }) {
      if (!t) return structure();
      return target(*t);
    } else if constexpr (requires { std::visit([](const auto&) {}, t); }) {
      return std::visit([this](const auto& alt) { return target(alt); }, t);
    } else {
      return structure();
    }
  }

  // Every pivot table, sheet by sheet in tab order.
  Gate refresh_all() const {
    for (SheetId s : doc.workbook.engine.sheet_order()) {
      if (doc.workbook.sheet_data(s).pivots.empty()) continue;
      if (auto g = deny_flag(s, &SheetProtection::pivot_tables); !g) return g;
    }
    return {};
  }

  template <class P>
  Gate paste(const P& p) const {
    if constexpr (std::is_same_v<P, PasteRange>) {
      const std::optional<SheetId> dst = SheetId{p.sheet};
      if (p.mode == PasteMode::FormatsOnly) {
        if (auto g = deny_flag(dst, &SheetProtection::format_cells); !g) return g;
      } else {
        const auto height = std::min<std::uint64_t>(p.tile_rows() * std::max<std::uint32_t>(p.repeat_rows, 1),
                                                    std::numeric_limits<std::uint32_t>::max());
        const auto width = std::min<std::uint64_t>(p.tile_cols() * std::max<std::uint32_t>(p.repeat_cols, 1),
                                                   std::numeric_limits<std::uint32_t>::max());
        if (auto g = deny_locked(dst, p.r0, p.c0, last_of(p.r0, height), last_of(p.c0, width)); !g) return g;
      }
      if (p.cut) return deny_locked(SheetId{p.src.sheet}, p.src.r0, p.src.c0, p.src.r1, p.src.c1);
    }
    return {};
  }

  template <class P>
  Gate range(std::optional<SheetId> s, const P& p) const {
    if constexpr (requires { p.r0; p.c0; p.r1; p.c1; }) return deny_locked(s, p.r0, p.c0, p.r1, p.c1);
    return {};
  }

  // The rule of a kind is known when it compiles: each payload instantiates
  // its own rule's check only, not every rule's.
  template <Rule R, class P>
  Gate run(const P& p) const {
    using SP = SheetProtection;
    const std::optional<SheetId> s = sheet_of(p);
    if constexpr (R == Rule::Pass || R == Rule::Compound) {
      return {};
    } else if constexpr (R == Rule::Structure) {
      return structure();
    } else if constexpr (R == Rule::ShowDetails) {
      if (auto g = structure(); !g) return g;
      return deny_flag(holder_of(p, &SheetData::pivots), &SP::pivot_tables);
    } else if constexpr (R == Rule::Protected) {
      return deny_protected(s);
    } else if constexpr (R == Rule::Objects) {
      return deny_flag(s, &SP::objects);
    } else if constexpr (R == Rule::SlicerObjects) {
      return deny_flag(holder_of(p, &SheetData::slicers), &SP::objects);
    } else if constexpr (R == Rule::TableProtected) {
      return deny_protected(holder_of(p, &SheetData::tables));
    } else if constexpr (R == Rule::TableAutoFilter) {
      return deny_flag(holder_of(p, &SheetData::tables), &SP::auto_filter);
    } else if constexpr (R == Rule::AutoFilter) {
      return deny_flag(s, &SP::auto_filter);
    } else if constexpr (R == Rule::FormatCells) {
      return deny_flag(s, &SP::format_cells);
    } else if constexpr (R == Rule::FormatColumns) {
      return deny_flag(s, &SP::format_columns);
    } else if constexpr (R == Rule::FormatRows) {
      return deny_flag(s, &SP::format_rows);
    } else if constexpr (R == Rule::InsertRows) {
      return deny_flag(s, &SP::insert_rows);
    } else if constexpr (R == Rule::InsertColumns) {
      return deny_flag(s, &SP::insert_columns);
    } else if constexpr (R == Rule::DeleteRows) {
      if (auto g = deny_flag(s, &SP::delete_rows); !g) return g;
      if constexpr (requires { p.at; p.count; }) return deny_locked(s, p.at, 0, last_of(p.at, p.count), LAST_COL);
      return {};
    } else if constexpr (R == Rule::DeleteColumns) {
      if (auto g = deny_flag(s, &SP::delete_columns); !g) return g;
      if constexpr (requires { p.at; p.count; }) return deny_locked(s, 0, p.at, LAST_ROW, last_of(p.at, p.count));
      return {};
    } else if constexpr (R == Rule::SortFlag) {
      return deny_flag(s, &SP::sort);
    } else if constexpr (R == Rule::SortRange) {
      if (auto g = deny_flag(s, &SP::sort); !g) return g;
      return range(s, p);
    } else if constexpr (R == Rule::Range) {
      return range(s, p);
    } else if constexpr (R == Rule::OneCell) {
      if constexpr (requires { p.row; p.col; }) return deny_locked(s, p.row, p.col, p.row, p.col);
      return {};
    } else if constexpr (R == Rule::Fill) {
      if constexpr (requires { p.dst.r0; }) return deny_locked(s, p.dst.r0, p.dst.c0, p.dst.r1, p.dst.c1);
      return {};
    } else if constexpr (R == Rule::EachRange) {
      if constexpr (requires { p.cells.begin()->r0; }) {
        for (const auto& r : p.cells)
          if (auto g = deny_locked(s, r.r0, r.c0, r.r1, r.c1); !g) return g;
      }
      return {};
    } else if constexpr (R == Rule::NameList) {
      if constexpr (requires { p.row; p.col; }) return deny_locked(s, p.row, p.col, add_sat(p.row, 255), add_sat(p.col, 1));
      return {};
    } else if constexpr (R == Rule::SetHyperlink) {
      if (auto g = deny_flag(s, &SP::insert_hyperlinks); !g) return g;
      if constexpr (requires { p.r0; p.c0; }) return deny_locked(s, p.r0, p.c0, p.r0, p.c0);
      return {};
    } else if constexpr (R == Rule::Hyperlinks) {
      return deny_flag(s, &SP::insert_hyperlinks);
    } else if constexpr (R == Rule::Paste) {
      return paste(p);
    } else if constexpr (R == Rule::CreatePivot) {
      if constexpr (requires { p.target; }) return target(p.target);
      return {};
    } else if constexpr (R == Rule::MovePivot) {
      if (auto g = deny_protected(holder_of(p, &SheetData::pivots)); !g) return g;
      if constexpr (requires { p.target; }) return target(p.target);
      return {};
    } else if constexpr (R == Rule::PivotFlag) {
      return deny_flag(holder_of(p, &SheetData::pivots), &SP::pivot_tables);
    } else if constexpr (R == Rule::PivotProtected) {
      return deny_protected(holder_of(p, &SheetData::pivots));
    } else if constexpr (R == Rule::Refresh) {
      if constexpr (requires { p.id; }) {
        if constexpr (requires { p.id.has_value(); }) {
          if (p.id) return deny_flag(holder_of(p, &SheetData::pivots), &SP::pivot_tables);
        } else {
          return deny_flag(holder_of(p, &SheetData::pivots), &SP::pivot_tables);
        }
      }
      return refresh_all();
    } else {
      // SlicerSelection: the filtered table's sheet must allow filtering,
      // each connected pivot table's sheet the use of pivot tables. An
      // unknown cache passes; its handler refuses it.
      static_assert(R == Rule::SlicerSelection, "every rule has its check");
      const model_sheet::slicer::SlicerCache* cache = doc.workbook.slicer_cache(p.cache);
      if (!cache) return {};
      if (const auto* t = cache->source.as_table()) {
        const auto hit = doc.workbook.table(t->table);
        return hit ? deny_flag(hit->sheet, &SP::auto_filter) : Gate{};
      }
      for (std::uint32_t id : cache->source.as_pivot()->pivots) {
        const auto hit = doc.workbook.pivot(id);
        if (!hit) continue;
        if (auto g = deny_flag(hit->first, &SP::pivot_tables); !g) return g;
      }
      return {};
    }
  }

  Gate one(const CalcCommand& c) const {
    switch (c.kind()) {
#define CALC_GATE_CASE(wire, type) \
  case Kind::type: return run<rule_of(Kind::type)>(c.get<type>());
      CALC_COMMAND_KINDS(CALC_GATE_CASE)
#undef CALC_GATE_CASE
    }
    return {};
  }
};

bool anything_protected(const CalcDocument& doc) {
  const std::optional<WorkbookProtection>& wp = doc.workbook.protection;
  if (wp && wp->lock_structure) return true;
  for (SheetId s : doc.workbook.engine.sheet_order())
    if (doc.workbook.active_protection(s)) return true;
  return false;
}

}  // namespace

std::expected<void, CalcError> deny_locked(const CalcDocument& doc, SheetId sheet, std::uint32_t r0, std::uint32_t c0,
                                           std::uint32_t r1, std::uint32_t c1) {
  if (!sheet_exists(doc, sheet) || !doc.workbook.active_protection(sheet)) return {};
  r1 = std::max(r0, r1);
  c1 = std::max(c0, c1);
  // Lines past the grid hold no cells; the handler refuses such a range.
  if (r0 > LAST_ROW || c0 > LAST_COL) return {};
  const RangeRef range(sheet, r0, c0, std::min(r1, LAST_ROW), std::min(c1, LAST_COL));
  if (doc.workbook.range_has_locked(range)) return std::unexpected(sheet_protected());
  return {};
}

std::expected<void, CalcError> deny_writes(const CalcDocument& doc, SheetId sheet, std::span<const Rect> cells) {
  if (!sheet_exists(doc, sheet) || !doc.workbook.active_protection(sheet)) return {};
  for (const Rect& r : cells)
    if (auto g = deny_locked(doc, sheet, r.r0, r.c0, r.r1, r.c1); !g) return g;
  return {};
}

std::expected<void, CalcError> check_protection(const CalcDocument& doc, const CalcCommand& command) {
  if (!anything_protected(doc)) return {};
  const std::optional<WorkbookProtection>& wp = doc.workbook.protection;
  const Checker checker{doc, wp && wp->lock_structure};
  // Compounds to any depth, in order, with a list of their own so that deep
  // nesting takes no stack.
  std::vector<const CalcCommand*> pending{&command};
  while (!pending.empty()) {
    const CalcCommand* c = pending.back();
    pending.pop_back();
    if (const Compound* compound = c->get_if<Compound>()) {
      for (auto it = compound->commands.rbegin(); it != compound->commands.rend(); ++it) pending.push_back(&*it);
      continue;
    }
    if (auto g = checker.one(*c); !g) return g;
  }
  return {};
}

}  // namespace calc_core::handlers
