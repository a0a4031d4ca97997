// The undo host: one per document window. It owns the document, the stacks
// of commands that undo and redo its edits, the revision counter and the
// saved marker, and answers every edit, undo and redo with an Envelope. It is
// generic: any document type that names its command, patch and error types
// and applies one command can be driven by it, so the host knows nothing of
// spreadsheets.
#pragma once

#include <concepts>
#include <cstddef>
#include <deque>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

#include "app_common/undo/revision.h"
#include "codec/json/record.h"

namespace app_common {

// A patch: an empty value by default construction (what a step that did
// nothing reports), and folding a later patch into this one.
template <class P>
concept Patch = std::default_initializable<P> && std::movable<P> && requires(P& p, P&& later) {
  p.merge(std::move(later));
};

// A document: it names its Command, Patch and Error types, and apply either
// changes the document and gives a result with an optional `inverse` command
// and a `patch`, or gives the document's error and changes nothing.
template <class D>
concept Document = std::movable<D> && requires {
  typename D::Command;
  typename D::Patch;
  typename D::Error;
} && Patch<typename D::Patch> && requires(D& d, const typename D::Command& c) {
  { d.apply(c)->inverse } -> std::convertible_to<const std::optional<typename D::Command>&>;
  { d.apply(c)->patch } -> std::convertible_to<const typename D::Patch&>;
  { d.apply(c).error() } -> std::convertible_to<const typename D::Error&>;
};

// The reply to an apply, undo or redo: the step's patch with the host's state
// after it. JSON members in this order, all always written.
template <class P>
struct Envelope {
  Revision revision = 0;
  P patch{};
  bool can_undo = false;
  bool can_redo = false;
  bool dirty = false;

  static constexpr auto json = [] {
    using namespace codec::json;
    return members("Envelope", required("revision", &Envelope::revision), required("patch", &Envelope::patch),
                   required("canUndo", &Envelope::can_undo), required("canRedo", &Envelope::can_redo),
                   required("dirty", &Envelope::dirty));
  }();
};

// A document that can tell a replay of undo or redo (which restores states
// the user already had) from an edit: it is given `true` for those.
template <class D>
concept ReplayAware = Document<D> && requires(D& d, const typename D::Command& c) {
  { d.apply(c, true)->inverse } -> std::convertible_to<const std::optional<typename D::Command>&>;
};

// A document that can tell from a successful result that the step changed
// nothing at all (an edit that is no edit).
template <class D>
concept NoEditAware = Document<D> && requires(D& d, const typename D::Command& c) {
  { D::changed_nothing(*d.apply(c)) } -> std::convertible_to<bool>;
};

// A document that can tell from a successful result that the step changed
// only how the document is looked at (a zoom), not the document itself.
template <class D>
concept ViewAware = Document<D> && requires(D& d, const typename D::Command& c) {
  { D::view_only(*d.apply(c)) } -> std::convertible_to<bool>;
};

// A document that can join the undo of a step to the undo of the step
// before it, so that one undo reverts both: `later` is undone first. On
// failure (out of memory) both are left as they were.
template <class D>
concept JoinAware = Document<D> &&
    requires(typename D::Command& later, typename D::Command& earlier) {
  { D::join_undo(later, earlier) } -> std::convertible_to<typename D::Command>;
};

template <Document D>
class Host {
 public:
  using Command = typename D::Command;
  using PatchType = typename D::Patch;
  using Error = typename D::Error;
  using Env = Envelope<PatchType>;

  // A host around `document` keeping at most `limit` undo entries: both
  // stacks empty, revision 0, clean (saved at depth 0).
  Host(D document, std::size_t limit) : document_(std::move(document)), limit_(limit) {}

