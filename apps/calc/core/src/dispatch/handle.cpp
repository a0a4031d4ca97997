// The frame of every request: one case per kind, one call on the host or its
// document, the result wrapped in the kind's reply or the failure converted.
#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <utility>

#include "calc_core/dispatch/dispatch.h"
#include "calc_core/document/text_files.h"
#include "codec/base64.h"
#include "document/handlers/paste_family.h"
#include "document/inverse.h"
#include "model_sheet/numfmt/numfmt.h"
#include "model_sheet/snapshot/snapshot.h"
#include "rule_queries.h"
#include "steps.h"

namespace calc_core::dispatch {

namespace {

using Outcome = std::expected<Response, DispatchError>;

std::unexpected<DispatchError> fail(const CalcError& error) { return std::unexpected(DispatchError::from(error)); }

std::unexpected<DispatchError> fail_model(model_sheet::Error::Kind kind, std::uint32_t id) {
  return fail(CalcError(model_sheet::Error::with_id(kind, id)));
}

// An undo or redo: the host's envelope, or the current state when the stack
// was empty. A failed step ended its history (`depth` steps, the failed one
// among them, are gone), and the error says so.
Outcome step_reply(std::expected<std::optional<Envelope>, CalcError> done, const CalcHost& host, bool undo,
                   std::size_t depth) {
  if (!done) return std::unexpected(history_ended(DispatchError::from(done.error()), undo, depth));
  return reply::Patch{envelope_or_current(std::move(*done), host)};
}

// The kinds that only the document makes, as the inverses that undo and
// redo run: they skip the checks that edits pass and install whatever they
// carry, so an "apply" request may not hold one, at its top or inside a
// compound. A feature that adds a restore kind adds its row here.
constexpr CommandKind kInverseOnlyKinds[] = {
    CommandKind::RestoreSheetProtection,
    CommandKind::RestoreWorkbookProtection,
    CommandKind::RestorePictures,
    CommandKind::RestoreTables,
    CommandKind::ShiftTableCells,
    CommandKind::RestoreSlicers,
    CommandKind::RestorePivots,
    CommandKind::RestoreAnnotations,
    CommandKind::RestorePersons,
    CommandKind::RestoreNames,
    CommandKind::RestoreFilterState,
    CommandKind::RestoreCells,
    CommandKind::RestoreStyles,
    CommandKind::RestoreCols,
    CommandKind::RestoreRows,
    CommandKind::RestoreSheet,
    CommandKind::RestoreMerges,
    CommandKind::RestoreCfRules,
    CommandKind::RestoreValidations,
    CommandKind::RestoreCharts,
    // Made only by the header synchronisation; it passes the gate, so a
    // request must not send it to rename a column of a protected sheet.
    CommandKind::RenameTableColumn,
};

bool is_inverse_only(CommandKind kind) {
  return std::ranges::find(kInverseOnlyKinds, kind) != std::ranges::end(kInverseOnlyKinds);
}

// The first inverse-only command of `command` and its compounds, depth
// first in order; none when it holds none. Walked with a list of its own,
// so deep nesting takes no stack.
std::optional<CommandKind> inverse_only_in(const CalcCommand& command) {
  std::vector<const CalcCommand*> pending{&command};
  while (!pending.empty()) {
    const CalcCommand* c = pending.back();
    pending.pop_back();
    if (is_inverse_only(c->kind())) return c->kind();
    if (const std::vector<CalcCommand>* steps = inverse::compound_commands(*c))
      for (auto it = steps->rbegin(); it != steps->rend(); ++it) pending.push_back(&*it);
  }
  return std::nullopt;
}

// The document of a workbook snapshot text: read as one snapshot object
// (only whitespace may follow it), built by the model, no name and no XLSX
// context. The text is released as soon as it is read.
std::expected<CalcDocument, DispatchError> document_from_snapshot(std::string text) {
  auto snap = model_sheet::snapshot::read(text);
  std::string().swap(text);
  if (!snap) return std::unexpected(snapshot_read_error(snap.error()));
  auto workbook = Workbook::from_snapshot(*snap);
  if (!workbook) return std::unexpected(DispatchError::from(CalcError(std::move(workbook.error()))));
  return CalcDocument::from_workbook(std::move(*workbook));
}

// What a text import left out or cut, as load warnings of the "opened"
// reply: a file larger than a sheet opens with what fits.
std::vector<ReaderWarning> import_warnings(const model_sheet::textio::ImportReport& report) {
  std::vector<ReaderWarning> out;
  auto add = [&](std::string code, std::uint64_t count, std::string_view limit, std::string text) {
    out.push_back(ReaderWarning{std::move(code), {{"count", std::to_string(count)}, {"limit", std::string(limit)}},
                                std::move(text), 1});
  };
  if (report.rows_left_out)
    add("text.rowsLeftOut", report.rows_left_out, "1048576",
        fmt::format("{} rows past row 1,048,576 were not imported", report.rows_left_out));
  if (report.cols_left_out)
    add("text.columnsLeftOut", report.cols_left_out, "16384",
        fmt::format("{} columns past column 16,384 were not imported", report.cols_left_out));
  if (report.fields_cut)
    add("text.fieldsCut", report.fields_cut, "32767",
        fmt::format("{} fields longer than 32,767 characters were cut", report.fields_cut));
  return out;
}

// "#RRGGBB" of a 24-bit colour.
std::string colour_text(std::uint32_t rgb) { return fmt::format("#{:06X}", rgb & 0xFFFFFFu); }

struct Handler {
  CalcHost& host;

