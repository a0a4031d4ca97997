// Text into records of fields: lines, delimited fields with separators and
// a qualifier, merged separators, fixed-width fields, and the compact store
// of a whole text's records.
#include "model_sheet/textio/textio.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/utf8.h"
#include "engine_formula/value/text.h"

namespace model_sheet::textio {

namespace {

bool is_break(char c) { return c == '\n' || c == '\r'; }

// The length of the line break at s[i] (CR LF counts as one), 0 if none.
std::size_t break_len(std::string_view s, std::size_t i) {
  if (s[i] == '\n') return 1;
  if (s[i] == '\r') return i + 1 < s.size() && s[i + 1] == '\n' ? 2 : 1;
  return 0;
}

// The text without one trailing line break.
std::string_view without_last_break(std::string_view s) {
  if (s.ends_with("\r\n")) return s.substr(0, s.size() - 2);
  if (s.ends_with('\n') || s.ends_with('\r')) return s.substr(0, s.size() - 1);
  return s;
}

}  // namespace

std::vector<std::string_view> lines(std::string_view text, std::size_t max) {
  std::vector<std::string_view> out;
  if (text.empty()) return out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && out.size() < max;) {
    if (const std::size_t len = break_len(text, i)) {
      out.push_back(text.substr(start, i - start));
      i += len;
      start = i;
    } else {
      ++i;
    }
  }
  if (out.size() < max) out.push_back(text.substr(start));
  return out;
}

namespace {

// The break positions without 0, ascending, each once.
std::vector<std::uint32_t> normalized(std::span<const std::uint32_t> breaks) {
  std::vector<std::uint32_t> at;
  at.reserve(breaks.size());
  for (const std::uint32_t b : breaks)
    if (b != 0) at.push_back(b);
  std::ranges::sort(at);
  at.erase(std::unique(at.begin(), at.end()), at.end());
  return at;
}

// The fields of a line at normalized positions, at most `max_fields` of
// them, each trimmed of Unicode white space when `trim` is set.
void fixed_fields(std::string_view line, std::span<const std::uint32_t> at, std::size_t max_fields,
                  std::vector<std::string_view>& out, bool trim = true) {
  auto cut = [trim](std::string_view f) { return trim ? engine_formula::value::trim_unicode(f) : f; };
  std::size_t start = 0, byte = 0;
  std::uint64_t chars = 0;
  for (const std::uint32_t p : at) {
    if (out.size() + 1 >= max_fields) break;
    while (chars < p && byte < line.size()) {
      codec::utf8::next(line, byte);
      ++chars;
    }
    out.push_back(cut(line.substr(start, byte - start)));
    start = byte;
  }
  out.push_back(cut(line.substr(start)));
}

}  // namespace

std::vector<std::string_view> split_fixed(std::string_view line, std::span<const std::uint32_t> breaks) {
  const std::vector<std::uint32_t> at = normalized(breaks);
  std::vector<std::string_view> out;
  out.reserve(at.size() + 1);
  fixed_fields(line, at, static_cast<std::size_t>(-1), out);
  return out;
}

std::string_view cut_field(std::string_view field, std::size_t max_chars) noexcept {
  if (field.size() <= max_chars) return field;  // bytes bound characters
  std::size_t i = 0, chars = 0;
  while (i < field.size() && chars < max_chars) {
    codec::utf8::next(field, i);
    ++chars;
  }
  return field.substr(0, i);
}

// ---- the splitter ----------------------------------------------------------------------

