// The note, threaded-comment, person and hyperlink commands (kinds 58 to
// 70). Optional members read null and absence alike as "not given"; for a
// hyperlink's tooltip and text an empty string counts as not given too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/json/record.h"
#include "model_sheet/annotations/hyperlink.h"
#include "model_sheet/annotations/note.h"
#include "model_sheet/annotations/person.h"

namespace calc_core {

namespace annotation_json {
// An optional text where "" means not given, as null does.
struct EmptyAsNone {
  using Text = std::optional<std::string>;
  static codec::json::Status read(const codec::json::Reader& r, const codec::json::Value& v, Text& out) {
    if (auto s = codec::json::Codec<Text>::read(r, v, out); !s) return s;
    if (out && out->empty()) out.reset();
    return {};
  }
  static void write(codec::json::Writer& w, const Text& t) { codec::json::Codec<Text>::write(w, t); }
  static std::string expecting() { return codec::json::Codec<Text>::expecting(); }
};
}  // namespace annotation_json

// Creates or replaces the note of a cell; a member not given keeps the old
// note's value (a new note: empty author, hidden, default box).
struct SetNote {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::vector<model_sheet::annotations::NoteRun> text;
  std::optional<std::string> author;
  std::optional<bool> visible;
  std::optional<model_sheet::annotations::NoteBounds> bounds;
  friend bool operator==(const SetNote&, const SetNote&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetNote;
    return members("SetNote", required("sheet", &S::sheet), required("row", &S::row), required("col", &S::col),
                   required("text", &S::text), optional_trailing("author", &S::author).skip_if_empty(),
                   optional_trailing("visible", &S::visible).skip_if_empty(),
                   optional_trailing("bounds", &S::bounds).skip_if_empty());
  }();
};

// The notes, or the threads, whose cells lie in a rectangle.
struct DeleteNote {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const DeleteNote&, const DeleteNote&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = DeleteNote;
    return members("DeleteNote", required("sheet", &S::sheet), required("r0", &S::r0), required("c0", &S::c0),
                   required("r1", &S::r1), required("c1", &S::c1));
  }();
};

// Not given: the note's setting is inverted.
struct ShowHideNote {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::optional<bool> visible;
  friend bool operator==(const ShowHideNote&, const ShowHideNote&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = ShowHideNote;
    return members("ShowHideNote", required("sheet", &S::sheet), required("row", &S::row), required("col", &S::col),
                   optional_trailing("visible", &S::visible).skip_if_empty());
  }();
};

// `author` writes the threads made from notes without an author name.
struct ConvertNotesToComments {
  std::uint32_t sheet = 0;
  model_sheet::annotations::Person author;
  std::string date;
  friend bool operator==(const ConvertNotesToComments&, const ConvertNotesToComments&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = ConvertNotesToComments;
    return members("ConvertNotesToComments", required("sheet", &S::sheet), required("author", &S::author),
                   required("date", &S::date));
  }();
};

// A new thread on a cell, or (ReplyComment) a reply to the cell's thread.
struct AddComment {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
  model_sheet::annotations::Person author;
  std::string date;
  friend bool operator==(const AddComment&, const AddComment&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = AddComment;
    return members("AddComment", required("sheet", &S::sheet), required("row", &S::row), required("col", &S::col),
                   required("text", &S::text), required("author", &S::author), required("date", &S::date));
  }();
};
struct ReplyComment {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string text;
  model_sheet::annotations::Person author;
  std::string date;
  friend bool operator==(const ReplyComment&, const ReplyComment&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = ReplyComment;
    return members("ReplyComment", required("sheet", &S::sheet), required("row", &S::row),
                   required("col", &S::col), required("text", &S::text), required("author", &S::author),
                   required("date", &S::date));
  }();
};

// `id`: the thread's own (its first comment) or one of its replies'.
struct EditComment {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string id;
  std::string text;
  friend bool operator==(const EditComment&, const EditComment&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = EditComment;
    return members("EditComment", required("sheet", &S::sheet), required("row", &S::row), required("col", &S::col),
                   required("id", &S::id), required("text", &S::text));
  }();
};

struct DeleteReply {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  std::string id;
  friend bool operator==(const DeleteReply&, const DeleteReply&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = DeleteReply;
    return members("DeleteReply", required("sheet", &S::sheet), required("row", &S::row), required("col", &S::col),
                   required("id", &S::id));
  }();
};

struct DeleteThread {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const DeleteThread&, const DeleteThread&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = DeleteThread;
    return members("DeleteThread", required("sheet", &S::sheet), required("r0", &S::r0), required("c0", &S::c0),
                   required("r1", &S::r1), required("c1", &S::c1));
  }();
};

struct ResolveThread {
  std::uint32_t sheet = 0;
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  bool resolved = false;
  friend bool operator==(const ResolveThread&, const ResolveThread&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = ResolveThread;
    return members("ResolveThread", required("sheet", &S::sheet), required("row", &S::row),
                   required("col", &S::col), required("resolved", &S::resolved));
  }();
};

// The current user among the workbook's people.
struct SetUser {
  std::string name;
  std::string initials;
  friend bool operator==(const SetUser&, const SetUser&) = default;
  static constexpr auto json = codec::json::members("SetUser", codec::json::required("name", &SetUser::name),
                                                    codec::json::required("initials", &SetUser::initials));
};

// A link over a rectangle; `text`, when given, is also the top-left cell's
// new input. The target is stored as given, whatever its scheme.
struct SetHyperlink {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  model_sheet::annotations::LinkTarget target;
  std::optional<std::string> tooltip;
  std::optional<std::string> text;
  friend bool operator==(const SetHyperlink&, const SetHyperlink&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = SetHyperlink;
    return members("SetHyperlink", required("sheet", &S::sheet), required("r0", &S::r0), required("c0", &S::c0),
                   required("r1", &S::r1), required("c1", &S::c1), required("target", &S::target),
                   optional_trailing("tooltip", &S::tooltip).skip_if_empty().with<annotation_json::EmptyAsNone>(),
                   optional_trailing("text", &S::text).skip_if_empty().with<annotation_json::EmptyAsNone>());
  }();
};

struct RemoveHyperlink {
  std::uint32_t sheet = 0;
  std::uint32_t r0 = 0;
  std::uint32_t c0 = 0;
  std::uint32_t r1 = 0;
  std::uint32_t c1 = 0;
  friend bool operator==(const RemoveHyperlink&, const RemoveHyperlink&) = default;
  static constexpr auto json = [] {
    using namespace codec::json;
    using S = RemoveHyperlink;
    return members("RemoveHyperlink", required("sheet", &S::sheet), required("r0", &S::r0), required("c0", &S::c0),
                   required("r1", &S::r1), required("c1", &S::c1));
  }();
};

}  // namespace calc_core
