// Fuzz target of the XML tokenizer: any bytes are tokenized to the end. The
// events must tile the input without gaps, the depth must follow the tags,
// every text helper must run, and skipping an element must land where
// reading it event by event does. Read ahead on a second thread, the same
// mix of calls gives the same answers at the same places.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "codec/xml.h"
#include "codec/xml_ahead.h"

namespace {

namespace x = codec::xml;

void check(bool ok) {
  if (!ok) std::abort();
}

bool same(const x::Event& a, const x::Event& b) {
  auto eq = [](std::string_view p, std::string_view q) {
    return p.data() == q.data() && p.size() == q.size();
  };
  return a.kind == b.kind && eq(a.name, b.name) && eq(a.content, b.content) && eq(a.raw, b.raw);
}

// The calls a reader makes, chosen by a generator seeded from the input.
void check_read_ahead(std::string_view doc) {
  x::Tokenizer t(doc);
  x::ReadAhead ahead(doc, true, 3);
  std::uint32_t seed = 2166136261u;
  for (const char c : doc) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  for (std::size_t step = 0; step < 4 * doc.size() + 8; ++step) {
    seed = seed * 1103515245u + 12345u;
    switch ((seed >> 16) % 6) {
      case 0: {
        const auto a = t.take_plain_text();
        const auto b = ahead.take_plain_text();
        check(a.has_value() == b.has_value() &&
              (!a || (a->data() == b->data() && a->size() == b->size())));
        break;
      }
      case 1: {
        const auto a = t.take_plain_child("v");
        const auto b = ahead.take_plain_child("v");
        check(a.has_value() == b.has_value() &&
              (!a || (a->data() == b->data() && a->size() == b->size())));
        break;
      }
      case 2: {
        const auto a = t.skip_element();
        const auto b = ahead.skip_element();
        check(a.has_value() == b.has_value());
        if (a)
          check(a->outer.data() == b->outer.data() && a->outer.size() == b->outer.size() &&
                a->inner.data() == b->inner.data() && a->inner.size() == b->inner.size());
        if (!a) check(a.error() == b.error());
        break;
      }
      default: {
        const auto a = t.next();
        const auto b = ahead.next();
        check(a.has_value() == b.has_value());
        if (!a) {
          check(a.error() == b.error());
          return;
        }
        check(same(*a, *b));
        if (a->kind == x::EventKind::Eof) return;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  check_read_ahead(doc);
  x::Tokenizer t(doc);
  x::Tokenizer skipper(doc);
  std::size_t at = doc.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string text;
  std::string scratch;
  bool skipping_ok = true;
  for (std::size_t count = 0;; ++count) {
    const std::size_t depth = t.depth();
    auto e = t.next();
    if (!e) {
      check(!e.error().message.empty() && e.error().offset <= size);
      break;
    }
    if (e->kind == x::EventKind::Eof) {
      check(at == size);
      break;
    }
    check(e->raw.data() == doc.data() + at && !e->raw.empty());
    at += e->raw.size();
    check(t.offset() == at);
    switch (e->kind) {
      case x::EventKind::Start:
        check(t.depth() == depth + 1);
        break;
      case x::EventKind::End:
        check(t.depth() + 1 == depth);
        break;
      default:
        check(t.depth() == depth);
        break;
    }
    if (e->kind == x::EventKind::Start || e->kind == x::EventKind::Empty) {
      auto attrs = e->attributes();
      for (int guard = 0; auto a = attrs.next(); ++guard) {
        check(guard <= static_cast<int>(size));
        if (!a->malformed) (void)x::normalize_attribute(a->raw_value, scratch);
        (void)x::local_name(a->name);
      }
    }
    x::append_content(text, *e);
    // A second tokenizer skips every other element at the top level and
    // must stay in step with the first.
    if (skipping_ok && count % 2 == 0 && e->kind == x::EventKind::Start) {
      auto se = skipper.next();
      check(se.has_value() && se->raw == e->raw);
      auto sub = skipper.skip_element();
      if (sub)
        check(sub->outer.data() == e->raw.data() &&
              sub->outer.size() >= e->raw.size() + sub->inner.size());
      skipping_ok = false;
    } else if (skipping_ok) {
      auto se = skipper.next();
      check(se.has_value() && se->raw == e->raw);
    }
  }
  return 0;
}
