// Threaded comments: a first comment fixed to one cell with its replies, the
// mentions inside each text and a resolved flag; the test every stored
// thread passes, and the JSON forms of threads and replies.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/annotations/person.h"
#include "model_sheet/workbook/error.h"

namespace model_sheet::annotations {

struct Reply {
  std::string id;
  Person author;
  std::string date;  // free text, never parsed
  std::string text;
  std::vector<Mention> mentions;
  friend bool operator==(const Reply&, const Reply&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    using R = Reply;
    return members("Reply", required("id", &R::id), required("author", &R::author), required("date", &R::date),
                   required("text", &R::text), defaulted("mentions", &R::mentions).skip_if_empty());
  }();
};

struct Thread {
  std::string id;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  Person author;
  std::string date;  // free text, never parsed
  std::string text;
  bool resolved = false;
  std::vector<Reply> replies;
  std::vector<Mention> mentions;
  friend bool operator==(const Thread&, const Thread&) = default;

  static constexpr auto json = [] {
    using namespace codec::json;
    using T = Thread;
    return members("Thread", required("id", &T::id), required("row", &T::row), required("col", &T::col),
                   required("author", &T::author), required("date", &T::date), required("text", &T::text),
                   defaulted("resolved", &T::resolved).skip_if_default(),
                   defaulted("replies", &T::replies).skip_if_empty(),
                   defaulted("mentions", &T::mentions).skip_if_empty());
  }();
};

// What every stored thread satisfies: its cell on the grid ("cell outside
// the sheet"), a non-empty id on the thread and on every reply ("comment
// without id"); the first failing test is reported as InvalidAnnotation.
[[nodiscard]] std::expected<void, Error> check_thread(const Thread& thread);

}  // namespace model_sheet::annotations
