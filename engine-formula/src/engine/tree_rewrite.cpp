// The tree utilities of the engine's name, sheet and table layers: name
// formula text, the top-down replacer and the tests and rewrites built on it.
// Every walk uses an explicit stack: formula trees can be very deep.
#include "engine_formula/engine/names.h"

#include <unordered_map>

#include "engine_formula/parser/parser.h"
#include "engine_formula/parser/scan.h"
#include "engine_formula/value/text.h"

namespace engine_formula::engine {

namespace {

// A top-level _XLUNION call stands for the comma-separated areas of a name's formula:
// parse_name_formula builds it and name_formula_text prints it back as pieces. The test matches
// the exact spelling, so both places must keep the same string.
bool is_union_call(const Expr& e) {
  const auto* c = e.as<Expr::Call>();
  return c && c->name == "_XLUNION";
}

// Splits at commas outside quotes, brackets, () and {}.
std::vector<std::string_view> split_top_level(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const auto end = scan::opaque_run_end(text, i)) {
      // The end is one past the run, so stepping back by one lets the loop's ++i land on the first
      // character after it. This relies on a run holding at least one character.
      i = *end - 1;
      continue;
    }
    const char ch = text[i];
    if (ch == '(' || ch == '{') {
      ++depth;
    } else if (ch == ')' || ch == '}') {
      --depth;
    } else if (ch == ',' && depth == 0) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // The tail is pushed even when empty: "a,b" gives two pieces, "a," gives "a" and an empty one,
  // and text without a top-level comma gives one. The pieces are views into text and must not
  // outlive it.
  pieces.push_back(text.substr(start));
  return pieces;
}

// The replacer with a flag telling whether any node was replaced.
Expr map_tracking(const Expr& e, const NodeMap& f, bool& changed) {
  Expr out = e;
  std::vector<Expr*> stack{&out};
  while (!stack.empty()) {
    Expr* node = stack.back();
    stack.pop_back();
    // A replacement is final: its children are not visited, so f never sees its own output and a
    // rename cannot apply twice. It also keeps the stack valid, since pointers to children are
    // pushed only for nodes left in place.
    if (std::optional<Expr> replacement = f(*node)) {
      *node = std::move(*replacement);
      changed = true;
      continue;
    }
    ast::detail::push_children(*node, stack);
  }
  return out;
}

// Only the probe is folded here, so the set must already hold folded names.
bool in_set(std::string_view name, const NameSet& set) {
  return set.contains(value::fold_name(name));
}

}  // namespace

// Only a union at the root is unpacked, giving for example "A1:A3,C1:C3" without a leading "="; a
// nested one prints as an ordinary call.
std::string name_formula_text(const Expr& e) {
  if (!is_union_call(e)) return e.to_string();
  std::string out;
  const auto& args = e.as<Expr::Call>()->args;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) out.push_back(',');
    out += args[i].to_string();
  }
  return out;
}

// The whole text is tried first, so splitting happens only when it does not parse as one
// expression. Each piece must then parse by itself, and an empty piece goes to the parser like the
// others.
std::expected<Expr, ParseError> parse_name_formula(std::string_view text) {
  if (!text.empty() && text.front() == '=') text.remove_prefix(1);
  text = value::trim_unicode(text);
  auto whole = parser::parse_with_spans(text);
  if (whole) return std::move(whole->expr);
  const std::vector<std::string_view> pieces = split_top_level(text);
  if (pieces.size() < 2) return std::unexpected(std::move(whole.error()));
  std::vector<Expr> args;
  args.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    auto parsed = parser::parse_with_spans(value::trim_unicode(piece));
    // The error reported is the one for the whole text, not for the piece, so it refers to the
    // formula the caller passed.
    if (!parsed) return std::unexpected(std::move(whole.error()));
    args.push_back(std::move(parsed->expr));
  }
  return Expr::call("_XLUNION", std::move(args));
}

Expr map_expr(const Expr& e, const NodeMap& f) {
  bool changed = false;
  return map_tracking(e, f, changed);
}

