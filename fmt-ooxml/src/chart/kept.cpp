// Chart parts kept as text.
#include "chart/kept.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "codec/xml.h"

namespace fmt_ooxml::chart {

namespace {

namespace cx = codec::xml;

// Relationship attributes are recognised by these namespace URIs and not by the customary "r"
// prefix, so a part that binds another prefix is handled alike. The second URI is the one used by
// the strict form of the standard.
constexpr std::string_view kRelNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kRelNamespaceStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";

bool is_dropped_kind(std::string_view local) { return local == "userShapes" || local == "externalData"; }

// The namespace bindings in scope: (prefix, uri), innermost last.
class Scope {
 public:
  // Must be called for a copied start tag even when it declares nothing: the mark it leaves is
  // what the pop at the matching end tag takes back.
  void push(std::vector<std::pair<std::string, std::string>> own) {
    marks_.push_back(bindings_.size());
    for (auto& b : own) bindings_.push_back(std::move(b));
  }
  void pop() {
    if (marks_.empty()) return;
    bindings_.resize(marks_.back());
    marks_.pop_back();
  }
  // `own` holds the declarations of the element in hand, which is not pushed yet. They are
  // searched first because they shadow outer ones, and both lists are searched from the back so
  // that the innermost binding wins.
  std::optional<std::string_view> uri(std::string_view prefix,
                                      const std::vector<std::pair<std::string, std::string>>& own) const {
    for (auto it = own.rbegin(); it != own.rend(); ++it)
      if (it->first == prefix) return it->second;
    for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it)
      if (it->first == prefix) return it->second;
    return std::nullopt;
  }

 private:
  std::vector<std::pair<std::string, std::string>> bindings_;
  std::vector<std::size_t> marks_;
};

// Decides which relationships can be kept and gathers them on the way: decided_ remembers both
// answers, kept_ holds only the accepted ones. The links are held by reference and must outlive
// the object.
class Keeper {
 public:
  explicit Keeper(const ChartLinks& links) : links_(links) {}

  // Whether relationship `id` can be kept; decided once per id.
  bool keepable(const std::string& id) {
    if (auto it = decided_.find(id); it != decided_.end()) return it->second;
    bool ok = false;
    const Relationship* rel = links_.relationships ? links_.relationships->get(id) : nullptr;
    if (rel && rel->external) {
      kept_.emplace(id, core_model::chart::KeptRelationship{rel->id, rel->rel_type, rel->target, true, std::nullopt});
      ok = true;
    } else if (rel && links_.target) {
      if (auto part = links_.target(*rel); part && !part->has_relationships) {
        kept_.emplace(id, core_model::chart::KeptRelationship{rel->id, rel->rel_type, rel->target, false,
                                                              std::move(part->part)});
        ok = true;
      }
    }
    decided_.emplace(id, ok);
    return ok;
  }

  // The kept relationships in the order of the relationship part.
  std::vector<core_model::chart::KeptRelationship> parts() && {
    std::vector<core_model::chart::KeptRelationship> out;
    if (!links_.relationships) return out;
    for (const Relationship& r : *links_.relationships) {
      auto it = kept_.find(r.id);
      if (it == kept_.end()) continue;
      out.push_back(std::move(it->second));
      // Taking the entry out keeps an id that occurs twice in the relationship part from being put
      // out again after its content was moved away.
      kept_.erase(it);
    }
    return out;
  }

 private:
  const ChartLinks& links_;
  std::map<std::string, bool, std::less<>> decided_;
  std::map<std::string, core_model::chart::KeptRelationship, std::less<>> kept_;
};

}  // namespace

KeptText keep_text(std::string_view bytes, const ChartLinks& links) {
  KeptText out;
  Keeper keeper(links);
  Scope scope;
  std::string copy;
  copy.reserve(bytes.size());
  std::size_t user_shapes = 0;
  std::vector<std::string> lost;  // relationship ids whose naming element was left out
  bool changed = false;
  bool failed = false;
  cx::Tokenizer tok(bytes);
  std::string scratch;
  std::size_t depth = 0;  // open elements copied
  for (;;) {
    auto ev = tok.next();
    if (!ev) {
      failed = true;
      break;
    }
    if (ev->kind == cx::EventKind::Eof) break;
    if (ev->kind == cx::EventKind::End) {
      copy.append(ev->raw);
      scope.pop();
      if (depth > 0) --depth;
      continue;
    }
    if (ev->kind != cx::EventKind::Start && ev->kind != cx::EventKind::Empty) {
      copy.append(ev->raw);
      continue;
    }
    const bool start = ev->kind == cx::EventKind::Start;
    bool drop = is_dropped_kind(cx::local_name(ev->name));
    if (drop) ++user_shapes;
    std::vector<std::pair<std::string, std::string>> own;
    std::vector<std::pair<std::string_view, std::string>> prefixed;  // (prefix, value) of prefixed attributes
    if (!drop) {
      auto attrs = ev->attributes();
      while (auto a = attrs.next()) {
        if (a->malformed) continue;
        // The value is copied below because `scratch` is used again for the next attribute.
        auto value = cx::normalize_attribute(a->raw_value, scratch);
        if (!value) continue;
        const std::string_view p = cx::prefix(a->name);
        if (p == "xmlns") {
          own.emplace_back(std::string(cx::local_name(a->name)), std::string(*value));
        } else if (!p.empty() && p != "xml") {
          prefixed.emplace_back(p, std::string(*value));
        }
      }
      // Prefixes are resolved only after the attribute loop, since an xmlns declaration may follow
      // the attribute that uses it on the same tag. The loop does not stop at the first failure,
      // so that every id that cannot be kept gets its note.
      for (const auto& [p, value] : prefixed) {
        auto uri = scope.uri(p, own);
        if (!uri || (*uri != kRelNamespace && *uri != kRelNamespaceStrict)) continue;
        if (!keeper.keepable(value)) {
          drop = true;
          if (std::find(lost.begin(), lost.end(), value) == lost.end()) lost.push_back(value);
        }
      }
    }
    // At depth 0 the element is the root, and without it nothing remains to keep; the result then
    // carries no text, parts or notes.
    if (drop && depth == 0 && !is_dropped_kind(cx::local_name(ev->name))) {
      out.root_lost = true;
      return out;
    }
    if (drop) {
      changed = true;
      // An empty element has no content to skip. A left out element was never pushed, so scope and
      // depth stay as they are.
      if (start && !tok.skip_element()) {
        failed = true;
        break;
      }
      continue;
    }
    copy.append(ev->raw);
    if (start) {
      scope.push(std::move(own));
      ++depth;
    }
  }
  // After a tokenizer failure the copy is incomplete, so the input bytes are returned whole; the
  // notes are then withheld too, because nothing was left out.
  if (failed || !changed) {
    out.xml.assign(bytes);
  } else {
    out.xml = std::move(copy);
  }
  if (user_shapes > 0 && !failed) out.notes.emplace_back("chart user shapes / external data dropped");
  if (!failed) {
    for (const std::string& id : lost) {
      out.notes.push_back("chart part link " + error::debug_quoted(id) + " dropped: its target cannot be kept");
    }
  }
  out.parts = std::move(keeper).parts();
  return out;
}

}  // namespace fmt_ooxml::chart