  // Applies the command. On failure nothing of the host changes. A step
  // that the document reports as changing nothing is no edit: the stacks,
  // the revision and the saved marker stay, and the answer is current().
  // Any other successful step empties the redo stack: its commands were
  // captured against the state before this step. A step with an inverse
  // pushes it (trimming to the limit); a step without one leaves the undo
  // stack and makes the document dirty until the next save or replacement.
  //
  // `follows` names the revision of the edit this step finishes (a page
  // that widens the columns a pivot command filled, once it has measured
  // them): while that edit is still the newest, its undo entry on top and
  // nothing saved since, the step's inverse joins that entry, so that one
  // undo reverts the whole of what the user did. Otherwise the step is an
  // edit of its own.
  [[nodiscard]] std::expected<Env, Error> apply(Command command,
                                                std::optional<Revision> follows = std::nullopt) {
    auto result = document_.apply(command);
    if (!result) return std::unexpected(std::move(result.error()));
    if constexpr (NoEditAware<D>) {
      if (D::changed_nothing(*result)) return current();
    }
    // A view step is no edit: nothing to undo, the saved marker and the
    // stacks stay, so it neither dirties nor cleans the document; it is
    // still a revision, and the next save writes the view.
    if constexpr (ViewAware<D>) {
      if (D::view_only(*result)) {
        ++revision_;
        return envelope(std::move(result->patch));
      }
    }
    bool forced_dirty = false;
    if (!result->inverse) {
      redo_.clear();
      saved_.reset();
      forced_dirty = true;
      newest_.reset();
    } else if (joins(follows)) {
      join_newest(*result->inverse);
      newest_ = revision_ + 1;
    } else {
      const std::size_t depth = undo_.size();
      keep(undo_, std::move(*result->inverse));
      redo_.clear();
      // The saved state lay in the redo future that is being discarded.
      if (saved_ && *saved_ > depth) saved_.reset();
      trim();
      newest_ = revision_ + 1;
    }
    ++revision_;
    Env env = envelope(std::move(result->patch));
    if (forced_dirty) env.dirty = true;
    return env;
  }

  // Applies the newest undo entry. None when there is nothing to undo; on
  // success its inverse, when there is one, goes on the redo stack. A
  // failing entry ends the undo history: the document is as the failed step
  // left it (unchanged), and that entry and every older one are dropped,
  // because each older inverse was captured against a state the document
  // no longer reaches (running one now would make a state the user never
  // had). The redo stack stays (it follows the unchanged state) and the
  // saved marker moves down with the dropped depth; the revision stays.
  [[nodiscard]] std::expected<std::optional<Env>, Error> undo() { return step(undo_, redo_, false); }

  // As undo, from the redo stack onto the undo stack, which is then trimmed.
  // A failing entry ends the redo history the same way: it and every newer
  // entry are dropped, and so is a saved state that only they reached.
  [[nodiscard]] std::expected<std::optional<Env>, Error> redo() { return step(redo_, undo_, true); }

  // Installs a new document: both stacks emptied, clean at depth 0, the
  // revision raised; the limit stays.
  void replace(D document) {
    document_ = std::move(document);
    undo_.clear();
    redo_.clear();
    saved_ = 0;
    ++revision_;
  }

  // Drops the oldest undo entries beyond the limit; the saved marker moves
  // down with them and is lost when its entry falls off.
  void trim() {
    if (undo_.size() <= limit_) return;
    const std::size_t drop = undo_.size() - limit_;
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
    if (saved_ && *saved_ >= drop)
      *saved_ -= drop;
    else
      saved_.reset();
  }

  // The envelope of a step that did nothing: the empty patch and the
  // current state, revision unchanged.
  [[nodiscard]] Env current() const { return envelope(PatchType{}); }

  // After a save: the document now equals the state at the current depth.
  void mark_saved() noexcept { saved_ = undo_.size(); }
  // After restoring a recovery copy: no depth gives the saved state.
  void clear_saved() noexcept { saved_.reset(); }