  const CalcDocument& doc() const { return host.document(); }

  // ---- edits and document state -------------------------------------------------
  Outcome operator()(request::Apply&& r) {
    if (auto kind = inverse_only_in(r.command)) return std::unexpected(inverse_only(*kind));
    auto applied = host.apply(std::move(r.command));
    if (!applied) return fail(applied.error());
    return reply::Patch{envelope_or_current(std::move(*applied), host)};
  }
  Outcome operator()(request::Undo&&) {
    const std::size_t depth = host.undo_depth();
    return step_reply(host.undo(), host, true, depth);
  }
  Outcome operator()(request::Redo&&) {
    const std::size_t depth = host.redo_depth();
    return step_reply(host.redo(), host, false, depth);
  }
  Outcome operator()(request::Snapshot&& r) {
    // The reply is written before the document can change, so its cells
    // go straight from the sheet into the reply.
    auto snap = doc().snapshot_to_write(r.sheet, r.r0, r.c0, r.r1, r.c1);
    if (!snap) return fail(snap.error());
    return reply::Snapshot{std::move(*snap)};
  }
  Outcome operator()(request::Info&&) { return info_reply(host); }
  Outcome operator()(request::DocumentState&&) { return document_state_reply(host); }
  Outcome operator()(request::MarkSaved&& r) {
    if (r.name) host.document().name = std::move(*r.name);
    host.mark_saved();
    return document_state_reply(host);
  }

  // ---- files, snapshots and recovery ------------------------------------------------
  Outcome operator()(request::NewDocument&&) {
    host.replace(CalcDocument::from_workbook(Workbook{}));
    return info_reply(host);
  }
  Outcome operator()(request::LoadSnapshotJson&& r) {
    auto loaded = document_from_snapshot(std::move(r.json_text));
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    host.replace(std::move(*loaded));
    return info_reply(host);
  }
  // A recovery copy starts dirty: no depth gives a saved state.
  Outcome operator()(request::RestoreRecovery&& r) {
    auto loaded = document_from_snapshot(std::move(r.json_text));
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    loaded->name = std::move(r.name);
    host.replace(std::move(*loaded));
    host.clear_saved();
    return info_reply(host);
  }
  Outcome operator()(request::SaveSnapshotJson&&) { return reply::SnapshotJson{snapshot_text()}; }
  Outcome operator()(request::RecoverySnapshot&&) {
    return reply::RecoverySnapshot{snapshot_text(), host.revision(), host.dirty(), doc().name};
  }
  Outcome operator()(request::OpenXlsx&& r) {
    auto bytes = codec::base64::decode(r.bytes_base64);
    std::string().swap(r.bytes_base64);
    if (!bytes) return std::unexpected(base64_error(bytes.error().message()));
    auto opened = CalcDocument::open_xlsx_coded(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), r.name);
    std::vector<std::uint8_t>().swap(*bytes);
    if (!opened) return fail(opened.error());
    host.replace(std::move(opened->document));
    return reply::Opened{info_with_revision(host), reader_warnings(std::move(opened->warnings)),
                         std::make_unique<Envelope>(host.current())};
  }
  // What an earlier step stored stays when a later one fails: the active
  // sheet when the scroll or the write fails, the scroll when the write does.
  Outcome operator()(request::SaveXlsx&& r) {
    CalcDocument& document = host.document();
    if (r.active_sheet) document.workbook.active = SheetId{*r.active_sheet};
    if (r.scroll) {
      if (auto stored = document.set_scroll(*r.scroll); !stored) return fail(stored.error());
    }
    auto bytes = document.save_xlsx();
    if (!bytes) return fail(bytes.error());
    reply::Saved out{codec::base64::encode(std::string_view(*bytes)), document.suggested_name()};
    return out;
  }

