// codec::xml::ReadAhead: the pull tokenizer run on a second thread, ahead of
// the reader that takes its events. A large worksheet costs its reader about
// four times what tokenizing it costs, so the markup is walked beside the
// cell writes rather than before each of them.
//
// For any sequence of calls, a ReadAhead hands out exactly what a Tokenizer
// over the same document would: the same events (views into the document),
// the same plain texts and subtrees, the same errors with the same messages,
// and the same refusals of take_plain_text, take_plain_child and
// skip_element. The thread only reads the document, which must outlive the
// ReadAhead; it stops and is joined when the ReadAhead is destroyed, also
// before the document is read to its end. At most a few batches of events
// are held ahead of the reader, so memory stays bounded however large the
// document is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "codec/xml.h"

namespace codec::xml {

// Whether tokenizing a document of `size` bytes ahead on a second thread is
// worth a thread: large enough, and a second core to run it.
bool read_ahead_pays(std::size_t size) noexcept;

class ReadAhead {
 public:
  // With `ahead` false (or when no thread can be started) the events come
  // from a Tokenizer in this thread, behind the same interface. `batch` is
  // the number of events handed over at a time.
  explicit ReadAhead(std::string_view document, bool ahead = true, std::size_t batch = 8192);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // As Tokenizer's functions of the same names.
  [[nodiscard]] std::expected<Event, XmlError> next();
  [[nodiscard]] std::optional<std::string_view> take_plain_text();
  [[nodiscard]] std::optional<std::string_view> take_plain_child(std::string_view child);
  [[nodiscard]] std::expected<Subtree, XmlError> skip_element();

  // Whether a second thread is tokenizing.
  bool ahead() const noexcept { return shared_ != nullptr; }

  // What the thread hands over, as offsets into the document (a part is
  // under 4 GiB, or it is read in this thread): an event as the Tokenizer
  // gave it and, for a start tag whose element the Tokenizer could take
  // whole right after it, the element's plain text or its one plain child.
  // The last record is the Eof event or a failure.
  enum class Shape : std::uint8_t { Event, WholeText, WholeChild, Failed };
  struct Record {
    std::uint32_t raw, raw_len;
    std::uint32_t name, name_len;  // kNoView: a default view
    std::uint32_t content, content_len;
    std::uint32_t text, text_len;  // WholeText, WholeChild: the text
    std::uint32_t child_len;       // WholeChild: its name, right after the start tag's "<"
    EventKind kind;
    Shape shape;
  };
  static constexpr std::uint32_t kNoView = 0xFFFFFFFFu;
  struct Shared;

 private:
  // Where a whole element given by its start tag stands in what next() has
  // handed out of it.
  enum class Pending : std::uint8_t { None, Text, End, ChildStart, ChildText, ChildEnd, ParentEnd };

  // The k-th record from the reader's place, waiting for the thread when
  // it is not there yet; and a step past the record at that place.
  const Record& peek(std::size_t k) { return cur_ + k < end_ ? cur_[k] : peek_slow(k); }
  void advance() {
    if (++cur_ == end_) next_batch();
  }
  const Record& peek_slow(std::size_t k);
  void next_batch();

  std::string_view view(std::uint32_t at, std::uint32_t len) const {
    return at == kNoView ? std::string_view() : doc_.substr(at, len);
  }
  Event event_of(const Record& r) const {
    return Event{r.kind, view(r.name, r.name_len), view(r.content, r.content_len),
                 view(r.raw, r.raw_len)};
  }
  // Bytes of the element start_ opened: its text, the child's tags, the
  // end tags.
  std::string_view text() const { return view(start_.text, start_.text_len); }
  std::size_t text_end() const { return std::size_t{start_.text} + start_.text_len; }
  std::size_t child_begin() const { return std::size_t{start_.raw} + start_.raw_len; }
  Event end_at(std::size_t at, std::size_t name_len) const {
    const std::string_view raw = doc_.substr(at, name_len + 3);
    return Event{EventKind::End, raw.substr(2, name_len), {}, raw};
  }
  Event step();
  std::expected<Event, XmlError> failed();
  std::expected<Event, XmlError> handed(Event e) {
    offset_ = static_cast<std::size_t>(e.raw.data() - doc_.data()) + e.raw.size();
    return e;
  }

  std::string_view doc_;
  std::optional<Tokenizer> inline_;
  std::shared_ptr<Shared> shared_;
  // Batches taken from the thread and not yet read to their end; the
  // reader's place in the first and that batch's end.
  std::deque<std::vector<Record>> held_;
  const Record* cur_ = nullptr;
  const Record* end_ = nullptr;

  std::optional<XmlError> error_;
  // The last start tag handed out as a record, and where next() stands in
  // its element when the record took it whole.
  Record start_{};
  bool last_was_start_ = false;
  bool child_open_ = false;  // the last start handed out is start_'s child
  bool called_ = false;
  Pending pending_ = Pending::None;
  std::size_t offset_ = 0;
};

}  // namespace codec::xml
