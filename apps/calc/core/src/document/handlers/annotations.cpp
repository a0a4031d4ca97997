// Note, comment, comment-author and hyperlink commands, with their restores.
// Every kind but the two hyperlink commands answers an empty compound and an
// empty patch: the road's annotation stage compares the lists before and
// after and makes the undo entry, the sheet's lists and the refreshed cells.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "calc_core/command/annotations.h"
#include "calc_core/command/cells.h"
#include "calc_core/command/pending/object_restores.h"
#include "calc_core/command/restore.h"
#include "document/handlers.h"
#include "document/handlers/annotations.h"
#include "document/inverse.h"
#include "engine_formula/value/text.h"
#include "model_sheet/annotations/comment_ids.h"
#include "model_sheet/snapshot/snapshot.h"

namespace calc_core::handlers {
namespace {

namespace ann = model_sheet::annotations;
using model_sheet::Person;
using model_sheet::Thread;

// The most cells one removeHyperlink restyles.
constexpr std::size_t kMaxRestyled = 100'000;

// Answered after a successful store as well as for a no-op, so the result does not tell the caller
// whether anything was written.
Result unchanged() { return Applied{inverse::compound({}), CalcPatch{}}; }

CalcError bad(std::string text) {
  return CalcError(model_sheet::Error::with_detail(model_sheet::Error::Kind::InvalidAnnotation, std::move(text)));
}

// Carries a model error over into a handler result, whatever value type the refused call had. Call
// it only with a result that holds an error.
template <class T>
Result failed(std::expected<T, model_sheet::Error> r) {
  return std::unexpected(CalcError(std::move(r.error())));
}

bool off_grid(std::uint32_t row, std::uint32_t col) {
  return row > engine_formula::LAST_ROW || col > engine_formula::LAST_COL;
}

// Both corners belong to the range, and r0 <= r1 and c0 <= c1 are assumed.
bool inside(const RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return row >= r.r0 && row <= r.r1 && col >= r.c0 && col <= r.c1;
}

// True when the two rectangles share at least one cell. Ends are inclusive: a link on rows 2 to 4
// meets a range on rows 4 to 6 in row 4.
bool overlaps(const ann::Hyperlink& h, const RangeRef& r) {
  return h.r0 <= r.r1 && h.r1 >= r.r0 && h.c0 <= r.c1 && h.c1 >= r.c0;
}

// ---- notes ---------------------------------------------------------------------------

Result set_note(CalcDocument& doc, const SetNote& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const ann::Note* old = doc.workbook.note_at(CellCoord{*sheet, cmd.row, cmd.col});
  ann::Note note;
  note.row = cmd.row;
  note.col = cmd.col;
  note.text = cmd.text;
  // Fields the command leaves out keep the old note's value; a new note starts with an empty
  // author, hidden and without bounds. The text is always replaced.
  note.author = cmd.author ? *cmd.author : old ? old->author : std::string();
  note.visible = cmd.visible ? *cmd.visible : old ? old->visible : false;
  note.bounds = cmd.bounds ? cmd.bounds : old ? old->bounds : std::nullopt;
  if (old && *old == note) return unchanged();
  if (auto stored = doc.workbook.set_note(*sheet, std::move(note)); !stored) return failed(std::move(stored));
  return unchanged();
}

Result delete_note(CalcDocument& doc, const DeleteNote& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  std::span<const ann::Note> notes = doc.workbook.notes(range->sheet);
  std::vector<ann::Note> kept;
  kept.reserve(notes.size());
  for (const ann::Note& n : notes)
    if (!inside(*range, n.row, n.col)) kept.push_back(n);
  // Equal sizes mean that no note lay in the range, so the list is not written again.
  if (kept.size() == notes.size()) return unchanged();
  if (auto stored = doc.workbook.set_notes(range->sheet, std::move(kept)); !stored) return failed(std::move(stored));
  return unchanged();
}

Result show_hide_note(CalcDocument& doc, const ShowHideNote& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  const ann::Note* old = doc.workbook.note_at(CellCoord{*sheet, cmd.row, cmd.col});
  if (!old) return std::unexpected(bad("the cell has no note"));
  // Without an explicit value the command toggles: a hidden note is shown and a shown one is
  // hidden.
  const bool visible = cmd.visible.value_or(!old->visible);
  if (visible == old->visible) return unchanged();
  ann::Note note = *old;
  note.visible = visible;
  if (auto stored = doc.workbook.set_note(*sheet, std::move(note)); !stored) return failed(std::move(stored));
  return unchanged();
}

// ---- threads -------------------------------------------------------------------------

Result convert_notes(CalcDocument& doc, const ConvertNotesToComments& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  model_sheet::Workbook& wb = doc.workbook;
  // A copy, so that the loop does not depend on the workbook's own list while it stores threads.
  const std::vector<ann::Note> notes(wb.notes(*sheet).begin(), wb.notes(*sheet).end());
  if (notes.empty()) return unchanged();
  // One working set of ids for the whole run, each new id added as it is
  // made, so the run stays linear in the notes.
  ann::CommentIds used(wb);
  std::vector<ann::Note> stayed;
  for (const ann::Note& note : notes) {
    // A cell that already has a thread keeps both it and its note; the thread is not overwritten.
    if (wb.thread_at(CellCoord{*sheet, note.row, note.col})) {
      stayed.push_back(note);
      continue;
    }
    Thread t;
    t.row = note.row;
    t.col = note.col;
    // A note without an author is credited to the author given by the command. Otherwise a person
    // is made from the note's author name, with empty initials.
    t.author = note.author.empty() ? cmd.author : Person::make(note.author, "");
    t.id = used.fresh(fmt::format("{}:{}:{}:{}", cmd.sheet, note.row, note.col, cmd.date));
    t.date = cmd.date;
    t.text = ann::note_body(note);
    if (auto stored = wb.set_thread(*sheet, std::move(t)); !stored) return failed(std::move(stored));
  }
  // Storing only the notes that stayed removes the converted ones. This comes last, so a refused
  // thread returns with the note list still whole.
  if (auto stored = wb.set_notes(*sheet, std::move(stayed)); !stored) return failed(std::move(stored));
  return unchanged();
}

}  // namespace

// `used` belongs to the caller and is filled by the first addition that passes the checks. Handing
// the same one to further calls reuses the id set instead of building it from the workbook for
// each comment.
Result add_comment(CalcDocument& doc, const AddComment& cmd, std::optional<ann::CommentIds>& used) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  // Checked before the coordinates are used to look up a thread.
  if (off_grid(cmd.row, cmd.col)) return std::unexpected(bad("cell outside the sheet"));
  if (doc.workbook.thread_at(CellCoord{*sheet, cmd.row, cmd.col}))
    return std::unexpected(bad("the cell already has a comment"));
  if (!used) used.emplace(doc.workbook);
  Thread t;
  t.id = used->fresh(fmt::format("{}:{}:{}:{}:{}", cmd.sheet, cmd.row, cmd.col, cmd.date, cmd.text));
  t.row = cmd.row;
  t.col = cmd.col;
  t.author = cmd.author;
  t.date = cmd.date;
  t.text = cmd.text;
  t.mentions = doc.mentions_in(cmd.text, {});
  if (auto stored = doc.workbook.set_thread(*sheet, std::move(t)); !stored) return failed(std::move(stored));
  return unchanged();
}

