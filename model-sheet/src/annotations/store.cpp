// The workbook's annotation store: look-ups by cell, the setters of notes,
// threads and hyperlinks that test what they are given, and the comment
// authors.
#include <algorithm>

#include "model_sheet/workbook/workbook.h"

namespace model_sheet {

namespace {

using annotations::Hyperlink;
using annotations::Note;

// Row-major order: the column decides only within one row, so (2, 9) comes before (3, 0). The
// binary searches in find_cell and place are right only on lists sorted this way.
template <class T>
bool cell_less(const T& a, const T& b) {
  return a.row != b.row ? a.row < b.row : a.col < b.col;
}

template <class T>
const T* find_cell(std::span<const T> list, std::uint32_t row, std::uint32_t col) {
  // lower_bound compares whole records, so the probe is a default T with just the cell filled in;
  // cell_less reads no other field.
  const T key_probe = [&] {
    T t;
    t.row = row;
    t.col = col;
    return t;
  }();
  auto it = std::lower_bound(list.begin(), list.end(), key_probe, cell_less<T>);
  // The search stops at the first record not before the cell, which can be a later cell or the
  // end. With records at (1, 1) and (4, 0), asking for (2, 0) stops at (4, 0) and gives null.
  if (it == list.end() || it->row != row || it->col != col) return nullptr;
  // The pointer aims into the list itself, so it is good only until that list changes.
  return &*it;
}

// Puts the record at its cell's place: the one there before comes back.
template <class T>
std::optional<T> place(std::vector<T>& list, T item) {
  auto it = std::lower_bound(list.begin(), list.end(), item, cell_less<T>);
  if (it != list.end() && it->row == item.row && it->col == item.col) {
    // The old record is moved out before the new one is assigned over it, so the cell still has a
    // single record.
    std::optional<T> before = std::move(*it);
    *it = std::move(item);
    return before;
  }
  // Inserting at the lower bound keeps the list sorted without another sort.
  list.insert(it, std::move(item));
  return std::nullopt;
}

// Strict order rules out duplicates too: of two records on one cell neither is less, so the test
// fails. Empty and one-record lists pass.
template <class T>
bool strictly_cell_ordered(const std::vector<T>& list) {
  for (std::size_t i = 1; i < list.size(); ++i)
    if (!cell_less(list[i - 1], list[i])) return false;
  return true;
}

// Records are tested before the sort, so a bad record is reported ahead of a doubled cell.
template <class T, class Check>
std::expected<void, Error> sort_checked(std::vector<T>& list, Check check, const char* twice) {
  for (const T& item : list)
    if (auto ok = check(item); !ok) return std::unexpected(ok.error());
  // Sorting makes records of one cell neighbours, so comparing each with the one before finds
  // them: (3, 1), (0, 0), (3, 1) becomes (0, 0), (3, 1), (3, 1).
  std::stable_sort(list.begin(), list.end(), cell_less<T>);
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i].row == list[i - 1].row && list[i].col == list[i - 1].col)
      return std::unexpected(Error::with_detail(Error::Kind::InvalidAnnotation, twice));
  return {};
}

// A list kept as it is when it is in order, one per cell (a restore of a
// list the sheet held before): only its records are tested. Otherwise it is
// sorted (in place when nothing else holds it) and tested.
template <class T, class Check>
std::expected<SharedList<T>, Error> checked_shared(SharedList<T> list, Check check, const char* twice) {
  // A list with a doubled cell also takes this path, and sort_checked then refuses it with
  // `twice`.
  if (!strictly_cell_ordered(list.get())) {
    if (auto ok = sort_checked(list.edit(), check, twice); !ok) return std::unexpected(ok.error());
    return list;
  }
  for (const T& item : list)
    if (auto ok = check(item); !ok) return std::unexpected(ok.error());
  return list;
}

bool overlaps(const Hyperlink& h, std::uint32_t r0, std::uint32_t c0, std::uint32_t r1, std::uint32_t c1) {
  return h.r0 <= r1 && r0 <= h.r1 && h.c0 <= c1 && c0 <= h.c1;
}

}  // namespace

