// Cell notes: a box of formatted text fixed to one cell, with its author,
// whether it stays on screen and an optional box of its own; the test every
// stored note passes, and the JSON forms of the note, its runs and its box.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "codec/json/bounded.h"
#include "codec/json/record.h"
#include "core_model/run.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::annotations {

// The farthest a note's box reaches, in points, each member either way: a
// million points (about 350 m) is past any sheet a file can lay out, and a
// box's lengths stay plain decimals in the drawing the file keeps.
inline constexpr double kMaxNoteLength = 1'000'000;

// Position and size of a note's box in points: x from the right edge of the
// note's column, y from the top of its row (negative is above).
struct NoteBounds {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  // Compared as numbers: a NaN equals nothing.
  friend bool operator==(const NoteBounds&, const NoteBounds&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    using B = NoteBounds;
    using Length = Bounded<double, Within<-kMaxNoteLength, kMaxNoteLength>>;
    return members("NoteBounds", required("x", &B::x).with<Length>(), required("y", &B::y).with<Length>(),
                   required("w", &B::w).with<Length>(), required("h", &B::h).with<Length>());
  }();
};

// The box a note without bounds is drawn and saved with.
inline constexpr NoteBounds kDefaultNoteBounds{11.25, -7.5, 96, 55.5};

struct NoteRun {
  std::string text;
  core_model::RunProperties font;
  friend bool operator==(const NoteRun&, const NoteRun&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    return members("NoteRun", required("text", &NoteRun::text),
                   defaulted("font", &NoteRun::font).skip_if([](const core_model::RunProperties& f) {
                     return f.is_empty();
                   }));
  }();
};

struct Note {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string author;
  std::vector<NoteRun> text;
  bool visible = false;
  std::optional<NoteBounds> bounds;
  friend bool operator==(const Note&, const Note&) = default;

  // The runs' texts joined in order, without formatting; empty without runs.
  std::string plain_text() const;

  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Note", required("row", &Note::row), required("col", &Note::col),
                   defaulted("author", &Note::author).skip_if_empty(), required("text", &Note::text),
                   defaulted("visible", &Note::visible).skip_if_default(),
                   optional_trailing("bounds", &Note::bounds).skip_if_empty());
  }();
};

// What every stored note satisfies: its cell on the grid ("cell outside the
// sheet"), a box of numbers within kMaxNoteLength with positive width and
// height ("invalid note box"); the first failing test is reported as
// InvalidAnnotation.
[[nodiscard]] std::expected<void, Error> check_note(const Note& note);

// The note's plain text without the author line some programs begin it
// with: "{author}:" and the line breaks right after it are dropped when the
// author is not empty and the text begins so (case-sensitive); any other
// text comes back whole.
std::string note_body(const Note& note);

}  // namespace model_sheet::annotations