  [[nodiscard]] const D& document() const noexcept { return document_; }
  [[nodiscard]] D& document() noexcept { return document_; }
  [[nodiscard]] Revision revision() const noexcept { return revision_; }
  [[nodiscard]] std::optional<std::size_t> saved() const noexcept { return saved_; }
  [[nodiscard]] std::size_t limit() const noexcept { return limit_; }
  [[nodiscard]] std::size_t undo_depth() const noexcept { return undo_.size(); }
  [[nodiscard]] std::size_t redo_depth() const noexcept { return redo_.size(); }
  [[nodiscard]] bool can_undo() const noexcept { return !undo_.empty(); }
  [[nodiscard]] bool can_redo() const noexcept { return !redo_.empty(); }
  [[nodiscard]] bool dirty() const noexcept { return !saved_ || *saved_ != undo_.size(); }
  // The stored commands, oldest first.
  [[nodiscard]] const std::deque<Command>& undo_stack() const noexcept { return undo_; }
  [[nodiscard]] const std::deque<Command>& redo_stack() const noexcept { return redo_; }

 private:
  Env envelope(PatchType patch) const {
    return Env{revision_, std::move(patch), can_undo(), can_redo(), dirty()};
  }

  std::expected<std::optional<Env>, Error> step(std::deque<Command>& from, std::deque<Command>& to, bool trim_after) {
    if (from.empty()) return std::optional<Env>{};
    auto result = replay(from.back());
    if (!result) {
      // The document is unchanged, at the current depth. A failed undo
      // drops the whole undo stack, so the current state becomes depth 0
      // and every state of the redo future moves down with it; saved
      // states below the current depth can no longer be reached. A failed
      // redo drops the whole redo future and any saved state in it.
      const std::size_t depth = undo_.size();
      if (!trim_after) {
        if (saved_ && *saved_ >= depth)
          *saved_ -= depth;
        else
          saved_.reset();
      } else if (saved_ && *saved_ > depth) {
        saved_.reset();
      }
      from.clear();
      return std::unexpected(std::move(result.error()));
    }
    if (result->inverse) keep(to, std::move(*result->inverse));
    from.pop_back();
    if (trim_after) trim();
    ++revision_;
    return std::optional<Env>{envelope(std::move(result->patch))};
  }

  // Pushes the inverse of a step just applied. Should the stack find no
  // room, the step is undone through that inverse before the failure goes
  // on: the document never holds a change that no stack records.
  void keep(std::deque<Command>& stack, Command&& inverse) {
    try {
      stack.push_back(std::move(inverse));
    } catch (...) {
      (void)replay(inverse);
      throw;
    }
  }

  // Whether a step following the edit at revision `follows` joins its undo
  // entry: that edit pushed the newest entry, nothing has happened since
  // (every step raises the revision), and no save lies between them, whose
  // depth would then name a state the document no longer has.
  bool joins(std::optional<Revision> follows) const noexcept {
    if constexpr (JoinAware<D>)
      return follows && newest_ && *follows == revision_ && *newest_ == revision_ &&
             !undo_.empty() && !(saved_ && *saved_ == undo_.size());
    else
      return false;
  }

  // The newest undo entry becomes the join of `inverse` and itself. Should
  // the join find no room, the step is undone through its inverse before
  // the failure goes on, as keep() does.
  void join_newest(Command& inverse) {
    if constexpr (JoinAware<D>) {
      try {
        Command joined = D::join_undo(inverse, undo_.back());
        undo_.back() = std::move(joined);
      } catch (...) {
        (void)replay(inverse);
        throw;
      }
    }
  }

  // Undo and redo tell the document that they replay a stored step.
  auto replay(const Command& command) {
    if constexpr (ReplayAware<D>)
      return document_.apply(command, true);
    else
      return document_.apply(command);
  }

  // Declaration order of the host's state: saved marker, document, stacks,
  // revision, limit.
  std::optional<std::size_t> saved_ = 0;
  D document_;
  std::deque<Command> undo_;
  std::deque<Command> redo_;
  Revision revision_ = 0;
  std::size_t limit_;
  // The revision of the edit that pushed the newest undo entry, while that
  // entry is still the newest thing that happened.
  std::optional<Revision> newest_;
};

}  // namespace app_common
