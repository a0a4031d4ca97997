#include "codec/xml_ahead.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace codec::xml {

namespace {

// Below this the thread costs more than the tokenizing it takes away.
constexpr std::size_t kAheadFrom = std::size_t{1} << 20;
// Batches filled and not yet given back: the thread stays at most this far
// ahead of the reader.
constexpr std::size_t kBatchesOut = 6;

}  // namespace

bool read_ahead_pays(std::size_t size) noexcept {
  return size >= kAheadFrom && std::thread::hardware_concurrency() >= 2;
}

// The hand-over between the tokenizing thread and the reader.
struct ReadAhead::Shared {
  std::string_view doc;
  std::size_t batch = 0;

  // Each side sleeps on its own condition and is woken only while it
  // sleeps: a hand-over then costs a lock, not a system call.
  std::mutex m;
  std::condition_variable thread_cv, reader_cv;
  bool thread_waits = false, reader_waits = false;
  std::deque<std::vector<Record>> ready;
  std::vector<std::vector<Record>> spare;
  std::size_t out = 0;  // batches made and not yet given back to `spare`
  bool stop = false;
  std::optional<XmlError> error;
  // What the thread threw (out of memory), given to the reader once the
  // batches before it are read.
  std::exception_ptr thrown;
  bool dead = false;
  std::thread thread;

  // An empty batch to fill, waiting while the reader is far enough behind;
  // none once the reader is gone.
  std::optional<std::vector<Record>> take_spare() {
    std::unique_lock lock(m);
    while (!(stop || !spare.empty() || out < kBatchesOut)) {
      thread_waits = true;
      thread_cv.wait(lock);
      thread_waits = false;
    }
    if (stop) return std::nullopt;
    if (!spare.empty()) {
      std::vector<Record> b = std::move(spare.back());
      spare.pop_back();
      return b;
    }
    ++out;
    std::vector<Record> b;
    b.reserve(batch);
    return b;
  }

  void hand_over(std::vector<Record> b) {
    bool wake = false;
    {
      std::lock_guard lock(m);
      ready.push_back(std::move(b));
      wake = reader_waits;
    }
    if (wake) reader_cv.notify_one();
  }

  void run() {
    try {
      tokenize();
    } catch (...) {
      bool wake = false;
      {
        std::lock_guard lock(m);
        thrown = std::current_exception();
        dead = true;
        wake = reader_waits;
      }
      if (wake) reader_cv.notify_one();
    }
  }

  void tokenize() {
    Tokenizer tokens(doc);
    const char* base = doc.data();
    auto at = [&](std::string_view v) {
      return v.data() == nullptr ? kNoView : static_cast<std::uint32_t>(v.data() - base);
    };
    auto len = [](std::string_view v) { return static_cast<std::uint32_t>(v.size()); };
    auto filling = take_spare();
    while (filling) {
      auto e = tokens.next();
      Record& r = filling->emplace_back();
      bool last = false;
      if (!e) {
        r.shape = Shape::Failed;
        r.kind = EventKind::Eof;
        std::lock_guard lock(m);
        error = e.error();
        last = true;
      } else {
        // Field by field: a copy of the whole event is a slow string move
        // on some processors.
        r.kind = e->kind;
        r.shape = Shape::Event;
        r.raw = at(e->raw);
        r.raw_len = len(e->raw);
        r.name = at(e->name);
        r.name_len = len(e->name);
        r.content = at(e->content);
        r.content_len = len(e->content);
        if (e->kind == EventKind::Start) {
          if (const auto text = tokens.take_plain_text()) {
            r.shape = Shape::WholeText;
            r.text = at(*text);
            r.text_len = len(*text);
          } else if (const auto child = tokens.take_plain_only_child()) {
            r.shape = Shape::WholeChild;
            r.text = at(child->text);
            r.text_len = len(child->text);
            r.child_len = len(child->name);
          }
        }
        last = e->kind == EventKind::Eof;
      }
      if (last) {
        hand_over(std::move(*filling));
        return;
      }
      if (filling->size() >= batch) {
        hand_over(std::move(*filling));
        filling = take_spare();
      }
    }
  }
};