namespace {

// The cell's thread, copied for changing, or "the cell has no comment".
std::expected<Thread, CalcError> thread_of(const CalcDocument& doc, SheetId sheet, std::uint32_t row,
                                           std::uint32_t col) {
  const Thread* t = doc.workbook.thread_at(CellCoord{sheet, row, col});
  if (!t) return std::unexpected(bad("the cell has no comment"));
  // Changes to this copy reach the workbook only through store_thread, so a command refused
  // halfway leaves the stored thread as it was.
  return *t;
}

// The common last step of the commands that change one thread. An equal thread is not written, so
// resolving a resolved thread does nothing. The thread is stored at its own row and col, which
// callers must leave alone.
Result store_thread(CalcDocument& doc, SheetId sheet, Thread t) {
  if (const Thread* old = doc.workbook.thread_at(CellCoord{sheet, t.row, t.col}); old && *old == t)
    return unchanged();
  if (auto stored = doc.workbook.set_thread(sheet, std::move(t)); !stored) return failed(std::move(stored));
  return unchanged();
}

Result reply_comment(CalcDocument& doc, const ReplyComment& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto t = thread_of(doc, *sheet, cmd.row, cmd.col);
  if (!t) return std::unexpected(std::move(t.error()));
  ann::Reply reply;
  // The reply count is part of the seed, so the same text sent twice with the same date to a new
  // thread gives two different seeds, one with 0 and one with 1.
  reply.id = doc.workbook.fresh_comment_id(fmt::format("{}:{}:{}:{}", t->id, t->replies.size(), cmd.date, cmd.text));
  reply.author = cmd.author;
  reply.date = cmd.date;
  reply.text = cmd.text;
  reply.mentions = doc.mentions_in(cmd.text, {});
  t->replies.push_back(std::move(reply));
  return store_thread(doc, *sheet, std::move(*t));
}

Result edit_comment(CalcDocument& doc, const EditComment& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto t = thread_of(doc, *sheet, cmd.row, cmd.col);
  if (!t) return std::unexpected(std::move(t.error()));
  // The id may name the thread's opening comment or one of its replies; both are edited by the
  // same command.
  if (cmd.id == t->id) {
    // The earlier mentions are passed in with the new text, so they have to be read before the
    // result replaces them.
    t->mentions = doc.mentions_in(cmd.text, t->mentions);
    t->text = cmd.text;
  } else {
    auto reply = std::ranges::find(t->replies, cmd.id, &ann::Reply::id);
    if (reply == t->replies.end()) return std::unexpected(bad("unknown comment id"));
    reply->mentions = doc.mentions_in(cmd.text, reply->mentions);
    reply->text = cmd.text;
  }
  return store_thread(doc, *sheet, std::move(*t));
}

Result delete_reply(CalcDocument& doc, const DeleteReply& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto t = thread_of(doc, *sheet, cmd.row, cmd.col);
  if (!t) return std::unexpected(std::move(t.error()));
  // Only replies are searched, so the id of the thread itself is refused as unknown; removing the
  // opening comment takes delete_thread.
  if (std::erase_if(t->replies, [&](const ann::Reply& r) { return r.id == cmd.id; }) == 0)
    return std::unexpected(bad("unknown reply id"));
  return store_thread(doc, *sheet, std::move(*t));
}

// Removes whole threads, replies included, for the cells in the range. A range without threads is
// a successful no-op, unlike the single-cell commands, which refuse a cell without a comment.
Result delete_thread(CalcDocument& doc, const DeleteThread& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  std::span<const Thread> threads = doc.workbook.threads(range->sheet);
  std::vector<Thread> kept;
  kept.reserve(threads.size());
  for (const Thread& t : threads)
    if (!inside(*range, t.row, t.col)) kept.push_back(t);
  if (kept.size() == threads.size()) return unchanged();
  if (auto stored = doc.workbook.set_threads(range->sheet, std::move(kept)); !stored)
    return failed(std::move(stored));
  return unchanged();
}

Result resolve_thread(CalcDocument& doc, const ResolveThread& cmd) {
  auto sheet = doc.sheet(SheetId{cmd.sheet});
  if (!sheet) return std::unexpected(std::move(sheet.error()));
  auto t = thread_of(doc, *sheet, cmd.row, cmd.col);
  if (!t) return std::unexpected(std::move(t.error()));
  // Set to the given state, not toggled, so repeating the command is harmless.
  t->resolved = cmd.resolved;
  return store_thread(doc, *sheet, std::move(*t));
}

Result set_user(CalcDocument& doc, const SetUser& cmd) {
  const std::string_view name = engine_formula::value::trim_unicode(cmd.name);
  // A name that is blank after trimming is ignored without an error, while blank initials are
  // accepted.
  if (name.empty()) return unchanged();
  const std::string_view initials = engine_formula::value::trim_unicode(cmd.initials);
  (void)doc.workbook.upsert_person(Person::make(std::string(name), std::string(initials)));
  return unchanged();
}

// ---- hyperlinks ----------------------------------------------------------------------

// Theme hyperlink colour and a single underline; nothing else set.
model_sheet::CellStyle link_look() {
  model_sheet::CellStyle look;
  look.font.color = core_model::Color::theme(core_model::ThemeColorSlot::Hyperlink, 0.0);
  look.font.underline = core_model::Underline::Single;
  return look;
}

// Works in three steps: the display text, the link, then the link's look. Text and look go through
// apply_cmd as ordinary commands, and their patches and inverses are gathered into one answer.
Result set_hyperlink(CalcDocument& doc, const SetHyperlink& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  Applied out;
  std::vector<CalcCommand> inverses;
  if (cmd.text) {
    // The cell's content is compared in its typed form, so a text that is already there causes no
    // write and no inverse.
    const std::string now =
        model_sheet::snapshot::content_to_input(doc.workbook.content(CellCoord{range->sheet, cmd.r0, cmd.c0}));
    if (now != *cmd.text) {
      // A display text beginning with "=" stays text, never a formula.
      std::string input = cmd.text->starts_with('=') ? "'" + *cmd.text : *cmd.text;
      // Only the top-left cell receives the text, even when the link covers a larger rectangle. A
      // refusal here returns before the link is stored.
      auto written = apply_cmd(doc, CalcCommand{SetInput{cmd.sheet, cmd.r0, cmd.c0, std::move(input)}});
      if (!written) return written;
      out.patch.merge(std::move(written->patch));
      if (written->inverse) inverses.push_back(std::move(*written->inverse));
    }
  }
  ann::Hyperlink link{cmd.r0, cmd.c0, cmd.r1, cmd.c1, cmd.target, cmd.text, cmd.tooltip};
  if (auto stored = doc.workbook.set_hyperlink(range->sheet, std::move(link)); !stored)
    return failed(std::move(stored));
  auto styled = apply_cmd(doc, CalcCommand{ApplyStyle{cmd.sheet, cmd.r0, cmd.c0, cmd.r1, cmd.c1, link_look()}});
  if (!styled) return styled;
  out.patch.merge(std::move(styled->patch));
  if (styled->inverse) inverses.push_back(std::move(*styled->inverse));
  // Collected in the order of the edits, so they are turned round: the look is undone before the
  // text.
  std::ranges::reverse(inverses);
  out.inverse = inverse::compound(std::move(inverses));
  return out;
}

// Matches the two theme slots, not the colour seen on screen: a fixed colour that looks the same
// is not a link colour, and neither is an unset one.
bool is_link_colour(const std::optional<core_model::Color>& c) {
  if (!c) return false;
  const core_model::Color::Theme* theme = c->as_theme();
  return theme && (theme->slot == core_model::ThemeColorSlot::Hyperlink ||
                   theme->slot == core_model::ThemeColorSlot::FollowedHyperlink);
}

Result remove_hyperlink(CalcDocument& doc, const RemoveHyperlink& cmd) {
  auto range = doc.range(SheetId{cmd.sheet}, cmd.r0, cmd.c0, cmd.r1, cmd.c1);
  if (!range) return std::unexpected(std::move(range.error()));
  model_sheet::Workbook& wb = doc.workbook;
  // The cells to restyle, before the links go: the overlap of each link
  // with the rectangle, row by row, up to the limit.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
  for (const ann::Hyperlink& h : wb.hyperlinks(range->sheet)) {
    // The limit bounds the restyling only. Links beyond it are still removed below, but their
    // cells keep the link look.
    if (cells.size() >= kMaxRestyled) break;
    if (!overlaps(h, *range)) continue;
    // The part of the link inside the range: a link on rows 2 to 8 and a range on rows 5 to 10
    // give rows 5 to 8.
    const std::uint32_t r0 = std::max(h.r0, range->r0), r1 = std::min(h.r1, range->r1);
    const std::uint32_t c0 = std::max(h.c0, range->c0), c1 = std::min(h.c1, range->c1);
    for (std::uint32_t r = r0; r <= r1 && cells.size() < kMaxRestyled; ++r)
      for (std::uint32_t c = c0; c <= c1 && cells.size() < kMaxRestyled; ++c) cells.emplace_back(r, c);
  }
  auto removed = wb.remove_hyperlinks(*range);
  if (!removed) return failed(std::move(removed));
  std::vector<RestoredStyle> records;
  // Strips only what makes a cell look like a link and keeps the rest of its style. Colour and
  // underline are judged separately, so a cell with its own font colour keeps it but loses a
  // single underline.
  for (const auto& [row, col] : cells) {
    const StyleId id = wb.style_id(CellCoord{range->sheet, row, col});
    model_sheet::CellStyle style = wb.styles.get(id);
    bool cleared = false;
    if (is_link_colour(style.font.color)) {
      style.font.color.reset();
      cleared = true;
    }
    if (style.font.underline == core_model::Underline::Single) {
      style.font.underline.reset();
      cleared = true;
    }
    if (!cleared) continue;
    // The changed style gets an id of its own in the style table; the cell is not touched yet. An
    // id equal to the old one would change nothing and needs no record.
    const StyleId fresh = wb.intern_style(style);
    if (fresh != id) records.emplace_back(row, col, fresh);
  }
  // Overlapping links list a shared cell more than once. Its records are equal, because no cell
  // style changes during the loop, and sorting brings them together so that unique can drop the
  // extras.
  std::ranges::sort(records);
  records.erase(std::unique(records.begin(), records.end()), records.end());
  if (records.empty()) return unchanged();
  // All cells are restyled by one routed command, whose patch and inverse become the answer of
  // this one.
  return apply_cmd(doc, CalcCommand{RestoreStyles{cmd.sheet, std::move(records)}});
}

// ---- restores ------------------------------------------------------------------------

// The given lists of one sheet back as given. A refused list puts back the
// lists stored before it, so a refusal changes nothing.
Result restore_annotations(CalcDocument& doc, const RestoreAnnotations& cmd) {
  const SheetId id{cmd.sheet};
  // An absent list and an empty one count alike here, but only for a sheet that does not exist.
  auto empty = [](const auto& list) { return !list || list->empty(); };
  // A sheet that does not exist holds none: empty lists there are already
  // in place (the undo of a command that created the sheet deletes it
  // before this restore runs).
  if (!doc.workbook.engine.sheet_name(id)) {
    if (empty(cmd.notes) && empty(cmd.threads) && empty(cmd.hyperlinks)) return unchanged();
    return std::unexpected(CalcError::unknown_sheet(id));
  }
  model_sheet::Workbook& wb = doc.workbook;
  // The lists before, shared: putting one back costs no copy.
  const model_sheet::SharedList<ann::Note> notes = wb.sheet_data(id).notes;
  const model_sheet::SharedList<Thread> threads = wb.sheet_data(id).threads;
  // An absent list leaves the stored one alone, while an empty list clears it.
  if (cmd.notes)
    if (auto ok = wb.set_notes(id, *cmd.notes); !ok) return failed(std::move(ok));
  if (cmd.threads) {
    if (auto ok = wb.set_threads(id, *cmd.threads); !ok) {
      // Only a list this command has already replaced needs putting back.
      if (cmd.notes) (void)wb.set_notes(id, notes);
      return failed(std::move(ok));
    }
  }
  // As the last step it needs no saved copy of the old hyperlinks: nothing after it can be
  // refused. A refusal here puts back the notes and threads written above.
  if (cmd.hyperlinks) {
    if (auto ok = wb.set_hyperlinks(id, *cmd.hyperlinks); !ok) {
      if (cmd.notes) (void)wb.set_notes(id, notes);
      if (cmd.threads) (void)wb.set_threads(id, threads);
      return failed(std::move(ok));
    }
  }
  return unchanged();
}

Result restore_persons(CalcDocument& doc, const RestorePersons& cmd) {
  // Replaces the whole list of persons instead of merging, and skips the write when both lists are
  // equal.
  if (doc.workbook.persons != cmd.persons) doc.workbook.set_persons(cmd.persons);
  return unchanged();
}

}  // namespace