  Outcome operator()(request::DecodeText&& r) {
    auto bytes = codec::base64::decode(r.bytes_base64);
    std::string().swap(r.bytes_base64);
    if (!bytes) return std::unexpected(base64_error(bytes.error().message()));
    return reply::Decoded{datatools::decode_text(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), r.encoding)};
  }
  // Only the records kept are split, so the wizard's every change costs the
  // same whatever the size of the text.
  Outcome operator()(request::SplitPreview&& r) {
    return reply::Preview{model_sheet::textio::split_preview(r.text, r.options, r.max)};
  }
  Outcome operator()(request::OpenText&& r) {
    auto opened = CalcDocument::open_text(r.text, r.name, r.options);
    std::string().swap(r.text);
    if (!opened) return fail(opened.error());
    std::vector<ReaderWarning> warnings = import_warnings(opened->report);
    host.replace(std::move(opened->document));
    return reply::Opened{info_with_revision(host), std::move(warnings), std::make_unique<Envelope>(host.current())};
  }
  Outcome operator()(request::SaveCsv&& r) {
    auto csv = doc().save_csv(r.sheet, r.options);
    if (!csv) return fail(csv.error());
    const std::string stem = doc().name ? name_stem(*doc().name) : std::string(untitled_name());
    return reply::Saved{codec::base64::encode(std::string_view(*csv)), stem + ".csv"};
  }

  // ---- cell and range queries ---------------------------------------------------------
  Outcome operator()(request::FindCells&& r) {
    auto found = doc().find_cells(r.sheet, r.query, r.match_case, r.whole_cell);
    if (!found) return fail(found.error());
    return reply::Found{std::move(*found)};
  }
  Outcome operator()(request::FormatPreview&& r) {
    model_sheet::CellText shown = model_sheet::numfmt::format_cell(engine_formula::Value::number(r.value), r.code);
    reply::Formatted out{std::move(shown.text), std::nullopt};
    if (shown.color) out.color = colour_text(*shown.color);
    return out;
  }
  Outcome operator()(request::UsedRange&& r) {
    auto used = doc().used_range(r.sheet);
    if (!used) return fail(used.error());
    reply::UsedRange out;
    if (*used) out.last = std::array<std::uint32_t, 2>{(*used)->last_row, (*used)->last_col};
    return out;
  }
  Outcome operator()(request::FilterValues&& r) {
    auto values = doc().filter_values(r.sheet, r.col);
    if (!values) return fail(values.error());
    return reply::FilterValues{std::move(*values)};
  }
  // The first table of that id, sheets in tab order, decides the sheet.
  Outcome operator()(request::TableFilterValues&& r) {
    std::optional<model_sheet::TableHit> hit = doc().workbook.table(r.id);
    if (!hit) return fail_model(model_sheet::Error::Kind::UnknownTable, r.id);
    auto values = doc().workbook.table_filter_values(hit->sheet, r.id, r.col);
    if (!values) return fail(CalcError(std::move(values.error())));
    return reply::FilterValues{std::move(*values)};
  }

  // The range is checked first; the line itself is not compared with it.
  Outcome operator()(request::LineColors&& r) {
    auto range = doc().range(r.sheet, r.r0, r.c0, r.r1, r.c1);
    if (!range) return fail(range.error());
    return reply::LineColors{doc().workbook.line_colors(*range, r.line, r.columns)};
  }

  Outcome operator()(request::FillPreview&& r) {
    auto text = handlers::detail::fill_preview(doc(), r.sheet, r.src, r.dst, r.mode);
    if (!text) return fail(text.error());
    return reply::FillPreview{std::move(*text)};
  }

  // ---- names and formula tools --------------------------------------------------------
  Outcome operator()(request::Names&& r) {
    auto rows = doc().name_rows(r.sheet);
    if (!rows) return fail(rows.error());
    return reply::Names{std::move(*rows)};
  }
  Outcome operator()(request::NameAt&& r) {
    auto name = doc().name_at(r.sheet, r.rect);
    if (!name) return fail(name.error());
    return reply::NameAt{std::move(*name)};
  }

  Outcome operator()(request::Precedents&& r) {
    auto refs = doc().precedents(r.sheet, r.row, r.col);
    if (!refs) return fail(refs.error());
    return reply::Trace{std::move(*refs)};
  }
  Outcome operator()(request::Dependents&& r) {
    auto refs = doc().dependents(r.sheet, r.row, r.col);
    if (!refs) return fail(refs.error());
    return reply::Trace{std::move(*refs)};
  }
  // Without rules, every check but the empty-reference one.
  Outcome operator()(request::ErrorChecks&& r) {
    using audit::ErrorRule;
    static constexpr ErrorRule kDefault[] = {ErrorRule::ErrorValue, ErrorRule::InconsistentFormula,
                                             ErrorRule::NumberAsText, ErrorRule::UnlockedFormula};
    auto issues = r.rules ? doc().error_checks(r.sheet, *r.rules) : doc().error_checks(r.sheet, kDefault);
    if (!issues) return fail(issues.error());
    return reply::ErrorChecks{std::move(*issues)};
  }

