// Formula trees between the program and the file: dynamic-array operators
// as calls, LET/LAMBDA names with "_xlpm.", implicit intersection for legacy
// formulas, defined-name text and the metadata part. Every walk is a work
// list over the tree, never a recursion per level.
#include "fmt_xlsx/formula.h"

#include <array>
#include <variant>

#include "engine_formula/functions/lift.h"
#include "engine_formula/parser/parser.h"
#include "engine_formula/value/text.h"
#include "fmt_ooxml/xml.h"

namespace fmt_xlsx::dynarray {

namespace {

using engine_formula::BinaryOp;
using engine_formula::Lift;
using engine_formula::RangeKind;
using engine_formula::TableItem;
using engine_formula::UnaryOp;
using engine_formula::value::ascii_ieq;

constexpr std::array<std::string_view, 26> kArrayFunctions = {
    "BYCOL", "BYROW",  "CHOOSECOLS", "CHOOSEROWS", "DROP",     "EXPAND",    "FILTER",    "HSTACK",   "MAKEARRAY",
    "MAP",   "MINVERSE", "MMULT",    "MUNIT",      "RANDARRAY", "SCAN",     "SEQUENCE",  "SORT",     "SORTBY",
    "TAKE",  "TOCOL",  "TOROW",      "TRANSPOSE",  "UNIQUE",   "VSTACK",    "WRAPCOLS",  "WRAPROWS",
};

bool is_array_function(std::string_view name) {
  for (const std::string_view f : kArrayFunctions) {
    if (f == name) return true;
  }
  return false;
}

// Visits the call, unary and binary nodes (pre-order) and answers whether
// `test` held for any of them.
template <class Test>
bool any_operator_node(const Expr& root, Test&& test) {
  std::vector<const Expr*> stack{&root};
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    if (test(*e)) return true;
    if (const auto* u = e->as<Expr::Unary>()) {
      stack.push_back(u->operand.get());
    } else if (const auto* b = e->as<Expr::Binary>()) {
      stack.push_back(b->right.get());
      stack.push_back(b->left.get());
    } else if (const auto* c = e->as<Expr::Call>()) {
      for (auto it = c->args.rbegin(); it != c->args.rend(); ++it) stack.push_back(&*it);
    }
  }
  return false;
}

// Puts an "@" before the node; always a change.
bool wrap(Expr& e) {
  Expr inner = std::move(e);
  e = Expr::unary(UnaryOp::ImplicitIntersection, std::move(inner));
  return true;
}

bool is_single_cell(const Expr::Reference& r) {
  if (std::holds_alternative<RangeKind::Cell>(r.kind.shape)) return true;
  if (const auto* a = std::get_if<RangeKind::Area>(&r.kind.shape)) {
    return a->first.col == a->last.col && a->first.row == a->last.row;
  }
  return false;
}

bool keeps_structured(const engine_formula::StructRef& s) {
  if (!s.column_ || s.column_end) return false;
  if (s.is_this_row()) return true;
  return s.items.size() == 1 && (s.items[0] == TableItem::Headers || s.items[0] == TableItem::Totals);
}

// Whether a node standing where one value is expected yields several cells
// (multi-cell references and ranges, array literals, calls of array
// functions): a legacy formula intersects it there.
bool wants_intersection(const Expr& e) {
  if (const auto* r = e.as<Expr::Reference>()) return !is_single_cell(*r);
  if (const auto* s = e.as<Expr::StructuredRef>()) return !keeps_structured(*s);
  if (const auto* a = e.as<Expr::Array>()) return !a->rows.empty() && a->rows.size() * a->rows[0].size() > 1;
  // The reference operators take references whole ("(C2:D3 D3:E4)" is D3);
  // only what they give is intersected where one value is expected.
  if (const auto* b = e.as<Expr::Binary>())
    return b->op == BinaryOp::Range || b->op == BinaryOp::Intersect || b->op == BinaryOp::Union;
  // An array-returning call is intersected only where one value is expected;
  // passed to a range or array argument (MATCH(7,SEQUENCE(10),0)) it stays whole.
  if (const auto* c = e.as<Expr::Call>()) return is_array_function(c->name);
  return false;
}

// Add: an "@" wherever a legacy formula intersects implicitly. Drop: every
// "@" standing where the legacy formula intersects anyway, the form a file
// without dynamic arrays holds. Whether anything changed.
enum class Implied { Add, Drop };

bool intersection_walk(Expr& out, Implied mode) {
  // Each node is visited with the kind of position it stands in: one that
  // expects a single value (the formula's own result, a lifted argument, an
  // operand) or one that takes a range or an array as it is (the other
  // arguments of a function with a lift rule, every argument of one
  // without). Only a single-value position intersects what it is given.
  struct Item {
    Expr* e;
    bool single;
  };
  bool changed = false;
  std::vector<Item> work{{&out, true}};
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    Expr* e = item.e;
    if (wants_intersection(*e)) {
      if (item.single && mode == Implied::Add) changed = wrap(*e);
      continue;
    }
    if (auto* u = e->as<Expr::Unary>()) {
      if (u->op == UnaryOp::ImplicitIntersection) {
        if (mode == Implied::Drop && item.single && wants_intersection(*u->operand)) {
          Expr inner = std::move(*u->operand);
          *e = std::move(inner);
          changed = true;
        }
        continue;
      }
      // An operator without the array flag works on single values, also
      // where a range is taken: SUM(A1:A9*2) multiplies one cell of the
      // column.
      if (u->op != UnaryOp::SpillRef) work.push_back({u->operand.get(), true});
    } else if (auto* b = e->as<Expr::Binary>()) {
      work.push_back({b->right.get(), true});
      work.push_back({b->left.get(), true});
    } else if (auto* c = e->as<Expr::Call>()) {
      // T reads a reference whole and answers for its first cell: a legacy
      // T(H12:J12) is H12's text or "", never the cell in the formula's column.
      if (c->name == "T") {
        for (Expr& arg : c->args) work.push_back({&arg, false});
        continue;
      }
      const auto rule = engine_formula::lift::lift_spec(c->name);
      // IF, IFERROR, IFNA and CHOOSE lift their test; their value arguments
      // stand where the call itself stands (CHOOSE's ranges inside SUM are
      // summed whole).
      const bool first_only = rule && rule->kind == Lift::Kind::First;
      for (std::size_t i = c->args.size(); i-- > 0;) {
        Expr& arg = c->args[i];
        if (rule && rule->lifts(i)) {
          work.push_back({&arg, true});
        } else if (first_only) {
          work.push_back({&arg, item.single});
        } else {
          work.push_back({&arg, false});
        }
      }
    }
  }
  return changed;
}