RecordSplitter::RecordSplitter(std::string_view text, const TextImportOptions& options) : text_(text) {
  if (const auto* fixed = std::get_if<FixedWidth>(&options.split)) {
    fixed_ = true;
    breaks_ = normalized(fixed->breaks);
    text_ = without_last_break(text);
    return;
  }
  const auto& d = std::get<Delimited>(options.split);
  consecutive_ = d.consecutive;
  auto add = [&](char32_t c) {
    if (c < 0x80)
      separator_byte_[c] = true;
    else
      wide_separators_.push_back(c);
  };
  if (d.tab) add(U'\t');
  if (d.semicolon) add(U';');
  if (d.comma) add(U',');
  if (d.space) add(U' ');
  if (d.other) add(*d.other);
  qualifier_ = options.qualifier;
  ascii_only_ = wide_separators_.empty() && (!qualifier_ || *qualifier_ < 0x80);
  for (int b = 0; b < 128; ++b) stop_byte_[b] = separator_byte_[b];
  stop_byte_[static_cast<unsigned char>('\n')] = stop_byte_[static_cast<unsigned char>('\r')] = true;
  if (!wide_separators_.empty())
    for (int b = 0xC0; b < 0x100; ++b) stop_byte_[b] = true;  // a lead byte may start a separator
  int count = 0;
  for (int b = 0; b < 256; ++b)
    if (stop_byte_[b]) {
      if (b >= 0x80 || count == 6) {
        count = -1;
        break;
      }
      stops_[count++] = static_cast<char>(b);
    }
  stop_count_ = count;
}

// The first stop byte at or after i, or the end.
std::size_t RecordSplitter::run_end(std::size_t i) const noexcept {
  const std::string_view s = text_;
  const std::size_t n = s.size();
#if defined(__SSE2__)
  if (stop_count_ > 0) {
    __m128i want[6];
    for (int k = 0; k < stop_count_; ++k) want[k] = _mm_set1_epi8(stops_[k]);
    while (i + 16 <= n) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
      __m128i hit = _mm_cmpeq_epi8(chunk, want[0]);
      for (int k = 1; k < stop_count_; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(chunk, want[k]));
      if (const int mask = _mm_movemask_epi8(hit)) return i + static_cast<std::size_t>(__builtin_ctz(mask));
      i += 16;
    }
  }
#endif
  while (i < n && !stop_byte_[static_cast<unsigned char>(s[i])]) ++i;
  return i;
}

bool RecordSplitter::is_separator_at(std::size_t i, std::size_t& len) const noexcept {
  const auto b = static_cast<unsigned char>(text_[i]);
  if (b < 0x80) {
    len = 1;
    return separator_byte_[b];
  }
  if (wide_separators_.empty() || b < 0xC0) return false;  // continuation bytes start nothing
  std::size_t j = i;
  const char32_t c = codec::utf8::next(text_, j);
  len = j - i;
  return std::ranges::find(wide_separators_, c) != wide_separators_.end();
}

bool RecordSplitter::is_qualifier_at(std::size_t i, std::size_t& len) const noexcept {
  if (!qualifier_) return false;
  const auto b = static_cast<unsigned char>(text_[i]);
  if (b < 0x80) {
    len = 1;
    return b == *qualifier_;
  }
  if (*qualifier_ < 0x80 || b < 0xC0) return false;
  std::size_t j = i;
  const char32_t c = codec::utf8::next(text_, j);
  len = j - i;
  return c == *qualifier_;
}

bool RecordSplitter::next(std::vector<std::string_view>& fields) {
  fields.clear();
  return fixed_ ? next_fixed(fields) : next_delimited(fields);
}

bool RecordSplitter::next_fixed(std::vector<std::string_view>& fields) {
  if (pos_ > text_.size() || text_.empty()) return false;
  std::size_t end = pos_;
  while (end < text_.size() && !is_break(text_[end])) ++end;
  // A line gets at most one field more than it has bytes: positions past
  // its end only add empty fields, and thousands of breaks over a million
  // short lines must not make billions of them.
  const std::string_view line = text_.substr(pos_, end - pos_);
  // The fields keep their spaces: the plan trims a number, a text-formatted
  // cell keeps the field as the file has it.
  fixed_fields(line, breaks_, line.size() + 1, fields, false);
  pos_ = end < text_.size() ? end + break_len(text_, end) : text_.size() + 1;
  return true;
}