  Outcome operator()(request::EvaluateFormula&& r) {
    auto evaluation = doc().evaluate_steps(r.sheet, r.row, r.col);
    if (!evaluation) return fail(evaluation.error());
    return reply::EvaluationReply{std::move(*evaluation)};
  }

  Outcome operator()(request::WatchCells&& r) { return reply::Watch{doc().watch_cells(r.cells)}; }

  // Without types every type counts; without allLevels only direct links.
  Outcome operator()(request::GoToSpecial&& r) {
    auto areas = doc().go_to_special(r.sheet, r.range, r.row, r.col, r.kind, r.types.value_or(go_to::GoToTypes{}),
                                     r.all_levels.value_or(false));
    if (!areas) return fail(areas.error());
    return reply::Areas{std::move(*areas)};
  }

  // A query: the trials leave the document as it was, with no undo step.
  Outcome operator()(request::GoalSeek&& r) {
    auto found = host.document().goal_seek(r.sheet, r.set_row, r.set_col, r.to_value, r.changing_row, r.changing_col);
    if (!found) return fail(found.error());
    return reply::GoalSeek{*found};
  }

  // ---- annotations --------------------------------------------------------------------
  Outcome operator()(request::CellAnnotations&& r) {
    auto found = doc().cell_annotations(r.sheet, r.r0, r.c0, r.r1, r.c1);
    if (!found) return fail(found.error());
    return reply::Annotations{std::move(*found)};
  }
  Outcome operator()(request::AllComments&& r) {
    auto sheets = doc().all_comments(r.sheet);
    if (!sheets) return fail(sheets.error());
    return reply::Comments{std::move(*sheets)};
  }

  // ---- rules: each in its own unit ---------------------------------------------------
  Outcome operator()(request::ValidateInput&& r) { return rule_queries::validate_input(doc(), r); }
  Outcome operator()(request::ListValues&& r) { return rule_queries::list_values(doc(), r); }
  Outcome operator()(request::InvalidCells&& r) { return rule_queries::invalid_cells(doc(), r); }
  Outcome operator()(request::SheetRules&& r) { return rule_queries::sheet_rules(doc(), r); }

  // ---- objects the workbook cannot hold yet -------------------------------------------
  // The sheet test comes first, then the answer for a sheet without such
  // objects.
  Outcome operator()(request::SheetCharts&& r) { return after_sheet(r.sheet, reply::Charts{}); }
  Outcome operator()(request::SheetSparklines&& r) { return after_sheet(r.sheet, reply::Sparklines{}); }
  Outcome operator()(request::SheetPictures&& r) { return after_sheet(r.sheet, reply::Pictures{}); }
  Outcome operator()(request::ChartData&& r) {
    if (auto s = doc().sheet(r.sheet); !s) return fail(s.error());
    return fail_model(model_sheet::Error::Kind::UnknownChart, r.id);
  }
  Outcome operator()(request::PivotInfo&& r) { return fail_model(model_sheet::Error::Kind::UnknownPivot, r.id); }
  Outcome operator()(request::PivotItems&& r) { return fail_model(model_sheet::Error::Kind::UnknownPivot, r.id); }
  Outcome operator()(request::PivotAt&& r) { return after_sheet(r.sheet, reply::PivotAt{}); }

  // Every other kind: its back end is not built yet.
  template <class K>
  Outcome operator()(K&&) {
    constexpr auto kind = static_cast<RequestKind>(index_of<std::remove_cvref_t<K>>());
    return std::unexpected(not_available(kind));
  }

 private:
  // The compact snapshot text of the whole workbook, written once.
  std::string snapshot_text() const { return model_sheet::snapshot::write(doc().workbook.to_snapshot()); }

  Outcome after_sheet(SheetId sheet, Response answer) {
    if (auto s = doc().sheet(sheet); !s) return fail(s.error());
    return answer;
  }

  template <class K, std::size_t I = 0>
  static constexpr std::size_t index_of() {
    if constexpr (std::is_same_v<K, std::variant_alternative_t<I, RequestVariant>>)
      return I;
    else
      return index_of<K, I + 1>();
  }
};

}  // namespace

std::optional<Standing> pending_answer(RequestKind kind) noexcept {
  for (const PendingKind& row : kPendingKinds)
    if (row.kind == kind) return row.answer;
  return std::nullopt;
}

std::expected<Response, DispatchError> handle(CalcHost& host, Request request) {
  return std::visit(Handler{host}, std::move(static_cast<RequestVariant&>(request)));
}

}  // namespace calc_core::dispatch
