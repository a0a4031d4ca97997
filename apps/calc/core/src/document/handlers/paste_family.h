// Pieces the paste and fill handlers share with each other and with the
// request layer: the plain paste and the paste special behind pasteRange,
// the fill planner with its preview, the clip of a block that table edits
// move, and the seams through which rules and annotations travel with a
// paste once their areas hold them.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calc_core/command/command.h"
#include "calc_core/command/paste.h"
#include "calc_core/document/document.h"

namespace calc_core::handlers::detail {

// ---- pasting (handlers/paste.cpp, handlers/paste_special.cpp) -----------------
// The clip laid down as `mode` says, copied or moved; every check comes
// before any change, and the writes go to the document as one batch.
std::expected<Applied, CalcError> plain_paste(CalcDocument& doc, const PasteRange& cmd);
// The paste-special options over the clip (the command's mode, cut and
// annotations play no part).
std::expected<Applied, CalcError> paste_special(CalcDocument& doc, const PasteRange& cmd,
                                                const PasteSpecial& special);

// Whether a paste special of these parts writes no cell content (formats,
// comments, validation, column widths).
bool writes_no_content_part(PasteParts parts);
// A computed value as the content of a write; an empty value clears the cell.
WriteContent value_content(engine_formula::Value v);

// The occupied cells of `rect` as clip cells, row by row: input as typed,
// the own style always given (also 0), offsets from the rectangle's corner.
std::vector<ClipCell> block_clip(const Workbook& workbook, const RangeRef& rect);

// ---- what travels with a paste -------------------------------------------------
// Conditional formats and validations of the source copied tile by tile (or
// moved, for a cut, whatever the two flags say) to the destination; the
// workbook's error when it refuses.
std::expected<void, CalcError> paste_rules(CalcDocument& doc, const RangeRef& source, SheetId sheet,
                                           std::uint32_t r0, std::uint32_t c0, std::uint32_t repeat_rows,
                                           std::uint32_t repeat_cols, bool cut, bool formats, bool validations);
// Notes and hyperlinks copied tile by tile (threads are not copied: a copy
// would need fresh ids), or notes, threads and hyperlinks moved by a cut.
std::expected<void, CalcError> carry_annotations(CalcDocument& doc, const RangeRef& source, SheetId sheet,
                                                 std::uint32_t r0, std::uint32_t c0, std::uint32_t repeat_rows,
                                                 std::uint32_t repeat_cols, bool cut);
// The notes and threads of the source placed on every tile of a paste
// special of comments, `tile_rows` × `tile_cols` apart (turned when
// transposing). Called only after the cell writes have succeeded.
std::expected<void, CalcError> place_comments(CalcDocument& doc, const RangeRef& source, SheetId sheet,
                                              std::uint32_t r0, std::uint32_t c0, std::uint32_t repeat_rows,
                                              std::uint32_t repeat_cols, std::uint64_t tile_rows,
                                              std::uint64_t tile_cols, bool transpose);

// ---- filling (handlers/paste.cpp) -------------------------------------------------
// One planned write of a fill and the source cell it came from.
struct FillWrite {
  Write write;
  CellCoord source;
};
// The writes of a fill from `src` into the adjacent `dst`, lanes ascending,
// positions ascending within a lane. Changes nothing.
std::expected<std::vector<Write>, CalcError> fill_writes(const CalcDocument& doc, SheetId sheet, const Rect& src,
                                                         const Rect& dst, FillMode mode);
// The text the farthest filled cell would show; none for a formula, a copy
// of one, an empty cell or an empty text. Changes nothing, and plans only
// the one cell it shows.
std::expected<std::optional<std::string>, CalcError> fill_preview(const CalcDocument& doc, SheetId sheet,
                                                                  const Rect& src, const Rect& dst, FillMode mode);

}  // namespace calc_core::handlers::detail
