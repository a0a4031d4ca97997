// Notes, threaded comments and persons in XLSX files: the legacy comments
// part with the VML drawing that places and shows each note, the threaded-
// comments part of a sheet and the workbook's persons part, read into the
// workbook's annotation store and written from it; and the pixel geometry
// that turns a note's box into a cell anchor and back.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt_ooxml/package.h"
#include "fmt_ooxml/xml.h"
#include "fmt_xlsx/error.h"
#include "fmt_xlsx/warn.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/thread.h"
#include "model_sheet/workbook/workbook.h"

namespace fmt_xlsx::comments {

// ---- geometry --------------------------------------------------------------------------

// left column, left offset, top row, top offset, right column, right offset,
// bottom row, bottom offset; offsets in pixels from the line's edge.
using Anchor = std::array<std::uint32_t, 8>;

// One sheet's column widths and row heights in pixels, with the left edge
// of any column and the top edge of any row found by binary search over the
// lines that have an entry (the others count with the default size).
class Grid {
 public:
  Grid(const model_sheet::Workbook& wb, engine_formula::SheetId sheet);

  // X(c) and Y(r): the pixel edge of a column or row.
  double col_start(std::uint32_t col) const { return cols_.start(col); }
  double row_start(std::uint32_t row) const { return rows_.start(row); }
  double col_width(std::uint32_t col) const { return cols_.size(col); }
  double row_height(std::uint32_t row) const { return rows_.size(row); }
  // The column (row) a pixel position falls in and its offset from that
  // line's edge; positions below 0 (or not a number) count as 0, beyond the
  // last line as the last line with the rest as offset.
  std::pair<std::uint32_t, std::uint32_t> locate_col(double px) const { return cols_.locate(px); }
  std::pair<std::uint32_t, std::uint32_t> locate_row(double px) const { return rows_.locate(px); }

 private:
  struct Axis {
    double standard = 0;  // the size of a line without entry
    std::uint32_t last = 0;
    std::vector<std::uint32_t> index;  // lines with an entry, ascending
    std::vector<double> sizes;         // their sizes
    std::vector<double> deltas;        // deltas[i]: sum of size - standard over entries before i
    std::vector<double> run_starts;    // the edge of the first line after each entry, line 0 first
    double start(std::uint32_t n) const;
    double size(std::uint32_t n) const;
    std::pair<std::uint32_t, std::uint32_t> locate(double px) const;
  };
  Axis cols_, rows_;
};

// The default box of a note: 11.25 pt right of its cell, 7.5 pt above its
// top, 96 x 55.5 pt.
inline constexpr model_sheet::annotations::NoteBounds kDefaultBox = model_sheet::annotations::kDefaultNoteBounds;

// The anchor of a box placed at a note's cell; the box's top-left corner is
// held inside the sheet.
Anchor anchor_of(const Grid& grid, std::uint32_t row, std::uint32_t col, const model_sheet::annotations::NoteBounds& box);
// The box an anchor gives a note at (row, col): a size of at most one pixel
// reads as 0.75 pt.
model_sheet::annotations::NoteBounds box_of(const Grid& grid, std::uint32_t row, std::uint32_t col,
                                            const Anchor& anchor);

// ---- reading ---------------------------------------------------------------------------

// One note shape of a VML drawing: the cell of its client data, whether it
// is shown, its anchor when it has eight numbers, its size (points) when its
// style gives both.
struct VmlShape {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool visible = false;
  std::optional<Anchor> anchor;
  std::optional<std::pair<double, double>> size;
  friend bool operator==(const VmlShape&, const VmlShape&) = default;
};

// The note shapes of a VML text, in order; never parsed as XML, so any
// bytes give some (maybe empty) list.
std::vector<VmlShape> scan_vml(std::string_view text);

// The threads of a parsed threaded-comments part, with warnings; ids are
// renewed where missing or already used in the workbook (one working set).
std::vector<model_sheet::Thread> read_threads(const fmt_ooxml::xml::El& root,
                                              const std::vector<model_sheet::Person>& persons,
                                              const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                                              std::vector<warn::Note>& warnings);

// The workbook's persons part; empty without one. A part that is not
// well-formed is the load's error.
[[nodiscard]] std::expected<std::vector<model_sheet::Person>, Error> load_persons(const fmt_ooxml::Package& pkg,
                                                                                const fmt_ooxml::PartName& book,
                                                                                std::set<fmt_ooxml::PartName>& consumed);

// A worksheet's threads, notes and their VML boxes into the workbook.
// `legacy_rid`: the sheet's legacyDrawing relationship, which names its VML
// drawing (the first of the type only without one). A comments or threaded-
// comments part that is not well-formed is the load's error.
[[nodiscard]] std::expected<std::vector<warn::Note>, Error> load(const fmt_ooxml::Package& pkg, model_sheet::Workbook& wb,
                                                                 engine_formula::SheetId sheet,
                                                                 const fmt_ooxml::PartName& part,
                                                                 const std::vector<model_sheet::Person>& persons,
                                                                 const std::optional<std::string>& legacy_rid,
                                                                 std::set<fmt_ooxml::PartName>& consumed);

// ---- writing ---------------------------------------------------------------------------

// The workbook's persons followed by every thread and reply author not yet
// among them (by id, or by name for an author without id).
std::vector<model_sheet::Person> persons_of(const model_sheet::Workbook& wb);
bool has_threads(const model_sheet::Workbook& wb);
// The persons part and the workbook's relationship to it.
[[nodiscard]] std::expected<void, Error> write_persons(fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& book_rels,
                                                       const std::vector<model_sheet::Person>& persons);
// The text element of one comment.
void write_runs(fmt_ooxml::xml::XmlOut& out, const std::vector<model_sheet::annotations::NoteRun>& runs);

// The comment parts of the sheets of one save, numbered in order. Shape ids
// come from one running counter in blocks of 1,024, so no two shapes of a
// save share an id however many notes a sheet has.
class CommentParts {
 public:
  // Shape ids are numbered from block `first_block` (1024 ids a block), so
  // that VML drawings kept as read keep theirs.
  explicit CommentParts(std::uint32_t first_block = 1) : next_block_(first_block) {}
  // The comments part, the VML drawing and (with threads) the threaded-
  // comments part of a sheet with at least one note or thread, with their
  // relationships; the VML drawing's relationship id.
  // `kept_shapes`: the drawing's other objects (form controls) as read,
  // written after the notes' shapes.
  [[nodiscard]] std::expected<std::string, Error> write(fmt_ooxml::Package& pkg, fmt_ooxml::Relationships& sheet_rels,
                                                        const model_sheet::Workbook& wb, engine_formula::SheetId sheet,
                                                        const std::vector<model_sheet::Person>& persons,
                                                        std::string_view kept_shapes = {});

 private:
  std::uint32_t parts_ = 0;
  std::uint32_t next_block_ = 1;
};

}  // namespace fmt_xlsx::comments