// One pass: a field is a view of the text unless a qualifier inside it was
// dropped (a doubled qualifier, or text after the closing one), in which
// case its characters are gathered in the scratch buffer. Views into the
// buffer are made once the record is complete, so the buffer may grow.
bool RecordSplitter::next_delimited(std::vector<std::string_view>& fields) {
  const std::string_view s = text_;
  const std::size_t n = s.size();
  if (pos_ >= n) return false;
  scratch_.clear();
  spans_.clear();
  in_scratch_.clear();
  std::size_t i = pos_;
  bool record_done = false;
  while (!record_done) {
    // One field from i.
    std::size_t qlen = 0, slen = 0;
    bool copied = false;
    std::size_t start = i, scratch_start = scratch_.size();
    if (i < n && is_qualifier_at(i, qlen)) {
      i += qlen;
      start = i;
      // Quoted section.
      for (;;) {
        std::size_t q = i;
        std::size_t ql = 0;
        if (*qualifier_ < 0x80) {
          const void* hit = std::memchr(s.data() + q, static_cast<int>(*qualifier_), n - q);
          q = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s.data()) : n;
          ql = 1;
        } else {
          while (q < n && !is_qualifier_at(q, ql)) ++q;
        }
        if (q >= n) {  // unterminated: the rest of the text
          if (copied) scratch_.append(s.substr(i, n - i));
          i = n;
          break;
        }
        // A closing or a doubled qualifier at q.
        const std::size_t after = q + ql;
        std::size_t ql2 = 0;
        if (after < n && is_qualifier_at(after, ql2)) {
          if (!copied) {
            scratch_.append(s.substr(start, q - start));
            copied = true;
          } else {
            scratch_.append(s.substr(i, q - i));
          }
          scratch_.append(s.substr(q, ql));
          i = after + ql2;
          continue;
        }
        if (copied) scratch_.append(s.substr(i, q - i));
        const std::size_t quoted_end = q;
        i = after;
        if (i >= n || break_len(s, i) || is_separator_at(i, slen)) {
          if (copied) {
            spans_.emplace_back(scratch_start, scratch_.size() - scratch_start);
            in_scratch_.push_back(true);
          } else {
            spans_.emplace_back(start, quoted_end - start);
            in_scratch_.push_back(false);
          }
          goto field_end;
        }
        // Text after the closing qualifier: the field goes on unquoted.
        if (!copied) {
          scratch_.append(s.substr(start, quoted_end - start));
          copied = true;
        }
        break;
      }
      if (!copied && i >= n) {
        spans_.emplace_back(start, n - start);
        in_scratch_.push_back(false);
        goto field_end;
      }
    }
    {
      // Unquoted run to a separator, a line break or the end.
      const std::size_t run = i;
      for (;;) {
        i = run_end(i);
        if (i >= n || is_break(s[i]) || is_separator_at(i, slen)) break;
        ++i;  // a wide lead byte that starts no separator
      }
      if (copied) {
        scratch_.append(s.substr(run, i - run));
        spans_.emplace_back(scratch_start, scratch_.size() - scratch_start);
        in_scratch_.push_back(true);
      } else {
        spans_.emplace_back(start, i - start);
        in_scratch_.push_back(false);
      }
    }
  field_end:
    if (i >= n) {
      record_done = true;
    } else if (const std::size_t bl = break_len(s, i)) {
      i += bl;
      record_done = true;
    } else if (is_separator_at(i, slen)) {
      i += slen;
      if (consecutive_)
        while (i < n && is_separator_at(i, slen)) i += slen;
      if (i >= n) {  // a separator at the very end leaves one empty field
        spans_.emplace_back(i, 0);
        in_scratch_.push_back(false);
        record_done = true;
      }
    }
  }
  pos_ = i;
  fields.reserve(spans_.size());
  for (std::size_t k = 0; k < spans_.size(); ++k) {
    const auto [off, len] = spans_[k];
    fields.push_back(in_scratch_[k] ? std::string_view(scratch_).substr(off, len) : s.substr(off, len));
  }
  return true;
}

// ---- the record store ------------------------------------------------------------------

void Records::push(std::uint8_t b) {
  if (cur_ == end_) {
    chunks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(kChunk));
    cur_ = chunks_.back().get();
    end_ = cur_ + kChunk;
  }
  *cur_++ = b;
  ++bytes_;
}

