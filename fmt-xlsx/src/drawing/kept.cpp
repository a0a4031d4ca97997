// Drawing objects kept as the file had them: their elements cut out of the
// drawing part's bytes with the namespaces they rely on, and their text.
#include "drawing/kept.h"

#include <algorithm>
#include <set>
#include <vector>

#include "codec/xml.h"

namespace fmt_xlsx::drawing {

namespace {

namespace cx = codec::xml;

constexpr std::string_view kRelNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view kRelNamespaceStrict = "http://purl.oclc.org/ooxml/officeDocument/relationships";

using Declarations = std::vector<std::pair<std::string_view, std::string_view>>;

bool is_keepable(std::string_view local) {
  return local == "sp" || local == "cxnSp" || local == "grpSp" || local == "graphicFrame" || local == "AlternateContent";
}

// The namespace declarations of a tag: (attribute name, value as written).
Declarations declarations_of(const cx::Event& tag) {
  Declarations out;
  auto attrs = tag.attributes();
  while (auto a = attrs.next()) {
    if (a->malformed) continue;
    if (a->name == "xmlns" || a->name.starts_with("xmlns:")) out.emplace_back(a->name, a->raw_value);
  }
  return out;
}

// The relationships namespace prefixes a tag declares.
void note_rel_prefixes(const Declarations& list, std::set<std::string, std::less<>>& prefixes) {
  for (const auto& [name, value] : list) {
    if (name.size() > 6 && (value == kRelNamespace || value == kRelNamespaceStrict)) prefixes.emplace(name.substr(6));
  }
}

// Calls `at` with every attribute of the element in the relationships
// namespace: a prefix some declaration in scope or inside it binds to that
// namespace. Prefixes bound once anywhere count everywhere: a rare file may
// keep an object less than it could, never one it should not. False when
// the element cannot be read through.
template <class At>
bool each_relationship_attribute(std::string_view element, const Declarations& scope, At at) {
  std::set<std::string, std::less<>> rel_prefixes;
  note_rel_prefixes(scope, rel_prefixes);
  cx::Tokenizer tok(element);
  for (;;) {
    auto ev = tok.next();
    if (!ev) return false;
    if (ev->kind == cx::EventKind::Eof) return true;
    if (ev->kind != cx::EventKind::Start && ev->kind != cx::EventKind::Empty) continue;
    note_rel_prefixes(declarations_of(*ev), rel_prefixes);
    auto attrs = ev->attributes();
    while (auto a = attrs.next()) {
      const std::string_view p = cx::prefix(a->name);
      if (!a->malformed && !p.empty() && p != "xmlns" && rel_prefixes.contains(p)) at(*a);
    }
  }
}

// The relationship ids an element names, each once; an empty value names
// none (a link to a place in this workbook).
std::optional<std::vector<std::string>> relationship_ids(std::string_view element, const Declarations& scope) {
  std::vector<std::string> ids;
  const bool read = each_relationship_attribute(element, scope, [&](const cx::Attribute& a) {
    if (!a.raw_value.empty() && std::ranges::find(ids, a.raw_value) == ids.end()) ids.emplace_back(a.raw_value);
  });
  if (!read) return std::nullopt;
  return ids;
}

// The element with the declarations of its ancestors it does not make
// itself added after its name, the anchor's before the root's.
std::string standing_alone(const cx::Event& tag, std::string_view element, const Declarations& anchor,
                           const Declarations& root) {
  std::set<std::string_view> made;
  for (const auto& [name, value] : declarations_of(tag)) made.insert(name);
  std::string added;
  for (const Declarations* list : {&anchor, &root}) {
    for (const auto& [name, value] : *list) {
      if (!made.insert(name).second) continue;
      const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
      added += ' ';
      added += name;
      added += '=';
      added += quote;
      added += value;
      added += quote;
    }
  }
  std::string out(element);
  out.insert(1 + tag.name.size(), added);
  return out;
}

}  // namespace

std::map<std::pair<std::size_t, std::size_t>, KeptObject> kept_objects(std::string_view drawing) {
  std::map<std::pair<std::size_t, std::size_t>, KeptObject> out;
  cx::Tokenizer tok(drawing);
  Declarations root, anchor;
  std::size_t anchors = 0, objects = 0;
  for (;;) {
    auto ev = tok.next();
    if (!ev) return {};
    if (ev->kind == cx::EventKind::Eof) break;
    const bool start = ev->kind == cx::EventKind::Start;
    if (!start && ev->kind != cx::EventKind::Empty) continue;
    const std::size_t depth = tok.depth() - (start ? 1 : 0);
    if (depth == 0) {
      root = declarations_of(*ev);
    } else if (depth == 1) {
      ++anchors;
      objects = 0;
      anchor = declarations_of(*ev);
    } else if (depth == 2) {
      const std::size_t object = objects++;
      std::string_view element = ev->raw;
      if (start) {
        auto sub = tok.skip_element();
        if (!sub) return {};
        element = sub->outer;
      }
      if (!is_keepable(cx::local_name(ev->name))) continue;
      Declarations scope = anchor;
      scope.insert(scope.end(), root.begin(), root.end());
      out.emplace(std::pair{anchors - 1, object},
                  KeptObject{standing_alone(*ev, element, anchor, root), relationship_ids(element, scope)});
    }
  }
  return out;
}

KeptObject kept_element(std::string_view root_tag, std::string_view element) {
  Declarations root;
  cx::Tokenizer root_tok(root_tag);
  if (auto ev = root_tok.next(); ev && (ev->kind == cx::EventKind::Start || ev->kind == cx::EventKind::Empty))
    root = declarations_of(*ev);
  cx::Tokenizer tok(element);
  auto ev = tok.next();
  if (!ev || (ev->kind != cx::EventKind::Start && ev->kind != cx::EventKind::Empty))
    return KeptObject{std::string(element), std::nullopt};
  return KeptObject{standing_alone(*ev, element, {}, root), relationship_ids(element, root)};
}

std::string plain_text(const fmt_ooxml::xml::El& object) {
  using fmt_ooxml::xml::El;
  std::string out;
  struct Frame {
    const El* el;
    std::size_t next;
  };
  // A walk with its own stack: a file decides how deep groups nest.
  std::vector<Frame> stack{{&object, 0}};
  while (!stack.empty() && out.size() <= kMaxKeptText) {
    Frame& f = stack.back();
    if (f.next == f.el->children.size()) {
      if (f.el->name == "p" && !out.empty() && out.back() != '\n') out += '\n';
      stack.pop_back();
      continue;
    }
    const El* child = f.el->children[f.next++].element();
    if (!child) continue;
    if (child->name == "t") {
      out += child->text();
      continue;
    }
    stack.push_back({child, 0});
  }
  if (out.size() > kMaxKeptText) {
    std::size_t n = kMaxKeptText;
    while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
    out.resize(n);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string with_relationship_ids(std::string_view element, const std::map<std::string, std::string, std::less<>>& ids) {
  std::string out;
  std::size_t copied = 0;
  const bool read = each_relationship_attribute(element, {}, [&](const cx::Attribute& a) {
    const auto found = ids.find(a.raw_value);
    if (found == ids.end()) return;
    const auto at = static_cast<std::size_t>(a.raw_value.data() - element.data());
    out.append(element.substr(copied, at - copied));
    out += found->second;
    copied = at + a.raw_value.size();
  });
  if (!read) return std::string(element);
  out.append(element.substr(copied));
  return out;
}

}  // namespace fmt_xlsx::drawing