ReadAhead::ReadAhead(std::string_view document, bool ahead, std::size_t batch) : doc_(document) {
  if (ahead && document.size() < kNoView) {
    auto shared = std::make_shared<Shared>();
    shared->doc = document;
    shared->batch = batch == 0 ? 1 : batch;
    try {
      shared->thread = std::thread([s = shared.get()] { s->run(); });
      shared_ = std::move(shared);
    } catch (const std::system_error&) {
      // No thread to be had: the same events from this one.
    }
  }
  if (!shared_) inline_.emplace(document);
}

ReadAhead::~ReadAhead() {
  if (!shared_) return;
  {
    std::lock_guard lock(shared_->m);
    shared_->stop = true;
  }
  shared_->thread_cv.notify_one();
  shared_->thread.join();
}

const ReadAhead::Record& ReadAhead::peek_slow(std::size_t k) {
  std::size_t at =
      static_cast<std::size_t>(cur_ - (held_.empty() ? cur_ : held_.front().data())) + k;
  for (std::size_t i = 0;; ++i) {
    if (i == held_.size()) {
      std::unique_lock lock(shared_->m);
      while (shared_->ready.empty() && !shared_->dead) {
        shared_->reader_waits = true;
        shared_->reader_cv.wait(lock);
        shared_->reader_waits = false;
      }
      if (shared_->ready.empty()) std::rethrow_exception(shared_->thrown);
      held_.push_back(std::move(shared_->ready.front()));
      shared_->ready.pop_front();
      if (i == 0) {
        cur_ = held_.front().data();
        end_ = cur_ + held_.front().size();
      }
    }
    const std::vector<Record>& b = held_[i];
    if (at < b.size()) return b[at];
    // The last record (Eof or a failure) ends the last batch, and nothing
    // looks past it.
    at -= b.size();
  }
}

void ReadAhead::next_batch() {
  std::vector<Record> done = std::move(held_.front());
  held_.pop_front();
  done.clear();
  bool wake = false;
  {
    std::lock_guard lock(shared_->m);
    shared_->spare.push_back(std::move(done));
    wake = shared_->thread_waits;
  }
  if (wake) shared_->thread_cv.notify_one();
  cur_ = end_ = nullptr;
  if (!held_.empty()) {
    cur_ = held_.front().data();
    end_ = cur_ + held_.front().size();
  }
}

std::expected<Event, XmlError> ReadAhead::failed() {
  std::lock_guard lock(shared_->m);
  error_ = shared_->error;
  return std::unexpected(*error_);
}

// The next event of an element taken whole, made from its bytes.
Event ReadAhead::step() {
  const std::size_t child = start_.child_len;
  switch (pending_) {
    case Pending::Text:
    case Pending::ChildText:
      pending_ = pending_ == Pending::Text ? Pending::End : Pending::ChildEnd;
      return Event{EventKind::Text, {}, text(), text()};
    case Pending::End:
      pending_ = Pending::None;
      return end_at(text_end(), start_.name_len);
    case Pending::ChildStart: {
      pending_ = start_.text_len == 0 ? Pending::ChildEnd : Pending::ChildText;
      last_was_start_ = true;
      child_open_ = true;
      const std::string_view raw = doc_.substr(child_begin(), child + 2);
      return Event{EventKind::Start, raw.substr(1, child),
                   doc_.substr(child_begin() + 1 + child, 0), raw};
    }
    case Pending::ChildEnd:
      pending_ = Pending::ParentEnd;
      return end_at(text_end(), child);
    case Pending::ParentEnd:
    case Pending::None:
      break;
  }
  pending_ = Pending::None;
  return end_at(text_end() + child + 3, start_.name_len);
}

std::expected<Event, XmlError> ReadAhead::next() {
  if (inline_) return inline_->next();
  if (error_) return std::unexpected(*error_);
  called_ = true;
  last_was_start_ = false;
  child_open_ = false;
  if (pending_ != Pending::None) return handed(step());
  const Record& r = peek(0);
  if (r.shape == Shape::Failed) return failed();
  if (r.kind == EventKind::Eof) return Event{};  // and at every later call
  if (r.kind == EventKind::Start) {
    start_ = r;
    last_was_start_ = true;
    if (r.shape == Shape::WholeText) pending_ = r.text_len == 0 ? Pending::End : Pending::Text;
    if (r.shape == Shape::WholeChild) pending_ = Pending::ChildStart;
  }
  const Event e = event_of(r);
  advance();
  return handed(e);
}