// The names must be folded. Call names count as well as plain and sheet-qualified names, so a
// defined name used like a function is found.
bool mentions(const Expr& e, const NameSet& names) {
  if (names.empty()) return false;
  bool found = false;
  std::vector<const Expr*> stack{&e};
  while (!stack.empty() && !found) {
    const Expr* node = stack.back();
    stack.pop_back();
    if (const auto* n = node->as<Expr::Name>()) {
      found = in_set(n->name, names);
    } else if (const auto* s = node->as<Expr::SheetName>()) {
      found = in_set(s->name, names);
    } else if (const auto* c = node->as<Expr::Call>()) {
      found = in_set(c->name, names);
    }
    ast::detail::push_children(*node, stack);
  }
  return found;
}

// Edges run backwards, from a mentioned name to the entry that mentions it: if Tax is Rate*2, Tax
// is listed under Rate. Repeated mentions within one entry add it once, but adding the same entry
// twice lists it twice. Called function names become keys too.
void add_mentions(MentionMap& map, const NameEntry& entry) {
  const std::string self = value::fold_name(entry.name);
  NameSet seen;
  ast::for_each_node(entry.expr, [&](const Expr& node) {
    std::string_view m;
    if (const auto* n = node.as<Expr::Name>()) {
      m = n->name;
    } else if (const auto* s = node.as<Expr::SheetName>()) {
      m = s->name;
    } else if (const auto* c = node.as<Expr::Call>()) {
      m = c->name;
    } else {
      return;
    }
    std::string key = value::fold_name(m);
    if (seen.insert(key).second) map[std::move(key)].push_back(self);
  });
}

// The result holds the given names and whatever depends on them, directly or not: with Tax using
// Rate and Total using Tax, Rate yields all three. A name is queued only when first inserted, so
// names that refer to each other still terminate.
NameSet closure_of_names(const MentionMap& mentioned_by, std::span<const std::string> names) {
  NameSet set;
  std::vector<std::string> work;
  for (const std::string& n : names) {
    if (set.insert(value::fold_name(n)).second) work.push_back(value::fold_name(n));
  }
  while (!work.empty()) {
    const std::string name = std::move(work.back());
    work.pop_back();
    auto it = mentioned_by.find(name);
    if (it == mentioned_by.end()) continue;
    for (const std::string& user : it->second) {
      if (set.insert(user).second) work.push_back(user);
    }
  }
  return set;
}

// The map is rebuilt from all entries on each call, and skipped when there is nothing to look up.
NameSet closure_of_names(std::span<const NameEntry> entries, std::span<const std::string> names) {
  MentionMap mentioned_by;
  if (!names.empty()) {
    for (const NameEntry& e : entries) add_mentions(mentioned_by, e);
  }
  return closure_of_names(mentioned_by, names);
}

// A structured reference counts whichever table it names, or if it names none, even with an empty
// set; only plain names are checked against the set.
bool uses_tables(const Expr& e, const NameSet& tables) {
  bool found = false;
  std::vector<const Expr*> stack{&e};
  while (!stack.empty() && !found) {
    const Expr* node = stack.back();
    stack.pop_back();
    if (node->is<Expr::StructuredRef>()) {
      found = true;
    } else if (const auto* n = node->as<Expr::Name>()) {
      found = !tables.empty() && in_set(n->name, tables);
    }
    ast::detail::push_children(*node, stack);
  }
  return found;
}

bool has_3d(const Expr& e) {
  bool found = false;
  ast::for_each_node(e, [&](const Expr& node) {
    if (const auto* r = node.as<Reference>(); r && r->sheet_end) found = true;
  });
  return found;
}

