// Fuzz target of the element tree: any bytes are parsed; a tree that parses
// is copied, searched, written back with XmlOut and parsed again, and must
// give the same tree up to what the writer filters (characters XML cannot
// hold, empty text). Every walk is iterative, as deep input demands.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmt_ooxml/xml.h"

namespace {

namespace xml = fmt_ooxml::xml;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string qname(const xml::El& e) { return e.prefix.empty() ? e.name : e.prefix + ":" + e.name; }

// A canonical text of the tree; with `as_written`, as the writer would
// carry it: texts and values filtered, empty texts and unnamed attributes
// gone. False when an element has no name to write.
bool canon(const xml::El& root, bool as_written, std::string& out) {
  std::vector<std::pair<const xml::El*, std::size_t>> work{{&root, 0}};
  while (!work.empty()) {
    auto& [e, next] = work.back();
    if (next == 0) {
      if (as_written && e->name.empty() && e->prefix.empty()) return false;
      out += "(" + qname(*e);
      for (const auto& [k, v] : e->attrs) {
        if (as_written && k.empty()) continue;
        out += " " + k + "=" + (as_written ? xml::xml_safe(v) : v) + ";";
      }
      out += "|";
    }
    if (next == e->children.size()) {
      out += ")";
      work.pop_back();
      continue;
    }
    const xml::Node& n = e->children[next++];
    if (const xml::El* c = n.element()) {
      work.emplace_back(c, 0);
    } else {
      const std::string t = as_written ? xml::xml_safe(n.as_text()->text) : n.as_text()->text;
      if (!as_written || !t.empty()) out += "[" + t + "]";
    }
  }
  return true;
}

std::string write(const xml::El& root) {
  xml::XmlOut out;
  std::vector<std::pair<const xml::El*, std::size_t>> work{{&root, 0}};
  std::vector<xml::Attr> attrs;
  while (!work.empty()) {
    auto& [e, next] = work.back();
    if (next == 0) {
      attrs.clear();
      for (const auto& [k, v] : e->attrs) {
        if (!k.empty()) attrs.push_back({k, v});
      }
      out.start(qname(*e), attrs);
    }
    if (next == e->children.size()) {
      out.end(qname(*e));
      work.pop_back();
      continue;
    }
    const xml::Node& n = e->children[next++];
    if (const xml::El* c = n.element()) {
      work.emplace_back(c, 0);
    } else {
      out.text(n.as_text()->text);
    }
  }
  return std::move(out).finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view doc(reinterpret_cast<const char*>(data), size);
  auto root = xml::parse(doc, "/fuzz.xml");
  if (!root) {
    check(!root.error().text().empty());
    return 0;
  }
  const xml::El copy = *root;
  std::string a, b;
  canon(*root, false, a);
  canon(copy, false, b);
  check(a == b);
  (void)root->find("c");
  (void)root->text();
  // The reader refuses names the writer could not put back, so every tree
  // read has a name on each element and is written back whole.
  std::string expected;
  check(canon(*root, true, expected));
  auto again = xml::parse(write(*root), "/again.xml");
  check(again.has_value());
  std::string got;
  check(canon(*again, true, got) && got == expected);
  return 0;
}