void to_file_rule(Expr& e) {
  auto* u = e.as<Expr::Unary>();
  if (!u) return;
  const char* name = u->op == UnaryOp::ImplicitIntersection ? "_xlfn.SINGLE"
                     : u->op == UnaryOp::SpillRef            ? "_xlfn.ANCHORARRAY"
                                                             : nullptr;
  if (!name) return;
  std::vector<Expr> args;
  args.push_back(std::move(*u->operand));
  e = Expr::call(name, std::move(args));
}

// Whether the node was rewritten.
bool from_file_rule(Expr& e) {
  auto* c = e.as<Expr::Call>();
  if (!c || c->args.size() != 1) return false;
  UnaryOp op;
  if (c->name == "SINGLE") {
    op = UnaryOp::ImplicitIntersection;
  } else if (c->name == "ANCHORARRAY") {
    op = UnaryOp::SpillRef;
  } else {
    return false;
  }
  Expr operand = std::move(c->args[0]);
  e = Expr::unary(op, std::move(operand));
  return true;
}

}  // namespace

namespace detail {

std::vector<Expr*> operator_nodes(Expr& root) {
  std::vector<Expr*> out;
  std::vector<Expr*> stack{&root};
  while (!stack.empty()) {
    Expr* e = stack.back();
    stack.pop_back();
    if (auto* u = e->as<Expr::Unary>()) {
      out.push_back(e);
      stack.push_back(u->operand.get());
    } else if (auto* b = e->as<Expr::Binary>()) {
      out.push_back(e);
      stack.push_back(b->right.get());
      stack.push_back(b->left.get());
    } else if (auto* c = e->as<Expr::Call>()) {
      out.push_back(e);
      for (auto it = c->args.rbegin(); it != c->args.rend(); ++it) stack.push_back(&*it);
    }
  }
  return out;
}

}  // namespace detail

bool uses_lambda_names(const Expr& tree) {
  return any_operator_node(tree, [](const Expr& e) {
    const auto* c = e.as<Expr::Call>();
    return c && (c->name == "LET" || c->name == "LAMBDA");
  });
}

bool contains_dynamic_ops(const Expr& tree) {
  return any_operator_node(tree, [](const Expr& e) {
    const auto* u = e.as<Expr::Unary>();
    return u && (u->op == UnaryOp::ImplicitIntersection || u->op == UnaryOp::SpillRef);
  });
}