// No value means nothing referred to the removed sheet, so the caller can keep its tree. The order
// list must still contain that sheet, or spans ending on it are left as they are.
std::optional<Expr> drop_sheet_refs(const Expr& e, std::string_view removed,
                                    std::span<const std::string> order_names) {
  auto position = [&](std::string_view name) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < order_names.size(); ++i) {
      if (value::name_eq(order_names[i], name)) return i;
    }
    return std::nullopt;
  };
  const NodeMap f = [&](const Expr& node) -> std::optional<Expr> {
    if (const auto* s = node.as<Expr::SheetName>()) {
      if (value::name_eq(s->sheet, removed)) return Expr::error(ErrorKind::Ref);
      return std::nullopt;
    }
    const auto* r = node.as<Reference>();
    if (!r || !r->sheet) return std::nullopt;
    if (!r->sheet_end) {
      if (value::name_eq(*r->sheet, removed)) return Expr::error(ErrorKind::Ref);
      return std::nullopt;
    }
    const auto a = position(*r->sheet);
    const auto b = position(*r->sheet_end);
    if (!a || !b) return std::nullopt;
    // Removing a sheet strictly inside a span leaves its text alone, since both ends still exist.
    if (!value::name_eq(*r->sheet, removed) && !value::name_eq(*r->sheet_end, removed)) {
      return std::nullopt;
    }
    std::vector<std::string_view> left;
    // The ends may be written in either order. With sheets Jan, Feb, Mar, dropping Jan from
    // Mar:Jan leaves Feb and Mar, so the span becomes Feb:Mar; dropping it from Jan:Feb leaves the
    // plain sheet Feb.
    for (std::size_t p = std::min(*a, *b); p <= std::max(*a, *b); ++p) {
      if (!value::name_eq(order_names[p], removed)) left.push_back(order_names[p]);
    }
    if (left.empty()) return Expr::error(ErrorKind::Ref);
    Reference out = *r;
    out.sheet = std::string(left.front());
    out.sheet_end.reset();
    if (left.size() > 1) out.sheet_end = std::string(left.back());
    return Expr::ref(std::move(out));
  };
  bool changed = false;
  Expr out = map_tracking(e, f, changed);
  if (!changed) return std::nullopt;
  return out;
}

namespace {

// Whether the sheet is one of another workbook's ("[1]Prices"): the other
// end of a span starting there names that workbook's sheet too.
bool other_workbook_sheet(std::string_view name) {
  std::size_t i = 1;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  // At least one digit and a closing bracket are required: "[1]Prices" stops at i = 2 and passes,
  // while "[]x" stops at 1 and "[12" runs off the end.
  return name.starts_with('[') && i > 1 && i < name.size() && name[i] == ']';
}

}  // namespace

std::optional<Expr> rename_refs(const Expr& e, std::string_view old_name,
                                std::string_view new_name) {
  const NodeMap f = [&](const Expr& node) -> std::optional<Expr> {
    if (const auto* s = node.as<Expr::SheetName>()) {
      if (!value::name_eq(s->sheet, old_name)) return std::nullopt;
      Expr::SheetName out = *s;
      out.sheet = std::string(new_name);
      return Expr(std::move(out));
    }
    const auto* r = node.as<Reference>();
    if (!r) return std::nullopt;
    const bool first = r->sheet && value::name_eq(*r->sheet, old_name);
    // Reading the start sheet here relies on a span end never being set without a start.
    const bool last = r->sheet_end && !other_workbook_sheet(*r->sheet) && value::name_eq(*r->sheet_end, old_name);
    if (!first && !last) return std::nullopt;
    Reference out = *r;
    if (first) out.sheet = std::string(new_name);
    if (last) out.sheet_end = std::string(new_name);
    // Both ends now naming one sheet is the plain reference the parser reads
    // from the printed span (same comparison), so the stored tree is what
    // its own text loads back as.
    if (out.sheet && out.sheet_end && value::ascii_ieq(*out.sheet, *out.sheet_end))
      out.sheet_end.reset();
    return Expr::ref(std::move(out));
  };
  bool changed = false;
  Expr out = map_tracking(e, f, changed);
  // Any matching reference counts as a change, even when the new name equals the old one.
  if (!changed) return std::nullopt;
  return out;
}

}  // namespace engine_formula::engine