std::optional<std::string_view> ReadAhead::take_plain_text() {
  if (inline_) return inline_->take_plain_text();
  if (error_ || !last_was_start_) return std::nullopt;
  const bool whole = child_open_ || start_.shape == Shape::WholeText;
  if (!whole) return std::nullopt;
  last_was_start_ = false;
  if (child_open_) {
    // The child's text and end tag: its parent's end tag comes next.
    child_open_ = false;
    pending_ = Pending::ParentEnd;
    offset_ = text_end() + start_.child_len + 3;
  } else {
    pending_ = Pending::None;
    offset_ = text_end() + start_.name_len + 3;
  }
  return text();
}

std::optional<std::string_view> ReadAhead::take_plain_child(std::string_view child) {
  if (inline_) return inline_->take_plain_child(child);
  // Only an element the thread took whole with its one child can be taken
  // so: the thread tried that at every start tag. (A child named other than
  // in ASCII is never taken here.)
  if (error_ || !last_was_start_ || child_open_ || start_.shape != Shape::WholeChild)
    return std::nullopt;
  if (child.size() != start_.child_len || doc_.substr(child_begin() + 1, child.size()) != child)
    return std::nullopt;
  last_was_start_ = false;
  pending_ = Pending::None;
  offset_ = text_end() + child.size() + 3 + start_.name_len + 3;
  return text();
}

std::expected<Subtree, XmlError> ReadAhead::skip_element() {
  if (inline_) return inline_->skip_element();
  if (error_) return std::unexpected(*error_);
  if (!last_was_start_) {
    // Before the first event, what a fresh tokenizer answers (it knows a
    // byte-order mark and UTF-16 input from the start).
    if (!called_) return Tokenizer(doc_).skip_element();
    return std::unexpected(
        XmlError{"no element to skip: the last event was not a start tag", offset_});
  }
  last_was_start_ = false;
  auto span = [&](std::size_t from, std::size_t to) { return doc_.substr(from, to - from); };
  if (child_open_) {
    child_open_ = false;
    pending_ = Pending::ParentEnd;
    offset_ = text_end() + start_.child_len + 3;
    return Subtree{span(child_begin(), offset_), text()};
  }
  const std::size_t open = start_.raw;
  const std::size_t inner_begin = child_begin();
  if (start_.shape == Shape::WholeText) {
    pending_ = Pending::None;
    offset_ = text_end() + start_.name_len + 3;
    return Subtree{span(open, offset_), text()};
  }
  if (start_.shape == Shape::WholeChild) {
    pending_ = Pending::None;
    const std::size_t inner_end = text_end() + start_.child_len + 3;
    offset_ = inner_end + start_.name_len + 3;
    return Subtree{span(open, offset_), span(inner_begin, inner_end)};
  }
  std::size_t depth = 0;
  while (true) {
    const Record& r = peek(0);
    if (r.shape == Shape::Failed) return std::unexpected(failed().error());
    if (r.kind == EventKind::Eof) {
      error_ = error_at(
          doc_, doc_.size(),
          fmt::format("unexpected end of input inside `<{}>`", view(start_.name, start_.name_len)));
      return std::unexpected(*error_);
    }
    const EventKind kind = r.kind;
    const bool taken_whole = r.shape != Shape::Event;
    const std::size_t begin = r.raw;
    std::size_t after = std::size_t{r.raw} + r.raw_len;
    if (r.shape == Shape::WholeText) after = std::size_t{r.text} + r.text_len + r.name_len + 3;
    if (r.shape == Shape::WholeChild)
      after = std::size_t{r.text} + r.text_len + r.child_len + 3 + r.name_len + 3;
    advance();
    offset_ = after;
    if (kind == EventKind::Start && !taken_whole) {
      ++depth;
    } else if (kind == EventKind::End) {
      if (depth == 0) return Subtree{span(open, after), span(inner_begin, begin)};
      --depth;
    }
  }
}

}  // namespace codec::xml