const Note* Workbook::note_at(const CellCoord& cell) const noexcept {
  return find_cell(notes(cell.sheet), cell.row, cell.col);
}

const Thread* Workbook::thread_at(const CellCoord& cell) const noexcept {
  return find_cell(threads(cell.sheet), cell.row, cell.col);
}

// Links cover rectangles and set_hyperlink appends them in no cell order, so this scans the list
// with the cell as a 1 by 1 rectangle. The first match wins.
const Hyperlink* Workbook::hyperlink_at(const CellCoord& cell) const noexcept {
  for (const Hyperlink& h : hyperlinks(cell.sheet))
    if (overlaps(h, cell.row, cell.col, cell.row, cell.col)) return &h;
  return nullptr;
}

// The test runs before the sheet's data is asked for, so a refused note changes nothing. The
// result is the note replaced, or an empty optional when the cell had none.
std::expected<std::optional<Note>, Error> Workbook::set_note(SheetId sheet, Note note) {
  if (auto ok = annotations::check_note(note); !ok) return std::unexpected(ok.error());
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  return place((*data)->notes.edit(), std::move(note));
}

// Replaces the whole list, and only once both the test and the sheet look-up have succeeded; on an
// error the sheet keeps its old notes.
std::expected<void, Error> Workbook::set_notes(SheetId sheet, SharedList<Note> list) {
  auto checked = checked_shared(std::move(list), annotations::check_note, "two notes on one cell");
  if (!checked) return std::unexpected(checked.error());
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  (*data)->notes = std::move(*checked);
  return {};
}

std::expected<std::optional<Thread>, Error> Workbook::set_thread(SheetId sheet, Thread thread) {
  if (auto ok = annotations::check_thread(thread); !ok) return std::unexpected(ok.error());
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  return place((*data)->threads.edit(), std::move(thread));
}

std::expected<void, Error> Workbook::set_threads(SheetId sheet, SharedList<Thread> list) {
  auto checked = checked_shared(std::move(list), annotations::check_thread, "two threads on one cell");
  if (!checked) return std::unexpected(checked.error());
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  (*data)->threads = std::move(*checked);
  return {};
}

std::expected<void, Error> Workbook::set_hyperlink(SheetId sheet, Hyperlink link) {
  if (auto ok = annotations::check_hyperlinks(std::span(&link, 1)); !ok) return ok;
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  std::vector<Hyperlink>& list = (*data)->hyperlinks.edit();
  // An old link that shares even one cell with the new one goes whole, not trimmed: a link over
  // columns 0..5 is dropped when the new one covers column 5 of the same row.
  std::erase_if(list, [&](const Hyperlink& h) { return overlaps(h, link.r0, link.c0, link.r1, link.c1); });
  list.push_back(std::move(link));
  return {};
}

std::expected<void, Error> Workbook::set_hyperlinks(SheetId sheet, SharedList<Hyperlink> list) {
  if (auto ok = annotations::check_hyperlinks(list.get()); !ok) return ok;
  auto data = sheet_data_mut(sheet);
  if (!data) return std::unexpected(data.error());
  (*data)->hyperlinks = std::move(list);
  return {};
}

// Links that touch the range are taken whole and returned; the others keep their order.
std::expected<std::vector<Hyperlink>, Error> Workbook::remove_hyperlinks(const RangeRef& range) {
  auto data = sheet_data_mut(range.sheet);
  if (!data) return std::unexpected(data.error());
  std::vector<Hyperlink> taken, kept;
  for (const Hyperlink& h : (*data)->hyperlinks)
    (overlaps(h, range.r0, range.c0, range.r1, range.c1) ? taken : kept).push_back(h);
  // With nothing taken, the stored list is left as it is.
  if (!taken.empty()) (*data)->hyperlinks = std::move(kept);
  return taken;
}

// The exact name is the key. True means the list changed: a new person, or new initials for a
// known one.
bool Workbook::upsert_person(Person person) {
  for (Person& p : persons) {
    if (p.name != person.name) continue;
    if (p.initials == person.initials) return false;
    p.initials = std::move(person.initials);
    return true;
  }
  persons.push_back(std::move(person));
  return true;
}

}  // namespace model_sheet