Result annotations_cmd(CalcDocument& doc, const CalcCommand& command) {
  const CalcCommand& c = command;
  switch (command.kind()) {
    case CommandKind::SetNote: return set_note(doc, c.get<SetNote>());
    case CommandKind::DeleteNote: return delete_note(doc, c.get<DeleteNote>());
    case CommandKind::ShowHideNote: return show_hide_note(doc, c.get<ShowHideNote>());
    case CommandKind::ConvertNotesToComments: return convert_notes(doc, c.get<ConvertNotesToComments>());
    case CommandKind::AddComment: {
      // A single command starts with an empty id set, which add_comment fills when it needs one.
      std::optional<ann::CommentIds> used;
      return add_comment(doc, c.get<AddComment>(), used);
    }
    case CommandKind::ReplyComment: return reply_comment(doc, c.get<ReplyComment>());
    case CommandKind::EditComment: return edit_comment(doc, c.get<EditComment>());
    case CommandKind::DeleteReply: return delete_reply(doc, c.get<DeleteReply>());
    case CommandKind::DeleteThread: return delete_thread(doc, c.get<DeleteThread>());
    case CommandKind::ResolveThread: return resolve_thread(doc, c.get<ResolveThread>());
    case CommandKind::SetUser: return set_user(doc, c.get<SetUser>());
    case CommandKind::SetHyperlink: return set_hyperlink(doc, c.get<SetHyperlink>());
    case CommandKind::RemoveHyperlink: return remove_hyperlink(doc, c.get<RemoveHyperlink>());
    case CommandKind::RestoreAnnotations: return restore_annotations(doc, c.get<RestoreAnnotations>());
    case CommandKind::RestorePersons: return restore_persons(doc, c.get<RestorePersons>());
    default: break;
  }
  // The router hands this family nothing else.
  return std::unexpected(CalcError::not_available(std::string(command.name())));
}

}  // namespace calc_core::handlers
