// Whole-tree operations of Expr: copy, destruction, equality, precedence and
// the reference and union walks, each over an explicit work stack so that
// the depth of a tree never reaches the call stack.
#include "engine_formula/ast/expr.h"

#include <array>
#include <utility>

namespace engine_formula {

namespace ast {
namespace {
// Operator texts and precedences sit in tables indexed by enum value, and the tree operations
// below loop over vectors of pending nodes. Copying fills placeholder nodes, comparison walks two
// trees in step, and destruction recurses up to a per-thread depth before it switches to a vector.
// Several functions test node.index() against 8, 9, 11 and 12, so the order of the alternatives in
// the node variant must stay in step with those numbers.
struct OpRow {
  std::string_view text;
  std::uint8_t precedence;
};
// Rows must stand in the order of the BinaryOp enumerators, because the lookups index by the enum
// value. A higher number binds tighter: "*" at 4 groups before "+" at 3.
constexpr std::array<OpRow, 15> kBinary = {{{"+", 3},
                                            {"-", 3},
                                            {"*", 4},
                                            {"/", 4},
                                            {"^", 5},
                                            {"&", 2},
                                            {"=", 1},
                                            {"<>", 1},
                                            {"<", 1},
                                            {"<=", 1},
                                            {">", 1},
                                            {">=", 1},
                                            {":", 10},
                                            {" ", 9},
                                            {",", 12}}};
// In UnaryOp order. The signs at 6 rank above "^" at 5, so by these numbers -2^2 means (-2)^2.
constexpr std::array<OpRow, 5> kUnary = {{{"-", 6}, {"+", 6}, {"%", 7}, {"@", 8}, {"#", 11}}};
}  // namespace

std::string_view binary_op_text(BinaryOp op) noexcept {
  return kBinary[static_cast<std::size_t>(op)].text;
}
std::uint8_t binary_op_precedence(BinaryOp op) noexcept {
  return kBinary[static_cast<std::size_t>(op)].precedence;
}
std::string_view unary_op_text(UnaryOp op) noexcept {
  return kUnary[static_cast<std::size_t>(op)].text;
}
std::uint8_t unary_op_precedence(UnaryOp op) noexcept {
  return kUnary[static_cast<std::size_t>(op)].precedence;
}
}  // namespace ast

namespace {

// A null box, as a moved-from node may hold, counts as no child. An Array with rows counts even if
// the rows are empty, which at worst sends its destruction to the work stack.
bool has_children(const Expr& e) noexcept {
  if (const auto* u = e.as<Expr::Unary>()) return u->operand.get() != nullptr;
  if (const auto* b = e.as<Expr::Binary>()) return b->left.get() || b->right.get();
  if (const auto* c = e.as<Expr::Call>()) return !c->args.empty();
  if (const auto* a = e.as<Expr::Array>()) return !a->rows.empty();
  return false;
}

// Whether destroying `e` the ordinary way would go more than one level
// down; only then is the work stack worth its allocation.
bool has_grandchildren(const Expr& e) noexcept {
  bool found = false;
  if (const auto* u = e.as<Expr::Unary>()) {
    found = u->operand.get() && has_children(*u->operand);
  } else if (const auto* b = e.as<Expr::Binary>()) {
    found = (b->left.get() && has_children(*b->left)) || (b->right.get() && has_children(*b->right));
  } else if (const auto* c = e.as<Expr::Call>()) {
    for (const Expr& a : c->args)
      if (has_children(a)) return true;
  } else if (const auto* arr = e.as<Expr::Array>()) {
    for (const auto& row : arr->rows)
      for (const Expr& x : row)
        if (has_children(x)) return true;
  }
  return found;
}

// Moves the children of `e` out to `out`, leaving `e` childless.
void move_children(Expr& e, std::vector<Expr>& out) {
  if (auto* u = e.as<Expr::Unary>()) {
    // The child's content is moved, not its box; the box stays in `e`.
    if (u->operand.get()) out.push_back(std::move(*u->operand));
  } else if (auto* b = e.as<Expr::Binary>()) {
    if (b->left.get()) out.push_back(std::move(*b->left));
    if (b->right.get()) out.push_back(std::move(*b->right));
  } else if (auto* c = e.as<Expr::Call>()) {
    for (Expr& a : c->args) out.push_back(std::move(a));
    c->args.clear();
  } else if (auto* arr = e.as<Expr::Array>()) {
    for (auto& row : arr->rows)
      for (Expr& x : row) out.push_back(std::move(x));
    arr->rows.clear();
  }
}

// Copies the node of `src` into `dst` without its children; the children of
// `dst` are left as placeholders and queued with their sources.
void copy_shallow(const Expr& src, Expr& dst, std::vector<std::pair<const Expr*, Expr*>>& stack) {
  // Replaces a null box as the source, so copying a moved-from node gives a default Expr there
  // instead of reading through null. It is static because its address stays queued after this
  // function returns.
  static const Expr kMissing;
  const auto source = [](const ExprBox& box) { return box.get() ? box.get() : &kMissing; };
  switch (src.node.index()) {
    case 8: {  // Array
      const auto& a = std::get<Expr::Array>(src.node);
      auto& out = dst.node.emplace<Expr::Array>();
      // Every row gets its final size before a cell's address is queued; a later resize could move
      // the cells and leave the queued pointers dangling.
      out.rows.resize(a.rows.size());
      for (std::size_t r = 0; r < a.rows.size(); ++r) out.rows[r].resize(a.rows[r].size());
      // Pushed last to first, so the stack yields the cells of {1,2;3,4} in the order 1, 2, 3, 4.
      for (std::size_t r = a.rows.size(); r-- > 0;)
        for (std::size_t c = a.rows[r].size(); c-- > 0;)
          stack.emplace_back(&a.rows[r][c], &out.rows[r][c]);
      return;
    }
    case 9: {  // Call
      const auto& c = std::get<Expr::Call>(src.node);
      auto& out = dst.node.emplace<Expr::Call>();
      out.name = c.name;
      out.args.resize(c.args.size());
      for (std::size_t i = c.args.size(); i-- > 0;) stack.emplace_back(&c.args[i], &out.args[i]);
      return;
    }
    case 11: {  // Unary
      const auto& u = std::get<Expr::Unary>(src.node);
      auto& out = dst.node.emplace<Expr::Unary>();
      out.op = u.op;
      // Relies on a default-built Unary already owning a node in its box: that node's address is
      // queued here and filled on a later pop. Binary needs the same of both its boxes.
      stack.emplace_back(source(u.operand), out.operand.get());
      return;
    }
    case 12: {  // Binary
      const auto& b = std::get<Expr::Binary>(src.node);
      auto& out = dst.node.emplace<Expr::Binary>();
      out.op = b.op;
      stack.emplace_back(source(b.right), out.right.get());
      stack.emplace_back(source(b.left), out.left.get());
      return;
    }
    default:
      // Leaves hold no Expr, so the ordinary copy is shallow.
      std::visit(
          [&](const auto& leaf) {
            using T = std::decay_t<decltype(leaf)>;
            // std::visit compiles this lambda for every alternative. The test keeps out the
            // member-wise copy of the four kinds with children, which would recurse through Expr's
            // copy constructor; at run time the switch has already handled them.
            if constexpr (!std::is_same_v<T, Expr::Array> && !std::is_same_v<T, Expr::Call> &&
                          !std::is_same_v<T, Expr::Unary> && !std::is_same_v<T, Expr::Binary>)
              dst.node.emplace<T>(leaf);
          },
          src.node);
  }
}

// Both nodes must be of the same kind, or std::get throws; operator== checks the index first.
// Children are not compared here, only what the node itself holds, such as an operator or an
// argument count.
bool leaf_equal(const Expr& a, const Expr& b) {
  return std::visit(
      [&](const auto& x) -> bool {
        using T = std::decay_t<decltype(x)>;
        const T& y = std::get<T>(b.node);
        if constexpr (std::is_same_v<T, Expr::Number>) return x.value == y.value;
        else if constexpr (std::is_same_v<T, Expr::Text>) return x.value == y.value;
        else if constexpr (std::is_same_v<T, Expr::Bool>) return x.value == y.value;
        else if constexpr (std::is_same_v<T, Expr::Error>) return x.kind == y.kind;
        else if constexpr (std::is_same_v<T, Expr::Name>) return x.name == y.name;
        else if constexpr (std::is_same_v<T, Boxed<Expr::SheetName>> ||
                           std::is_same_v<T, Expr::Reference> ||
                           std::is_same_v<T, Boxed<StructRef>>)
          return x == y;
        else if constexpr (std::is_same_v<T, Expr::Missing>) return true;
        else if constexpr (std::is_same_v<T, Expr::Call>)
          return x.name == y.name && x.args.size() == y.args.size();
        else if constexpr (std::is_same_v<T, Expr::Unary>) return x.op == y.op;
        else if constexpr (std::is_same_v<T, Expr::Binary>) return x.op == y.op;
        else {
          // The row shape has to be compared here: {1,2;3,4} and {1,2,3,4} hold the same four
          // cells in the same order.
          if (x.rows.size() != y.rows.size()) return false;
          for (std::size_t r = 0; r < x.rows.size(); ++r)
            if (x.rows[r].size() != y.rows[r].size()) return false;
          return true;
        }
      },
      a.node);
}

}  // namespace

// For 1+2, the first pop turns this node into a Binary and queues its two placeholders; the next
// two pops fill in 1 and 2.
Expr::Expr(const Expr& other) : node(Missing{}) {
  std::vector<std::pair<const Expr*, Expr*>> stack{{&other, this}};
  while (!stack.empty()) {
    auto [src, dst] = stack.back();
    stack.pop_back();
    copy_shallow(*src, *dst, stack);
  }
}

Expr& Expr::operator=(const Expr& other) {
  if (this != &other) {
    // The copy is complete before the old node is touched, so `other` may be a descendant of this
    // node, and a failed allocation leaves the target unchanged.
    Expr copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Expr& Expr::operator=(Expr&& other) noexcept {
  // `other` may live inside this node (a node replaced by its own child), so
  // it is taken out before the old node is destroyed.
  Expr taken(std::move(other));
  node = std::move(taken.node);
  return *this;
}

namespace {
// How many ~Expr calls are running on this thread. Shallow trees are
// destroyed by ordinary recursion, which needs no allocation; past this
// depth the rest of a tree is taken apart over a work stack.
thread_local std::uint32_t t_destroy_depth = 0;
constexpr std::uint32_t kRecursiveDestroyDepth = 64;

// Looks at the kind only, not at whether children are present, so the destructor of a leaf returns
// after one cheap test.
bool has_child_slots(const Expr& e) noexcept {
  switch (e.node.index()) {
    case 8:   // Array
    case 9:   // Call
    case 11:  // Unary
    case 12:  // Binary
      return true;
    default:
      return false;
  }
}
}  // namespace

Expr::~Expr() {
  if (!has_child_slots(*this)) return;
  if (t_destroy_depth < kRecursiveDestroyDepth) {
    ++t_destroy_depth;
    // The old node must be destroyed here, while the count is raised. Left to the member's own
    // destruction after the body, the children would run with the count already lowered, and the
    // depth limit would never be reached.
    node.emplace<Missing>();  // the children's destructors count themselves in
    --t_destroy_depth;
    return;
  }
  // With children but no grandchildren, ordinary member destruction goes down one level and stops,
  // so no vector is needed.
  if (!has_grandchildren(*this)) return;
  std::vector<Expr> stack;
  move_children(*this, stack);
  while (!stack.empty()) {
    // Each node gives its children to the stack before its own destructor runs at the end of the
    // pass, so that destructor finds nothing deeper to descend into.
    Expr e = std::move(stack.back());
    stack.pop_back();
    move_children(e, stack);
  }
}

bool Expr::operator==(const Expr& other) const {
  std::vector<const Expr*> left;
  std::vector<const Expr*> right;
  std::vector<std::pair<const Expr*, const Expr*>> work{{this, &other}};
  while (!work.empty()) {
    auto [a, b] = work.back();
    work.pop_back();
    if (a->node.index() != b->node.index() || !leaf_equal(*a, *b)) return false;
    // The two vectors are cleared rather than rebuilt, which keeps their capacity from one node to
    // the next.
    left.clear();
    right.clear();
    ast::detail::push_children(*a, left);
    ast::detail::push_children(*b, right);
    if (left.size() != right.size()) return false;  // a moved-from child on one side only
    for (std::size_t i = 0; i < left.size(); ++i) work.emplace_back(left[i], right[i]);
  }
  return true;
}

std::uint8_t Expr::precedence() const noexcept {
  if (const auto* b = as<Binary>()) return ast::binary_op_precedence(b->op);
  if (const auto* u = as<Unary>()) return ast::unary_op_precedence(u->op);
  // Leaves, calls and arrays get 12, which no operator in the tables exceeds.
  return 12;
}

std::vector<const Reference*> Expr::references() const {
  std::vector<const Reference*> out;
  collect_refs(out);
  return out;
}

// Appends without clearing `out`. The pointers refer to references owned by this tree and must not
// be used once it is changed or destroyed.
void Expr::collect_refs(std::vector<const Reference*>& out) const {
  ast::for_each_node(*this, [&](const Expr& e) {
    if (const auto* r = e.as<Reference>()) out.push_back(r);
  });
}

std::vector<const Expr*> Expr::union_operands() const {
  std::vector<const Expr*> out;
  std::vector<const Expr*> stack{this};
  while (!stack.empty()) {
    const Expr* e = stack.back();
    stack.pop_back();
    const auto* b = e->as<Binary>();
    // Nested unions are flattened from left to right: (A1,B1),C1 gives A1, B1, C1. Any other node
    // is returned whole, so a tree that is no union yields just itself, and so does a union with a
    // null box.
    if (b && b->op == BinaryOp::Union && b->left.get() && b->right.get()) {
      stack.push_back(b->right.get());
      stack.push_back(b->left.get());
    } else {
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace engine_formula