bool contains_structured_refs(const Expr& tree) {
  return any_operator_node(tree, [](const Expr& e) { return e.is<Expr::StructuredRef>(); });
}

namespace xlpm_prefixes {

Expr walk(const Expr& tree, std::vector<std::string>& scope) {
  constexpr std::string_view kOptional = "_xlop.";
  Expr out = tree;
  // Work items: visit a node, declare a name node, or cut the scope back.
  struct Visit {
    Expr* e;
  };
  struct Declare {
    Expr* e;
  };
  struct Cut {
    std::size_t size;
  };
  using Item = std::variant<Visit, Declare, Cut>;
  const std::size_t start = scope.size();
  std::vector<Item> work{Visit{&out}};
  auto in_scope = [&](std::string_view name) -> const std::string* {
    for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
      if (ascii_ieq(*it, name)) return &*it;
    }
    return nullptr;
  };
  while (!work.empty()) {
    const Item item = work.back();
    work.pop_back();
    if (const auto* cut = std::get_if<Cut>(&item)) {
      scope.resize(cut->size);
      continue;
    }
    if (const auto* d = std::get_if<Declare>(&item)) {
      auto* n = d->e->as<Expr::Name>();
      // An optional LAMBDA parameter is declared "_xlop.b" and used as "b".
      if (n->name.size() > kOptional.size() &&
          ascii_ieq(std::string_view(n->name).substr(0, kOptional.size()), kOptional)) {
        scope.push_back(n->name.substr(kOptional.size()));
        continue;
      }
      scope.push_back(n->name);
      n->name = "_xlpm." + n->name;
      continue;
    }
    Expr* e = std::get<Visit>(item).e;
    if (auto* n = e->as<Expr::Name>()) {
      if (in_scope(n->name)) n->name = "_xlpm." + n->name;
    } else if (auto* u = e->as<Expr::Unary>()) {
      work.push_back(Visit{u->operand.get()});
    } else if (auto* b = e->as<Expr::Binary>()) {
      work.push_back(Visit{b->right.get()});
      work.push_back(Visit{b->left.get()});
    } else if (auto* c = e->as<Expr::Call>()) {
      const std::size_t n = c->args.size();
      if (c->name == "LET" && n > 2) {
        work.push_back(Cut{scope.size()});
        for (std::size_t i = n; i-- > 0;) {
          const bool declares = i % 2 == 0 && i + 1 < n && c->args[i].is<Expr::Name>();
          if (declares) {
            work.push_back(Declare{&c->args[i]});
          } else {
            work.push_back(Visit{&c->args[i]});
          }
        }
      } else if (c->name == "LAMBDA" && n >= 1) {
        work.push_back(Cut{scope.size()});
        work.push_back(Visit{&c->args[n - 1]});
        for (std::size_t i = n - 1; i-- > 0;) {
          if (c->args[i].is<Expr::Name>()) work.push_back(Declare{&c->args[i]});
        }
      } else {
        if (const std::string* declared = in_scope(c->name)) c->name = "_xlpm." + *declared;
        for (auto it = c->args.rbegin(); it != c->args.rend(); ++it) work.push_back(Visit{&*it});
      }
    }
  }
  scope.resize(start);
  return out;
}

}  // namespace xlpm_prefixes

std::optional<Expr> to_file_ast(const Expr& tree) {
  const bool lambdas = uses_lambda_names(tree);
  if (!lambdas && !contains_dynamic_ops(tree)) return std::nullopt;
  if (!lambdas) return rebuild(tree, to_file_rule);
  std::vector<std::string> scope;
  return rebuild(xlpm_prefixes::walk(tree, scope), to_file_rule);
}

Expr from_file_ast(const Expr& tree) {
  Expr out = tree;
  from_file_in_place(out);
  return out;
}

bool from_file_in_place(Expr& tree) {
  // Most formulas hold no call of either name: the walk that finds none
  // costs less than the list of nodes a rewrite needs.
  if (!any_operator_node(tree, [](const Expr& e) {
        const auto* c = e.as<Expr::Call>();
        return c && c->args.size() == 1 && (c->name == "SINGLE" || c->name == "ANCHORARRAY");
      }))
    return false;
  bool changed = false;
  std::vector<Expr*> nodes = detail::operator_nodes(tree);
  // Reverse pre-order: every node after all of its descendants.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) changed = from_file_rule(**it) || changed;
  return changed;
}

Expr legacy_intersection(const Expr& tree) {
  Expr out = tree;
  legacy_intersection_in_place(out);
  return out;
}

