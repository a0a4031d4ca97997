// The entry: read the request, handle it once, write the outcome into one
// buffer. Every failure, a request that is not JSON included, is a reply.
#include "calc_core/dispatch/dispatch.h"

#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "codec/huge_pages.h"
#include "codec/kept_buffer.h"
#include "codec/json.h"
#include "document/reply_head.h"
#include "file_requests.h"
#include "steps.h"

namespace calc_core::dispatch {

namespace {

constexpr std::size_t kFirstCapacity = 128;
// About what one cell of a snapshot or a patch takes in the reply.
constexpr std::size_t kSnapshotCellBytes = 96;
constexpr std::size_t kPatchCellBytes = 88;

// Room for the whole reply at once where the outcome tells its size (a
// snapshot's cells, or about how many its block holds; a patch's cells), so
// that a large reply is not copied as it grows.
std::size_t first_capacity(const std::expected<Response, DispatchError>& outcome) {
  if (!outcome) return kFirstCapacity;
  const ResponseVariant& response = *outcome;
  if (const auto* patch = std::get_if<reply::Patch>(&response)) {
    std::size_t cells = 0;
    for (const SheetCells& group : patch->envelope.patch.cells)
      if (!group.cells.texts.taken) cells += group.cells.count();
    return kFirstCapacity + cells * kPatchCellBytes;
  }
  if (const auto* pictures = std::get_if<reply::Pictures>(&response)) {
    // the images' base64 text is nearly all of it: one buffer, never regrown
    std::size_t bytes = kFirstCapacity;
    for (const auto& p : pictures->pictures) bytes += 512 + p.name.size() + p.descr.size();
    for (const auto& m : pictures->media) bytes += 128 + (m.data ? (m.data->size() + 2) / 3 * 4 : 0);
    return bytes;
  }
  if (const auto* one = std::get_if<reply::PictureMedia>(&response))
    return kFirstCapacity + 128 + (one->media.bytes().size() + 2) / 3 * 4;
  const auto* snapshot = std::get_if<reply::Snapshot>(&response);
  if (!snapshot) return kFirstCapacity;
  const SnapshotCells& cells = snapshot->snapshot.cells;
  return kFirstCapacity + (cells.block ? cells.block->estimate : cells.size()) * kSnapshotCellBytes;
}

// The reply when the outcome cannot be written: the writer's text as the
// message, or an empty text when even that cannot be encoded.
std::string internal_reply(std::string_view message) noexcept {
  std::string quoted;
  try {
    codec::json::append_quoted(quoted, message);
  } catch (...) {
    quoted = "\"\"";
  }
  try {
    return "{\"err\":{\"code\":\"internal\",\"message\":" + quoted + "}}";
  } catch (...) {
    return {};
  }
}

// The longest group of a patch reply whose written views are one run of
// bytes with room before them, or null.
CellViewTexts* longest_joined(std::expected<Response, DispatchError>& outcome) {
  if (!outcome) return nullptr;
  ResponseVariant& response = *outcome;
  auto* patch = std::get_if<reply::Patch>(&response);
  if (!patch) return nullptr;
  CellViewTexts* longest = nullptr;
  for (SheetCells& group : patch->envelope.patch.cells) {
    CellViewTexts& texts = group.cells.texts;
    if (texts.joined && texts.head > 0 && !texts.empty() && (!longest || texts.bytes.size() > longest->bytes.size()))
      longest = &texts;
  }
  return longest;
}

}  // namespace

std::string write_reply(std::expected<Response, DispatchError>&& outcome) {
  CellViewTexts* longest = longest_joined(outcome);
  if (!longest) return write_reply(std::as_const(outcome));
  // The rest of the reply is written around the group, which leaves its
  // place; the group's bytes are then the reply's buffer.
  std::string views = std::move(longest->bytes);
  const std::size_t head = longest->head;
  longest->bytes = {};
  longest->taken = true;
  std::string rest = write_reply(std::as_const(outcome));
  const std::size_t at = longest->taken_at;
  // A reply that could not be written is its "internal" text, which holds
  // no views.
  if (!rest.starts_with("{\"ok\":") || at == 0 || at > rest.size()) return rest;
  set_reply_head(at);
  try {
    if (at <= head) {
      std::memcpy(views.data() + (head - at), rest.data(), at);
      views.erase(0, head - at);
    } else {
      // More before the group than its room holds (a long sheet list): the
      // views are copied after it.
      views.replace(0, head, rest, 0, at);
    }
    views.append(rest, at);
    return views;
  } catch (const std::bad_alloc&) {
    return internal_reply("out of memory");
  }
}

std::string write_reply(const std::expected<Response, DispatchError>& outcome) {
  try {
    std::string out = codec::memory::reply_buffers().take(first_capacity(outcome));
    codec::memory::prefer_huge_pages(out);
    codec::json::Writer w(out);
    w.begin_object();
    if (outcome) {
      w.key("ok");
      codec::json::write_value(w, *outcome);
    } else {
      w.key("err");
      w.begin_object();
      w.key("code");
      w.string(outcome.error().code);
      w.key("message");
      w.string(outcome.error().message);
      w.end_object();
    }
    w.end_object();
    if (w.failed()) return internal_reply(w.error()->text());
    return out;
  } catch (const std::bad_alloc&) {
    return internal_reply("out of memory");
  } catch (const std::exception& e) {
    return internal_reply(e.what());
  }
}

std::string dispatch(CalcHost& host, std::string_view text) {
  try {
    auto request = read_request(text);
    if (!request) return write_reply(std::unexpected(read_failure(request.error())));
    return write_reply(handle(host, std::move(*request)));
  } catch (const std::bad_alloc&) {
    return internal_reply("out of memory");
  } catch (const std::exception& e) {
    return internal_reply(e.what());
  }
}

std::string open_xlsx(CalcHost& host, std::string_view bytes, const std::string& name) {
  try {
    // As handle() marks every request's patches.
    host.document().text_patches = true;
    return write_reply(file_requests::open_xlsx_bytes(host, bytes, name));
  } catch (const std::bad_alloc&) {
    return internal_reply("out of memory");
  } catch (const std::exception& e) {
    return internal_reply(e.what());
  }
}

void release_reply(std::string&& reply) noexcept { codec::memory::reply_buffers().give_back(std::move(reply)); }

}  // namespace calc_core::dispatch
