// The note test and the note's plain text.
#include "model_sheet/annotations/note.h"

#include <cmath>

#include "engine_formula/value/coord.h"

namespace model_sheet::annotations {

std::string Note::plain_text() const {
  std::string out;
  for (const NoteRun& run : text) out += run.text;
  return out;
}

std::expected<void, Error> check_note(const Note& note) {
  if (note.row > engine_formula::LAST_ROW || note.col > engine_formula::LAST_COL)
    return std::unexpected(Error::with_detail(Error::Kind::InvalidAnnotation, "cell outside the sheet"));
  if (note.bounds) {
    const NoteBounds& b = *note.bounds;
    const auto held = [](double v) { return std::abs(v) <= kMaxNoteLength; };  // false for a NaN
    if (!held(b.x) || !held(b.y) || !held(b.w) || !held(b.h) || !(b.w > 0) || !(b.h > 0))
      return std::unexpected(Error::with_detail(Error::Kind::InvalidAnnotation, "invalid note box"));
  }
  return {};
}

std::string note_body(const Note& note) {
  std::string text = note.plain_text();
  if (note.author.empty() || text.size() <= note.author.size() || !text.starts_with(note.author) ||
      text[note.author.size()] != ':')
    return text;
  std::size_t at = note.author.size() + 1;
  while (at < text.size() && (text[at] == '\r' || text[at] == '\n')) ++at;
  return text.substr(at);
}

}  // namespace model_sheet::annotations