void Records::push_varint(std::uint64_t v) {
  while (v >= 0x80) {
    push(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  push(static_cast<std::uint8_t>(v));
}

std::size_t Records::memory_bytes() const noexcept {
  return chunks_.size() * kChunk + chunks_.capacity() * sizeof(chunks_[0]) + owned_.capacity();
}

std::uint64_t Records::Reader::varint() {
  std::uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t b = r_->at(at_++);
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
}

bool Records::Reader::next(std::vector<std::string_view>& fields) {
  fields.clear();
  if (at_ >= r_->bytes_) return false;
  for (;;) {
    const std::uint64_t delta = varint();
    const std::uint64_t word = varint();
    const std::size_t len = static_cast<std::size_t>(word >> 2);
    const bool owned = word & 2, last = word & 1;
    const std::size_t start = text_at_ + static_cast<std::size_t>(delta);
    if (owned) {
      fields.push_back(std::string_view(r_->owned_).substr(owned_at_, len));
      owned_at_ += len;
      text_at_ = start;
    } else {
      fields.push_back(r_->text_.substr(start, len));
      text_at_ = start + len;
    }
    if (last) return true;
  }
}

std::vector<std::vector<std::string>> Records::lists() const {
  std::vector<std::vector<std::string>> out;
  out.reserve(count_);
  Reader r = reader();
  std::vector<std::string_view> fields;
  while (r.next(fields)) out.emplace_back(fields.begin(), fields.end());
  return out;
}

// Each field is stored as the distance of its start from the end of the
// field before, and its length with two flags (copied, last of its record):
// two bytes for a field of one separator, so the store stays within twice
// the text besides the copies, which are shorter than what they copy.
Records split_records(std::string_view text, const TextImportOptions& options) {
  Records out;
  out.text_ = text;
  RecordSplitter splitter(text, options);
  std::vector<std::string_view> fields;
  std::size_t text_at = 0;
  while (splitter.next(fields)) {
    ++out.count_;
    out.fields_ += fields.size();
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const std::string_view f = fields[k];
      const bool last = k + 1 == fields.size();
      if (f.empty() || !splitter.copied(k)) {
        const std::size_t start = f.empty() ? text_at : static_cast<std::size_t>(f.data() - text.data());
        out.push_varint(start - text_at);
        out.push_varint((std::uint64_t{f.size()} << 2) | (last ? 1 : 0));
        text_at = start + f.size();
      } else {
        if (out.owned_.capacity() == 0) out.owned_.reserve(text.size());
        out.owned_.append(f);
        out.push_varint(0);
        out.push_varint((std::uint64_t{f.size()} << 2) | 2 | (last ? 1 : 0));
      }
    }
  }
  return out;
}

std::vector<std::string> split_line(std::string_view text, const TextImportOptions& options) {
  RecordSplitter splitter(text, options);
  std::vector<std::string_view> fields;
  if (!splitter.next(fields)) return {};
  return {fields.begin(), fields.end()};
}

std::vector<std::vector<std::string>> split_preview(std::string_view text, const TextImportOptions& options,
                                                    std::size_t max, std::size_t max_field_chars) {
  std::vector<std::vector<std::string>> out;
  RecordSplitter splitter(text, options);
  std::vector<std::string_view> fields;
  while (out.size() < max && splitter.next(fields)) {
    const std::size_t shown = std::min(fields.size(), kMaxPreviewColumns);
    std::vector<std::string> row;
    row.reserve(shown);
    const bool fixed = std::holds_alternative<FixedWidth>(options.split);
    for (std::size_t i = 0; i < shown; ++i) {
      const std::string_view f = fixed ? engine_formula::value::trim_unicode(fields[i]) : fields[i];
      row.emplace_back(cut_field(f, max_field_chars));
    }
    out.push_back(std::move(row));
  }
  return out;
}

SettledFormats settle_date_orders(std::string_view text, const TextImportOptions& options, std::size_t max) {
  DateOrderVotes votes;
  RecordSplitter splitter(text, options);
  std::vector<std::string_view> fields;
  for (std::size_t n = 0; n < max && splitter.next(fields); ++n) votes.add(fields);
  return votes.settle(options);
}

std::vector<std::optional<DateOrder>> date_orders(const SettledFormats& settled) {
  std::vector<std::optional<DateOrder>> out;
  out.reserve(settled.formats.size());
  for (const ColumnFormat& f : settled.formats) {
    const auto* date = std::get_if<column_format::Date>(&f);
    out.push_back(date ? std::optional(date->order) : std::nullopt);
  }
  return out;
}

}  // namespace model_sheet::textio