bool legacy_intersection_in_place(Expr& out) { return intersection_walk(out, Implied::Add); }

std::optional<Expr> without_implied_intersection(const Expr& tree) {
  if (!contains_dynamic_ops(tree)) return std::nullopt;
  Expr out = tree;
  if (!intersection_walk(out, Implied::Drop)) return std::nullopt;
  // Only when reading it as a legacy formula gives this formula again.
  if (!(legacy_intersection(out) == tree)) return std::nullopt;
  return out;
}

std::string name_file_text(std::string_view text) {
  auto parsed = engine_formula::parser::parse(text);
  if (!parsed || !uses_lambda_names(*parsed)) return std::string(text);
  std::vector<std::string> scope;
  return xlpm_prefixes::walk(*parsed, scope).to_string();
}

std::string metadata_xml() { return metadata_xml(true, false); }

std::string metadata_xml(bool dynamic_arrays, bool calc_errors) { return metadata_xml(dynamic_arrays, calc_errors, {}, 0); }

std::string metadata_xml(bool dynamic_arrays, bool calc_errors, std::span<const std::uint32_t> kept_values,
                         std::uint32_t calc_value) {
  const bool rich = calc_errors || !kept_values.empty();
  fmt_ooxml::xml::XmlOut out;
  std::vector<fmt_ooxml::xml::Attr> ns{{"xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}};
  if (dynamic_arrays) ns.push_back({"xmlns:xda", "http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray"});
  if (rich) ns.push_back({"xmlns:xlrd", "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata"});
  out.start("metadata", ns);
  const std::string types = std::to_string((dynamic_arrays ? 1 : 0) + (rich ? 1 : 0));
  out.start("metadataTypes", {{"count", types}});
  // The two types share their flags; only the dynamic-array one carries cell metadata.
  const auto metadata_type = [&out](const char* name, bool cell_meta) {
    std::vector<fmt_ooxml::xml::Attr> attrs{{"name", name},           {"minSupportedVersion", "120000"},
                                            {"copy", "1"},            {"pasteAll", "1"},
                                            {"pasteValues", "1"},     {"merge", "1"},
                                            {"splitFirst", "1"},      {"rowColShift", "1"},
                                            {"clearFormats", "1"},    {"clearComments", "1"},
                                            {"assign", "1"},          {"coerce", "1"}};
    if (cell_meta) attrs.push_back({"cellMeta", "1"});
    out.empty("metadataType", attrs);
  };
  if (dynamic_arrays) metadata_type("XLDAPR", true);
  if (rich) metadata_type("XLRICHVALUE", false);
  out.end("metadataTypes");
  if (dynamic_arrays) {
    out.start("futureMetadata", {{"name", "XLDAPR"}, {"count", "1"}});
    out.start("bk");
    out.start("extLst");
    out.start("ext", {{"uri", "{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}"}});
    out.empty("xda:dynamicArrayProperties", {{"fDynamic", "1"}, {"fCollapsed", "0"}});
    out.end("ext");
    out.end("extLst");
    out.end("bk");
    out.end("futureMetadata");
  }
  // One rich-value block per value: the kept values' in their order (so
  // their cells' "vm" stay as read), then the "#CALC!" error's.
  std::vector<std::uint32_t> values(kept_values.begin(), kept_values.end());
  if (calc_errors) values.push_back(calc_value);
  const std::string count = std::to_string(values.size());
  if (rich) {
    out.start("futureMetadata", {{"name", "XLRICHVALUE"}, {"count", count}});
    for (const std::uint32_t v : values) {
      out.start("bk");
      out.start("extLst");
      out.start("ext", {{"uri", "{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}"}});
      out.empty("xlrd:rvb", {{"i", std::to_string(v)}});
      out.end("ext");
      out.end("extLst");
      out.end("bk");
    }
    out.end("futureMetadata");
  }
  if (dynamic_arrays) {
    out.start("cellMetadata", {{"count", "1"}});
    out.start("bk");
    out.empty("rc", {{"t", "1"}, {"v", "0"}});
    out.end("bk");
    out.end("cellMetadata");
  }
  if (rich) {
    // The rich-value type is the last of the metadata types.
    out.start("valueMetadata", {{"count", count}});
    for (std::size_t i = 0; i < values.size(); ++i) {
      out.start("bk");
      out.empty("rc", {{"t", types}, {"v", std::to_string(i)}});
      out.end("bk");
    }
    out.end("valueMetadata");
  }
  out.end("metadata");
  return std::move(out).finish();
}

}  // namespace fmt_xlsx::dynarray
